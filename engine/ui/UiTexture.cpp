/*
 * Keeps texture ids in step with whichever renderer is attached. One file-wide attachment
 * (renderer, ownership flag, epoch counter) is shared by every texture. setRenderer() bumps the
 * epoch when the attachment changes, and an id counts only while its stored epoch equals the
 * current one. resolve() is where pixels get uploaded, so switching renderers costs nothing until
 * a texture is next drawn.
 */
#include "engine/ui/UiTexture.h"

#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
Renderer* g_attached = nullptr;
bool g_viaRenderSystem = false;
// Starts at 1 while a new texture's epoch_ is 0, so a texture that was never uploaded cannot
// match.
std::uint64_t g_epoch = 1;

// For a RenderSystem's renderer only the addresses are compared; g_attached is not dereferenced,
// since it may already be destroyed.
Renderer* live() {
  if (!g_attached) return nullptr;
  if (!g_viaRenderSystem) return g_attached;
  RenderSystem* rs = RenderSystem::current();
  return rs && &rs->renderer() == g_attached ? g_attached : nullptr;
}
}  // namespace

UiTexture::UiTexture(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels, bool linearFilter)
    : width_(width), height_(height), format_(format), pixels_(std::move(pixels)), linear_(linearFilter) {}

// A wrapped id belongs to the renderer, and an id from an earlier epoch could now name some other
// texture, so neither is destroyed.
UiTexture::~UiTexture() {
  if (!external_ && id_ && epoch_ == g_epoch)
    if (Renderer* r = live()) r->destroyTexture(id_);
}

std::shared_ptr<UiTexture> UiTexture::create(int width, int height, TextureFormat format,
                                             std::vector<std::uint8_t> pixels, bool linearFilter) {
  return std::make_shared<UiTexture>(width, height, format, std::move(pixels), linearFilter);
}

std::shared_ptr<UiTexture> UiTexture::wrap(TextureId id, int width, int height) {
  auto t = std::make_shared<UiTexture>(width, height, TextureFormat::RGBA8, std::vector<std::uint8_t>{});
  t->external_ = true;
  t->id_ = id;
  t->epoch_ = g_epoch;
  t->dirty_ = false;
  return t;
}

TextureId UiTexture::resolve() {
  Renderer* r = live();
  if (!r) return 0;
  // There are no pixels to upload again, so a wrapped id is lost for good once the attachment
  // changes.
  if (external_) return epoch_ == g_epoch ? id_ : 0;
  if (epoch_ != g_epoch) {
    id_ = 0;  // uploaded to a renderer that is gone
    dirty_ = true;
  }
  if (!dirty_ && id_) return id_;
  std::size_t bpp = format_ == TextureFormat::RGBA8 ? 4 : 1;
  // A 64x64 RGBA8 texture needs 4 * 64 * 64 = 16384 bytes; with fewer it stays dirty and gives 0,
  // so a later call tries again.
  if (width_ <= 0 || height_ <= 0 || pixels_.size() < bpp * width_ * height_) return 0;
  if (id_)
    r->updateTexture(id_, width_, height_, pixels_.data());
  else
    id_ = r->createTexture(width_, height_, format_, pixels_.data(), linear_, false);
  epoch_ = g_epoch;
  dirty_ = false;
  return id_;
}

// Repeating the same pair keeps all ids valid. To force new uploads for a renderer at the same
// address, pass nullptr in between, as UiSystem::followRenderSystem does.
void UiTexture::setRenderer(Renderer* renderer, bool ownedByRenderSystem) {
  if (renderer == g_attached && ownedByRenderSystem == g_viaRenderSystem) return;
  g_attached = renderer;
  g_viaRenderSystem = ownedByRenderSystem;
  ++g_epoch;
}

Renderer* UiTexture::renderer() { return live(); }

void UiTexture::detach(Renderer* renderer) {
  if (renderer && renderer == g_attached) setRenderer(nullptr);
}

Sprite Sprite::of(std::shared_ptr<UiTexture> texture, Vec4 border) {
  Sprite s;
  if (texture) s.size = {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  s.texture = std::move(texture);
  s.border = border;
  return s;
}

}  // namespace engine
