/*
 * Counts flips and rolls by adding up the vehicle's spin while it is in the air. SetReference
 * supplies the body through the StuntCarReference event, and without one update does nothing. Each
 * frame a ray decides between ground, where landing clears both sums, and air, where the spin is
 * added and StuntOccurred is raised once a sum reaches flipThreshold.
 */
#include "game/stunts/StuntDetector.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void StuntDetector::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("carRigidbody", &StuntDetector::carRigidbody);
  f.field("cumulativeFlipRotationX", &StuntDetector::cumulativeFlipRotationX, "deg");
  f.field("cumulativeFlipRotationZ", &StuntDetector::cumulativeFlipRotationZ, "deg");
  f.field("flipThreshold", &StuntDetector::flipThreshold, "deg");
  f.field("isGrounded", &StuntDetector::isGrounded);
  f.field("rideOnVehicle", &StuntDetector::rideOnVehicle);
}

void StuntDetector::awake() {
  // Written as a negated comparison so that NaN is caught as well as zero and negatives.
  if (!(flipThreshold > 0.f)) {
    engine::log::error("StuntDetector: flipThreshold {} is not above 0; using 180", flipThreshold);
    flipThreshold = 180.f;
  }
}

void StuntDetector::onEnable() { StuntCarReference.add(this, &StuntDetector::SetReference); }

void StuntDetector::onDisable() { StuntCarReference.remove(this, &StuntDetector::SetReference); }

void StuntDetector::SetReference(engine::GameObject* car) {
  // A null vehicle, or one without a Rigidbody, clears the old reference, so the previous car is
  // no longer followed.
  carRigidbody = car ? car->getComponent<engine::Rigidbody>() : nullptr;
  if (!carRigidbody)
    engine::log::error("StuntDetector: {} has no Rigidbody; no stunts are counted", car ? car->name() : "no vehicle");
}

bool StuntDetector::Grounded() const {
  const engine::Transform& own = transform();
  const engine::Transform* vehicle = carRigidbody ? &carRigidbody->transform() : nullptr;
  // Coins and hoops along the flight are triggers, and the ray starts inside the vehicle when the
  // detector rides on it: neither is ground.
  for (const engine::RaycastHit& hit :
       engine::Physics::raycastAll(engine::Ray{own.position(), engine::Vec3(0, -1, 0)}, kGroundProbe,
                                   engine::Layers::DefaultRaycastLayers, engine::QueryTriggerInteraction::Ignore)) {
    if (!hit.collider) continue;
    // Checks both the body and the hierarchy, so a child collider that reports another body is
    // still skipped.
    if (vehicle && (hit.rigidbody == carRigidbody.get() || hit.collider->transform().isChildOf(*vehicle))) continue;
    return true;
  }
  return false;
}

void StuntDetector::update() {
  engine::Rigidbody* body = carRigidbody.get();
  if (!body) return;
  // Moved before the ground test, because the ray starts at this position.
  if (rideOnVehicle) transform().setPosition(body->worldCenterOfMass());

  if (Grounded()) {
    // The sums are cleared only on the landing frame, so a turn left unfinished in one jump does
    // not count towards the next.
    if (!isGrounded) {
      isGrounded = true;
      ResetFlip();
      ResetBarrelRoll();
    }
    return;
  }
  isGrounded = false;
  if (!(flipThreshold > 0.f)) return;  // logged when it came from data

  const engine::Vec3 spin = body->angularVelocity();
  const float dt = engine::Time::deltaTime();
  // Radians per second become degrees for this frame: a spin of 3.14 over 0.02 s adds about 3.6
  // degrees.
  cumulativeFlipRotationX += spin.x * kRadToDeg * dt;
  cumulativeFlipRotationZ += spin.z * kRadToDeg * dt;

  // A flip clears the roll in progress and a roll the flip: one stunt a frame at most.
  if (std::fabs(cumulativeFlipRotationX) >= flipThreshold) {
    const StuntTypes type = cumulativeFlipRotationX > 0.f ? StuntTypes::BackFlip : StuntTypes::FrontFlip;
    cumulativeFlipRotationZ = 0.f;
    // Keeps the overshoot and its sign: with a threshold of 180, 190 leaves 10 and -190 leaves
    // -10. A full 360 degree turn thus counts as two flips.
    cumulativeFlipRotationX = std::fmod(cumulativeFlipRotationX, flipThreshold);
    StuntOccurred.raise(type);
  }
  // After a flip this sum is 0 and cannot pass. Both roll directions raise the same stunt type.
  if (std::fabs(cumulativeFlipRotationZ) >= flipThreshold) {
    cumulativeFlipRotationX = 0.f;
    cumulativeFlipRotationZ = std::fmod(cumulativeFlipRotationZ, flipThreshold);
    StuntOccurred.raise(StuntTypes::BarrelRoll);
  }
}

}  // namespace game
