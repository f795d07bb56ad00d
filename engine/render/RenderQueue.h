#pragma once
// Turns the active renderers into the draw lists of one view: culled by the camera's mask, its
// per-layer distances and the view frustum; opaque near to far, transparent far to near. No GL here,
// so culling is tested headless.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;
class RendererComponent;

struct Frustum {
  Vec4 planes[6];  // inward normals (xyz) and offsets (w)
  static Frustum fromMatrix(const Mat4& viewProjection);
  bool intersectsSphere(const Vec3& center, float radius) const;
};

struct ViewParams {
  Mat4 view{1.f};
  Mat4 projection{1.f};
  Vec3 position{0};  // world, m
  Vec3 forward{0, 0, 1};
  LayerMaskBits cullingMask = Layers::Everything;
  const Camera* camera = nullptr;  // for per-layer cull distances; may be null
  const std::array<float, 32>* drawDistanceScale = nullptr;  // per layer, on the camera's distances

  static ViewParams fromCamera(const Camera& camera, float aspect);
};

struct DrawItem {
  RendererComponent* renderer = nullptr;
  const Mesh* mesh = nullptr;  // Mesh renderers only
  SubMesh subMesh;
  ResolvedMaterial material;
  float distance = 0;  // m from the view position to the bounds centre
};

class RenderQueue {
 public:
  std::vector<DrawItem> opaque;       // near to far
  std::vector<DrawItem> transparent;  // far to near
  int culledCount = 0;                // renderers rejected by mask, distance or frustum

  void build(const ViewParams& view, const std::vector<RendererComponent*>& renderers);
  void clear() {
    opaque.clear();
    transparent.clear();
    culledCount = 0;
  }
  // Whether a renderer passes the view's mask, per-layer distance and frustum.
  static bool visible(const ViewParams& view, const Frustum& frustum, const RendererComponent& r);
};

}  // namespace engine
