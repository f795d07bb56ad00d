#include "engine/render/RenderSettings.h"

#include "engine/render/Light.h"

namespace engine {

void RenderSettings::reset() {
  ambientSkyColor = {0.50f, 0.56f, 0.66f, 1.f};
  ambientGroundColor = {0.34f, 0.32f, 0.28f, 1.f};
  ambientIntensity = 1.f;
  fog = true;
  fogMode = FogMode::Linear;
  fogColor = {0.78f, 0.87f, 0.96f, 1.f};
  fogStartDistance = 60.f;
  fogEndDistance = 260.f;
  fogDensity = 0.01f;
  drawSky = true;
  skyTopColor = {0.25f, 0.55f, 0.95f, 1.f};
  skyHorizonColor = {0.78f, 0.88f, 0.98f, 1.f};
  skyBottomColor = {0.55f, 0.65f, 0.75f, 1.f};
  skyHorizonExponent = 0.45f;
  sunDiscSize = 0.9997f;
  sun = nullptr;
}

}  // namespace engine
