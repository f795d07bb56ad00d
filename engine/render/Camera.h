#pragma once
// A camera component: perspective projection, culling mask, per-layer cull distances.
#include <array>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {

class Engine;

enum class CameraClearFlags {
  Skybox,      // colour and depth cleared, the sky gradient drawn behind everything
  SolidColor,  // colour (backgroundColor) and depth cleared
  Depth,       // depth only: draws over the cameras before it
  Nothing,
};

class Camera : public Behaviour {
  ENGINE_COMPONENT(Camera)
 public:
  float fieldOfView = 60.f;    // vertical, degrees
  float nearClipPlane = 0.3f;  // m
  float farClipPlane = 1000.f; // m
  LayerMaskBits cullingMask = Layers::Everything;
  // Per layer: objects farther than this are not drawn (0: use farClipPlane).
  std::array<float, 32> layerCullDistances{};
  bool layerCullSpherical = false;  // distance from the camera instead of along its forward axis
  Color backgroundColor{0.5f, 0.7f, 0.95f, 1.f};
  int depth = 0;  // cameras draw in increasing depth
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;

  // The enabled camera tagged "MainCamera", else the first enabled camera; nullptr when none. Of the
  // current engine, or of the one given.
  static Camera* main();
  static Camera* main(Engine& engine);

  // Enabled cameras in drawing order (increasing depth, then enabling order).
  static std::vector<Camera*> allCameras();
  static std::vector<Camera*> allCameras(Engine& engine);

  float aspect() const;  // Screen width / height
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  Mat4 projectionMatrix(float aspectRatio) const;  // for targets other than the screen
  // World point to screen pixels (origin top-left); z is the distance in front of the camera (m),
  // negative behind it.
  Vec3 worldToScreenPoint(const Vec3& world) const;
  Ray screenPointToRay(const Vec2& screen) const;
  // Screen pixels + distance in front (z, m) to a world point.
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  // Whether a layer at this distance is culled by the per-layer distances, scaled by `scale`; below 1
  // the far plane counts as the distance of a layer without its own.
  bool culledByDistance(int layer, const Vec3& worldPoint, float scale = 1.f) const;
  // Draw distance of a layer: its cull distance when set, else farClipPlane (m).
  float cullDistance(int layer) const;
  bool seesLayer(int layer) const;  // the layer is in cullingMask
  // World direction through a screen pixel, scaled so that its component along forward is 1.
  Vec3 viewDirectionThrough(const Vec2& screen) const;

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CameraClearFlags, {engine::CameraClearFlags::Skybox, "Skybox"},
                  {engine::CameraClearFlags::SolidColor, "SolidColor"}, {engine::CameraClearFlags::Depth, "Depth"},
                  {engine::CameraClearFlags::Nothing, "Nothing"})
