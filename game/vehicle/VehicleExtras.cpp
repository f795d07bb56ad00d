#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/vehicle/LevelCompleteTrigger.h"
#include "game/vehicle/PlaneController.h"
#include "game/vehicle/characterEnabling.h"

namespace game {

void characterEnabling::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("character", &characterEnabling::character);
  f.field("boosterObject", &characterEnabling::boosterObject);
  f.field("boosterParticles", &characterEnabling::boosterParticles);
  f.field("canEnableCharacter", &characterEnabling::canEnableCharacter);
  f.field("disableObject", &characterEnabling::disableObject);
}

void characterEnabling::EnableBooster() {}

void LevelCompleteTrigger::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("confetti", &LevelCompleteTrigger::confetti);
}

void PlaneController::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rb", &PlaneController::rb);
  f.field("pitchForce", &PlaneController::pitchForce);
  f.field("thrustForce", &PlaneController::thrustForce);
  f.field("maxSpeed", &PlaneController::maxSpeed, "m/s");
  f.field("drag", &PlaneController::drag);
  f.field("safeSpeed", &PlaneController::safeSpeed, "m/s");
  f.field("safeAngle", &PlaneController::safeAngle, "deg");
  f.field("groundCheck", &PlaneController::groundCheck);
  f.field("groundDistance", &PlaneController::groundDistance, "m");
  f.field("boostEffect", &PlaneController::boostEffect);
  f.field("boostSound", &PlaneController::boostSound);
  f.field("crashSound", &PlaneController::crashSound);
  f.field("isGrounded", &PlaneController::isGrounded);
  f.field("isBoosting", &PlaneController::isBoosting);
  f.field("canBoost", &PlaneController::canBoost);
}

}  // namespace game
