#pragma once
// Scene-wide look: ambient light, fog, the sky gradient and the sun. Process-wide; scenes set them
// when they are built, reset() restores the defaults.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Light;

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings {
 public:
  // Hemisphere ambient: surfaces facing up get the sky colour, facing down the ground colour.
  static inline Color ambientSkyColor{0.50f, 0.56f, 0.66f, 1.f};
  static inline Color ambientGroundColor{0.34f, 0.32f, 0.28f, 1.f};
  static inline float ambientIntensity = 1.f;

  static inline bool fog = true;
  static inline FogMode fogMode = FogMode::Linear;
  static inline Color fogColor{0.78f, 0.87f, 0.96f, 1.f};
  static inline float fogStartDistance = 60.f;  // m (linear)
  static inline float fogEndDistance = 260.f;   // m (linear)
  static inline float fogDensity = 0.01f;       // 1/m (exponential modes)

  // Sky gradient by the view direction's elevation.
  static inline bool drawSky = true;  // false: clear to the camera's background colour
  static inline Color skyTopColor{0.25f, 0.55f, 0.95f, 1.f};
  static inline Color skyHorizonColor{0.78f, 0.88f, 0.98f, 1.f};
  static inline Color skyBottomColor{0.55f, 0.65f, 0.75f, 1.f};
  static inline float skyHorizonExponent = 0.45f;  // <1 widens the horizon band
  static inline float sunDiscSize = 0.9997f;        // cosine of the disc's angular radius; 1: no disc

  // The light used as the sun; empty: the first enabled directional light.
  static inline Ref<Light> sun;

  static void reset();
};

}  // namespace engine
