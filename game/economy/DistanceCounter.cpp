/*
 * Measures how far its object is from the point where it was enabled and writes that to the run
 * screen at a fixed interval. Enabling sets the origin and starts the measuring, start finds the
 * text, and update does the rest until canCalculate is cleared.
 */
#include "game/economy/DistanceCounter.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"

namespace game {

void DistanceCounter::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("distanceCovered", &DistanceCounter::distanceCovered);
  f.field("canCalculate", &DistanceCounter::canCalculate);
  f.field("updateInterval", &DistanceCounter::updateInterval, "s");
  f.field("timer", &DistanceCounter::timer, "s");
  f.field("distance", &DistanceCounter::distance, "m");
}

void DistanceCounter::onEnable() {
  from_ = transform().position();
  canCalculate = true;
}

void DistanceCounter::start() {
  // Without a registry or a counter on the run screen, the reference from the scene data stays in
  // use.
  if (ReferenceManger* r = ReferenceManger::Instance; r && r->uiManager && r->uiManager->distanceCounter)
    distanceCovered = r->uiManager->distanceCounter;
}

void DistanceCounter::update() {
  if (!canCalculate) return;
  // The vehicle's counter runs from the moment it exists; the read-out joins the run screen once
  // the vehicle is under way, not over the menu.
  if (distanceCovered && !shown_ && ReferenceManger::runState >= RunState::OnRamp) {
    distanceCovered->gameObject().setActive(true);
    shown_ = true;
  }
  timer += engine::Time::deltaTime();
  if (timer < updateInterval) return;
  timer = 0.f;
  // A straight line, so flying back lowers it; 12.3 is shown as 13M.
  distance = std::ceil(glm::length(transform().position() - from_));
  if (distanceCovered) distanceCovered->text = std::to_string(static_cast<long>(distance)) + "M";
}

}  // namespace game
