/*
 * Turns the vehicle's straight-line distance from the start point into a slider value each frame.
 * The scale is fixed once in start; update picks up the vehicle when it appears. The completed
 * flag is copied from the flight handler and never cleared here, and LevelComplete reads it
 * through Instance to tell a finished run from a failed one.
 */
#include "game/levelend/DistanceBasedSlider.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Slider.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/FlyHandler.h"

namespace game {

void DistanceBasedSlider::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("player", &DistanceBasedSlider::player);
  f.field("startPoint", &DistanceBasedSlider::startPoint);
  f.field("endPoint", &DistanceBasedSlider::endPoint);
  f.field("progressSlider", &DistanceBasedSlider::progressSlider);
  f.field("maxSliderValue", &DistanceBasedSlider::maxSliderValue);
  f.field("totalDistance", &DistanceBasedSlider::totalDistance, "m");
  f.field("isLevelCompleted", &DistanceBasedSlider::isLevelCompleted);
}

void DistanceBasedSlider::awake() { Instance = this; }

// A newer instance may already have taken the pointer, so only the owner clears it.
void DistanceBasedSlider::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

void DistanceBasedSlider::start() {
  if (progressSlider) {
    progressSlider->minValue = 0.f;
    progressSlider->maxValue = maxSliderValue;
  }
  if (startPoint && endPoint) totalDistance = glm::length(endPoint->position() - startPoint->position());
}

// With 200 m in total and a maximum of 10, 50 m out shows 2.5. Once completed, the bar keeps its
// last value.
void DistanceBasedSlider::update() {
  // The vehicle and its flight handler come after the scene's start.
  if (!player && CarRefrences::Instance) player = &CarRefrences::Instance->transform();
  const ReferenceManger* r = ReferenceManger::Instance;
  if (r && r->flyHandler && r->flyHandler->isLevelCompleted) isLevelCompleted = true;
  if (isLevelCompleted || !player || !startPoint || !progressSlider || totalDistance <= 0.f) return;
  const float along = std::min(totalDistance, glm::length(player->position() - startPoint->position()));
  progressSlider->setValue(along / totalDistance * maxSliderValue);
}

}  // namespace game
