/*
 * Builds the sorted draw lists for one view. RenderQueue::build extracts a Frustum from the view's
 * matrices, drops renderers that fail visible, and turns the rest into DrawItems with their
 * material already resolved. A mesh renderer gives one item per material slot, other kinds at most
 * one. Items hold plain pointers to renderers and meshes, so a queue must not be used after those
 * are gone.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RendererComponent.h"

namespace engine {

// glm stores columns first, so m[column][row] is read across the columns to collect each row. A
// clip-space point is inside when -w <= x <= w, and likewise for y and z; x >= -w becomes the
// plane r3 + r0, and x <= w becomes r3 - r0.
Frustum Frustum::fromMatrix(const Mat4& m) {
  // Gribb & Hartmann: rows of the combined matrix.
  Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f;
  f.planes[0] = r3 + r0;
  f.planes[1] = r3 - r0;
  f.planes[2] = r3 + r1;
  f.planes[3] = r3 - r1;
  f.planes[4] = r3 + r2;
  f.planes[5] = r3 - r2;
  // With unit normals the plane equation gives a true distance, which intersectsSphere compares
  // with a radius.
  for (Vec4& p : f.planes) {
    float len = glm::length(Vec3(p));
    if (len > 0.f) p /= len;
  }
  return f;
}

// At 2 m outside a plane, a sphere of radius 3 passes and one of radius 1 is rejected. The test
// errs towards keeping: near a corner, a sphere outside the frustum can still pass every plane.
bool Frustum::intersectsSphere(const Vec3& c, float radius) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -radius) return false;
  return true;
}

ViewParams ViewParams::fromCamera(const Camera& camera, float aspect) {
  ViewParams v;
  v.view = camera.viewMatrix();
  v.projection = camera.projectionMatrix(aspect);
  v.position = camera.transform().position();
  v.forward = camera.transform().forward();
  v.cullingMask = camera.cullingMask;
  v.camera = &camera;
  return v;
}

bool RenderQueue::visible(const ViewParams& view, const Frustum& frustum, const RendererComponent& r) {
  int layer = r.layer();
  // The range test comes before the shift, because shifting a 32-bit value by 32 or more, or by a
  // negative amount, is undefined.
  if (layer < 0 || layer >= 32 || (view.cullingMask & (1u << static_cast<unsigned>(layer))) == 0) return false;
  if (!r.hasGeometry()) return false;
  Bounds b = r.worldBounds();
  const float scale = view.drawDistanceScale ? (*view.drawDistanceScale)[static_cast<std::size_t>(layer)] : 1.f;
  // Needs a camera; a view built by hand without one is culled by mask and frustum alone.
  if (view.camera && view.camera->culledByDistance(layer, b.center, scale)) return false;
  return frustum.intersectsSphere(b.center, b.radius());
}

void RenderQueue::build(const ViewParams& view, const std::vector<RendererComponent*>& renderers) {
  clear();
  Frustum frustum = Frustum::fromMatrix(view.projection * view.view);
  for (RendererComponent* r : renderers) {
    if (!visible(view, frustum, *r)) {
      ++culledCount;
      continue;
    }
    const float distance = glm::length(r->worldBounds().center - view.position);
    const MaterialPropertyBlock* block = r->hasPropertyBlock() ? &r->propertyBlock() : nullptr;
    if (r->kind() == RenderKind::Mesh) {
      const auto* mr = static_cast<const MeshRenderer*>(r);
      // At least one slot, so a mesh without materials is still drawn once, in the fallback. With
      // two materials, submeshes 0 and 1 become two items at the same distance.
      const std::size_t slots = std::max<std::size_t>(1, mr->sharedMaterials.size());
      for (std::size_t i = 0; i < slots; ++i) {
        const Material* mat = i < mr->sharedMaterials.size() ? mr->sharedMaterials[i].get() : nullptr;
        static const Material fallback("Default", Color(1, 0, 1, 1));  // magenta: a missing material
        if (!mat) mat = &fallback;
        DrawItem item{r, mr->mesh.get(), mr->mesh->subMesh(i), ResolvedMaterial::resolve(*mat, block), distance};
        (mat->transparent ? transparent : opaque).push_back(item);
      }
      continue;
    }
    const Material* mat = r->sharedMaterial().get();
    static const Material waterMaterial = [] {
      Material m("Water");
      m.transparent = true;
      return m;
    }();
    // Water ignores its assigned material here, so it lands in the transparent list even when it
    // has none.
    if (r->kind() == RenderKind::Water) mat = &waterMaterial;
    // Skipped without raising culledCount, unlike a mesh, which gets the magenta fallback.
    if (!mat) continue;
    DrawItem item{r, nullptr, {}, ResolvedMaterial::resolve(*mat, block), distance};
    (mat->transparent ? transparent : opaque).push_back(item);
  }
  // Opaque near to far, so that hidden pixels fail the depth test before they are shaded; a lower
  // sortingOrder goes first whatever its distance (a large occluder whose centre lies far away).
  std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
    return a.distance < b.distance;
  });
  // Far to near, so that nearer surfaces blend over farther ones, but sortingOrder still comes
  // first: with order 0 at 5 m and 20 m and order 1 at 50 m, the sequence is 20, 5, 50. The stable
  // sort keeps ties in submission order, so they do not swap between frames.
  std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
    return a.distance > b.distance;
  });
}

}  // namespace engine
