#pragma once
// Scene-wide look: ambient light, fog, the sky gradient and the sun. One set per engine:
// RenderSettings::current() is the settings of the enabled RenderEnvironment component enabled last
// (scenes author theirs as data that way), else the engine's own, which code may set and reset().
#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;
class Light;

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  // Hemisphere ambient: surfaces facing up get the sky colour, facing down the ground colour.
  Color ambientSkyColor{0.50f, 0.56f, 0.66f, 1.f};
  Color ambientGroundColor{0.34f, 0.32f, 0.28f, 1.f};
  float ambientIntensity = 1.f;

  bool fog = true;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.78f, 0.87f, 0.96f, 1.f};
  float fogStartDistance = 60.f;  // m (linear)
  float fogEndDistance = 260.f;   // m (linear)
  float fogDensity = 0.01f;       // 1/m (exponential modes)

  // Sky gradient by the view direction's elevation.
  bool drawSky = true;  // false: clear to the camera's background colour
  Color skyTopColor{0.25f, 0.55f, 0.95f, 1.f};
  Color skyHorizonColor{0.78f, 0.88f, 0.98f, 1.f};
  Color skyBottomColor{0.55f, 0.65f, 0.75f, 1.f};
  float skyHorizonExponent = 0.45f;  // <1 widens the horizon band
  float sunDiscSize = 0.9997f;        // cosine of the disc's angular radius; 1: no disc

  // The light used as the sun; empty: the first enabled directional light.
  Ref<Light> sun;

  void reset() { *this = RenderSettings{}; }

  // The settings in force for the current engine (see the header comment).
  static RenderSettings& current();
  static RenderSettings& of(Engine& engine);
};

// A scene's render settings as a component: while enabled (the last enabled one wins), its
// settings are the engine's RenderSettings::current(). Every setting is a field.
class RenderEnvironment : public Behaviour {
  ENGINE_COMPONENT(RenderEnvironment)
 public:
  ~RenderEnvironment() override;
  RenderSettings settings;

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::FogMode, {engine::FogMode::Linear, "Linear"}, {engine::FogMode::Exponential, "Exponential"},
                  {engine::FogMode::ExponentialSquared, "ExponentialSquared"})
