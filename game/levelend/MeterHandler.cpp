/*
 * Shows how fast the player's vehicle moves. On every physics step it takes the length of the
 * rigidbody's velocity, turns the needle to match and rewrites the label. With no manager, vehicle
 * or body the speed reads 0 and the needle rests at minAngle.
 */
#include "game/levelend/MeterHandler.h"

#include <algorithm>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/flow/C_GameManager.h"
#include "game/vehicle/C_CarController.h"

namespace game {

void MeterHandler::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("kmhText", &MeterHandler::kmhText);
  f.field("needlePivot", &MeterHandler::needlePivot);
  f.field("maxAngle", &MeterHandler::maxAngle);
  f.field("minAngle", &MeterHandler::minAngle);
  f.field("currentSpeed", &MeterHandler::currentSpeed);
}

void MeterHandler::awake() { Instance = this; }

void MeterHandler::onDestroy() {
  // A meter that woke later has already taken over Instance, so only the current holder clears it.
  if (Instance == this) Instance = nullptr;
}

void MeterHandler::onEnable() { setNeedle(minAngle); }

float MeterHandler::needleAngle(float speed) const {
  // Clamp needs the lower bound first, and the angles may be set in either order. With minAngle 90
  // and maxAngle -90, speed 50 gives 40 and speed 250 stops at -90.
  const float lo = std::min(minAngle, maxAngle), hi = std::max(minAngle, maxAngle);
  return std::clamp(minAngle - speed, lo, hi);
}

void MeterHandler::setNeedle(float angle) {
  if (needlePivot) needlePivot->setLocalEulerAngles(engine::Vec3(0.f, 0.f, angle));
}

void MeterHandler::fixedUpdate() {
  const C_GameManager* gm = C_GameManager::Instance();
  const C_CarController* car = gm ? gm->playerVehicle.get() : nullptr;
  const engine::Rigidbody* body = car ? car->getComponent<engine::Rigidbody>() : nullptr;
  currentSpeed = body ? glm::length(body->velocity()) : 0.f;
  setNeedle(body ? needleAngle(currentSpeed) : minAngle);
  // The cast drops the fraction, so 49.9 shows as 49.
  if (kmhText) kmhText->text = std::to_string(static_cast<int>(currentSpeed)) + "\nKM/H";
}

}  // namespace game
