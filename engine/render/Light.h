#pragma once
// Lights. The directional sun lights the scene from its transform's forward axis and casts shadows
// through one shadow map fitted around the main camera's view.
#include "engine/core/Enums.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

class Engine;

enum class LightType { Directional };
enum class LightShadows { None, Hard, Soft };

class Light : public Behaviour {
  ENGINE_COMPONENT(Light)
 public:
  LightType type = LightType::Directional;
  Color color{1.f, 0.96f, 0.88f, 1.f};
  float intensity = 0.8f;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.6f;   // 0: no darkening, 1: only ambient in shadow
  float shadowBias = 0.0015f;    // depth bias in shadow-map depth units (0..1 over the light's range)
  float shadowNormalBias = 0.03f;  // m, receiver offset along its normal
  float shadowDistance = 70.f;   // m from the camera covered by the shadow map
  int shadowResolution = 1024;   // px, square

  // Direction the light travels (world, unit).
  Vec3 direction() const;

  // RenderSettings::sun when set and enabled, else the first enabled directional light; or nullptr.
  static Light* sun();
  static Light* sun(Engine& engine);

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::LightType, {engine::LightType::Directional, "Directional"})
ENGINE_ENUM_NAMES(engine::LightShadows, {engine::LightShadows::None, "None"}, {engine::LightShadows::Hard, "Hard"},
                  {engine::LightShadows::Soft, "Soft"})
