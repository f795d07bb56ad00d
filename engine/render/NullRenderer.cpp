/*
 * Stands in for a drawing renderer by doing only the bookkeeping: textures are table entries, and
 * a frame is a set of counters. renderFrame clears the UI counters, counts visible renderers
 * through a RenderQueue and then raises the overlays, during which drawUi adds up the lists it
 * receives.
 */
#include "engine/render/NullRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RendererComponent.h"

namespace engine {

TextureId NullRenderer::createTexture(int width, int height, TextureFormat format, const std::uint8_t*, bool, bool) {
  // Ids count upwards and are not reused after destroyTexture.
  TextureId id = next_++;
  textures_[id] = {width, height, format};
  return id;
}

void NullRenderer::updateTexture(TextureId id, int width, int height, const std::uint8_t*) {
  auto it = textures_.find(id);
  if (it == textures_.end()) {
    log::error("updateTexture: unknown texture {}", id);
    return;
  }
  // The format stays as created; only the size changes.
  it->second.width = width;
  it->second.height = height;
}

void NullRenderer::destroyTexture(TextureId id) { textures_.erase(id); }

void NullRenderer::renderFrame(int width, int height) {
  (void)width;
  (void)height;
  ++stats_.frames;
  // Cleared before the overlays are raised, because drawUi adds to them.
  stats_.uiCommands = 0;
  stats_.uiVertices = 0;
  // Culling costs little and keeps what headless runs report about visibility true.
  if (Camera* cam = Camera::main()) {
    RenderQueue q;
    q.build(ViewParams::fromCamera(*cam, cam->aspect()), RendererComponent::active());
    stats_.visibleRenderers = q.opaque.size() + q.transparent.size();
  } else {
    stats_.visibleRenderers = 0;
  }
  // drawUi accepts lists only while this flag is set.
  inOverlay_ = true;
  overlays.raise(*this);
  inOverlay_ = false;
}

void NullRenderer::drawUi(const UiDrawList& list) {
  if (!inOverlay_) {
    log::error("drawUi called outside the overlays event");
    return;
  }
  stats_.uiCommands += list.commands.size();
  stats_.uiVertices += list.vertices.size();
}

TextureId NullRenderer::renderThumbnail(GameObject&, int width, int height, const Vec3&) {
  // The caller gets a registered id, which stays in the table until destroyTexture.
  return createTexture(width, height, TextureFormat::RGBA8, nullptr);
}

bool NullRenderer::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
  rgba.clear();
  width = height = 0;
  return false;
}

}  // namespace engine
