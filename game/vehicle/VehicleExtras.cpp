/*
 * Holds three independent vehicle components that share no state with each other. One switches the
 * rider and booster objects as the vehicle is enabled and disabled, one reacts to the player
 * entering the finish zone, and one polls for ground contact and runs a timed boost. Only the
 * booster check depends on the ReferenceManger registry; the others work from their own fields and
 * the colliders passed to them.
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/flow/ReferenceManger.h"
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

void characterEnabling::onEnable() {
  if (character && canEnableCharacter) character->setActive(true);
  if (disableObject) disableObject->setActive(false);
  invoke([this] { EnableBooster(); }, kBoosterDelay);
}

void characterEnabling::onDisable() {
  if (character && canEnableCharacter) character->setActive(false);
  if (disableObject) disableObject->setActive(false);
}

// Only ever switches the booster on: with a level of 0, or without the registry, its preferences
// manager or the model, the object stays as it was. The level is looked up by the registry's
// carName.
void characterEnabling::EnableBooster() {
  ReferenceManger* r = ReferenceManger::Instance;
  if (!r || !r->playerPrefManager || !boosterObject) return;
  if (r->playerPrefManager->GetBooster(r->carName) > 0) boosterObject->setActive(true);
}

void LevelCompleteTrigger::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("confetti", &LevelCompleteTrigger::confetti);
}

void LevelCompleteTrigger::onTriggerEnter(engine::Collider& other) {
  // An empty confetti list ends the call here, so the braking below is skipped too.
  if (other.gameObject().tag() != "Player" || confetti.empty()) return;
  for (const auto& fx : confetti)
    if (fx) fx->play();
  // Scales the whole velocity vector, so direction is kept: 12 m/s becomes 6. The body comes from
  // the collider's attached rigidbody, which may be absent.
  if (engine::Rigidbody* body = other.attachedRigidbody()) body->setVelocity(body->velocity() * 0.5f);
}

void PlaneController::start() {
  // A body assigned beforehand is kept; the lookup only fills an empty reference.
  if (!rb) rb = getComponent<engine::Rigidbody>();
  canBoost = false;
}

// Probes a sphere around groundCheck, or around the object itself if none is set. isGrounded is
// refreshed each frame even without a body, but a landing is judged only when there is one.
void PlaneController::update() {
  const engine::Vec3 at = groundCheck ? groundCheck->position() : transform().position();
  isGrounded = engine::Physics::checkSphere(at, groundDistance, groundMask);
  if (!isGrounded || !rb) return;
  // Rounding can push the dot product slightly past 1, where acos returns NaN and the comparison
  // below would fail; the clamp prevents that.
  const float angle = glm::degrees(std::acos(std::clamp(glm::dot(engine::Vec3(0, 1, 0), transform().forward()), -1.f, 1.f)));
  if (glm::length(rb->velocity()) < safeSpeed && angle < safeAngle) {
    engine::log::debug("Smooth Landing!");
  } else {
    engine::log::debug("Crash Landing!");
    if (crashSound) crashSound->play();
  }
  // Both outcomes end in a full stop, linear and angular, repeated every frame while the sphere
  // touches ground.
  rb->setVelocity(engine::Vec3(0.f));
  rb->setAngularVelocity(engine::Vec3(0.f));
}

void PlaneController::onTriggerEnter(engine::Collider& other) {
  // Boost holds both flags true for its whole run, so another "Jump" trigger during a boost
  // neither restarts nor stacks it.
  if (other.gameObject().tag() == "Jump" && !isBoosting && !canBoost) startRoutine(Boost());
}

// Runs as a routine that resumes once per frame until the summed frame times reach kBoostTime,
// then stops the effect and clears the flags so that the next trigger can boost again.
engine::Routine PlaneController::Boost() {
  isBoosting = canBoost = true;
  if (boostEffect) boostEffect->play();
  if (boostSound) boostSound->play();
  for (float t = 0.f; t < kBoostTime; t += engine::Time::deltaTime()) {
    // Scaling by the frame time makes the total gain nearly independent of frame rate: a
    // thrustForce of 20 over 3 s adds about 60 m/s. The forward axis is read anew each frame, so
    // the push follows the object as it turns.
    if (rb) rb->addForce(transform().forward() * thrustForce * engine::Time::deltaTime(), engine::ForceMode::VelocityChange);
    co_await engine::nextFrame();
  }
  if (boostEffect) boostEffect->stop();
  isBoosting = canBoost = false;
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
  f.field("groundMask", &PlaneController::groundMask);
  f.field("boostEffect", &PlaneController::boostEffect);
  f.field("boostSound", &PlaneController::boostSound);
  f.field("crashSound", &PlaneController::crashSound);
  f.field("isGrounded", &PlaneController::isGrounded);
  f.field("isBoosting", &PlaneController::isBoosting);
  f.field("canBoost", &PlaneController::canBoost);
}

}  // namespace game
