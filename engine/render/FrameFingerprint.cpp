/*
 * Decides whether the scene must be drawn again by writing its inputs as raw bytes and comparing
 * them with the previous call's. Values go in by content, while cameras, meshes, materials and
 * textures also go in by address. Anything newly read by the renderer has to be added here too, or
 * a change to it would leave an old picture on screen.
 */
#include "engine/render/FrameFingerprint.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/Texture.h"

namespace engine {

bool FrameFingerprint::update(int width, int height, std::uint64_t extra) {
  bytes_.clear();
  bool animated = false;
  put(width);
  put(height);
  put(extra);
  // Reads four floats starting at r, so Color must keep r, g, b, a contiguous.
  auto color = [&](const Color& c) { putFloats(&c.r, 4); };
  auto matrix = [&](const Mat4& m) { putFloats(&m[0][0], 16); };

  put(Camera::main());  // the one the shadow map follows
  for (const Camera* c : Camera::allCameras()) {
    put(c);
    matrix(c->transform().localToWorldMatrix());
    put(c->fieldOfView);
    put(c->nearClipPlane);
    put(c->farClipPlane);
    put(c->cullingMask);
    putFloats(c->layerCullDistances.data(), c->layerCullDistances.size());
    put(static_cast<std::uint8_t>(c->layerCullSpherical));
    color(c->backgroundColor);
    put(c->depth);
    put(static_cast<int>(c->clearFlags));
  }

  if (const Light* sun = Light::sun()) {
    put(sun);
    matrix(sun->transform().localToWorldMatrix());
    color(sun->color);
    put(sun->intensity);
    put(static_cast<int>(sun->shadows));
    put(sun->shadowStrength);
    put(sun->shadowBias);
    put(sun->shadowNormalBias);
    put(sun->shadowDistance);
    put(sun->shadowResolution);
  }

  const RenderSettings& rs = RenderSettings::current();
  color(rs.ambientSkyColor);
  color(rs.ambientGroundColor);
  put(rs.ambientIntensity);
  put(static_cast<std::uint8_t>(rs.fog));
  put(static_cast<int>(rs.fogMode));
  color(rs.fogColor);
  put(rs.fogStartDistance);
  put(rs.fogEndDistance);
  put(rs.fogDensity);
  put(static_cast<std::uint8_t>(rs.drawSky));
  color(rs.skyTopColor);
  color(rs.skyHorizonColor);
  color(rs.skyBottomColor);
  put(rs.skyHorizonExponent);
  put(rs.sunDiscSize);

  for (const RendererComponent* r : RendererComponent::active()) {
    if (r->kind() != RenderKind::Mesh) {
      // Water waves with the clock; particles, trails and lines change while they have anything.
      if (r->kind() == RenderKind::Water || r->hasGeometry()) animated = true;
      continue;
    }
    const auto* mr = static_cast<const MeshRenderer*>(r);
    put(r);
    put(static_cast<std::uint8_t>(r->hasGeometry()));
    put(r->layer());
    // Shift binds tighter than |, so casting is bit 0 and receiving bit 1; both give 3.
    put(static_cast<std::uint8_t>(r->castShadows | r->receiveShadows << 1));
    put(r->sortingOrder);
    matrix(r->transform().localToWorldMatrix());
    put(mr->mesh.get());
    // The address shows a swapped mesh; the version is there for one edited in place, whose
    // address stays the same.
    if (mr->mesh) put(mr->mesh->version());
    for (const auto& m : r->sharedMaterials) {
      // An empty slot still records its null pointer, so clearing a material counts as a change.
      put(m.get());
      if (!m) continue;
      // Resolved with the property block, so a per-renderer override is noticed even though the
      // shared material is untouched.
      const ResolvedMaterial rm = ResolvedMaterial::resolve(*m, r->hasPropertyBlock() ? &r->propertyBlock() : nullptr);
      color(rm.baseColor);
      color(rm.emissionColor);
      put(rm.texture);
      if (rm.texture) put(rm.texture->version());
      putFloats(&rm.textureST.x, 4);
      put(static_cast<std::uint8_t>(m->transparent | m->doubleSided << 1 | m->unlit << 2 | m->receiveFog << 3));
      put(static_cast<int>(m->blend));
      put(m->specular);
      put(m->shininess);
    }
  }

  const bool changed = animated || bytes_ != previous_;
  // With previous_ empty the next comparison must differ, since bytes_ holds at least the sizes.
  // That gives one more redraw after the last particle is gone. Otherwise swapping reuses both
  // buffers' storage.
  if (animated) previous_.clear();
  else previous_.swap(bytes_);
  return changed;
}

}  // namespace engine
