/*
 * Handles objects on the ground and on flight paths that the vehicle runs into. Props and planes
 * receive the hit through Interact and share throwBody, which turns a kinematic body dynamic and
 * pushes it. PathMover carries an object along its points each fixed step until the path ends or a
 * hit plane clears `followPath`. BoxCollection works from its own trigger instead and pays into
 * the stored balance.
 */
#include "game/pickups/Props.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/economy/CashHandler.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/flow/ReferenceManger.h"

namespace game {

namespace {

// The hit's velocity as an impulse at the point, on a body that now answers to physics. The world
// rebuilds a body whose kind changed before its next step; until then it has no mass to push, so
// the rebuild happens here, before the impulse.
void throwBody(engine::Rigidbody& rb, const engine::Vec3& force, const engine::Vec3& contactPoint) {
  rb.setIsKinematic(false);
  if (engine::PhysicsWorld* world = engine::PhysicsWorld::current()) world->syncStructure();
  rb.wakeUp();
  rb.addForceAtPosition(force, contactPoint, engine::ForceMode::Impulse);
}

}  // namespace

void InteractionProp::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rb", &InteractionProp::rb);
}

void InteractionProp::awake() {
  if (!rb) rb = getComponent<engine::Rigidbody>();
  gameObject().setTag("Interactable");
}

void InteractionProp::Interact(const engine::Vec3& force, const engine::Vec3& contactPoint) {
  // Made convex before throwBody makes the body dynamic, as physics engines commonly cannot
  // simulate a moving concave mesh.
  if (auto* mesh = getComponent<engine::MeshCollider>()) mesh->setConvex(true);
  if (!rb) {
    engine::log::error("InteractionProp: {} has no Rigidbody; the hit moves nothing", gameObject().name());
    return;
  }
  throwBody(*rb, force, contactPoint);
}

void PathMover::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("points", &PathMover::points);
  f.field("speed", &PathMover::speed);
  f.field("loop", &PathMover::loop);
  f.field("followPath", &PathMover::followPath);
  f.field("target", &PathMover::target);
}

void PathMover::fixedUpdate() {
  if (!followPath || points.empty() || speed <= 0.f) return;
  // An index outside the list, for instance after `points` was shortened, starts again at the
  // first point.
  if (target < 0 || target >= static_cast<int>(points.size())) target = 0;
  engine::Vec3 at = transform().position();
  float step = speed * engine::Time::deltaTime();
  // Corners are cut by at most one step: whatever is left of the step goes on to the next point.
  for (int guard = 0; guard <= static_cast<int>(points.size()) && step > 0.f; ++guard) {
    // At 12 m/s and 0.02 s a step is 0.24 m. With 0.1 m left to the point, the object reaches it
    // and spends the other 0.14 m towards the next. The guard ends the loop when points coincide,
    // since a distance of 0 uses up none of the step.
    engine::Vec3 to = points[static_cast<std::size_t>(target)] - at;
    float d = glm::length(to);
    if (d > step) {
      at += to * (step / d);
      break;
    }
    at = points[static_cast<std::size_t>(target)];
    step -= d;
    if (target + 1 < static_cast<int>(points.size()))
      ++target;
    else if (loop)
      target = 0;
    else {
      // The index stays on the last point, so the heading below is zero and the object keeps its
      // rotation; the final position is still written.
      followPath = false;
      break;
    }
  }
  engine::Vec3 heading = points[static_cast<std::size_t>(target)] - at;
  // Height is dropped so that the object turns but does not pitch on a climb. A heading along +z
  // gives 0 degrees, along +x 90.
  heading.y = 0.f;
  engine::Quat facing = transform().rotation();
  if (glm::length(heading) > 1e-3f)
    facing = engine::quatFromEuler({0.f, std::atan2(heading.x, heading.z) * 57.29578f, 0.f});
  if (auto* rb = getComponent<engine::Rigidbody>(); rb && rb->isKinematic()) {
    rb->movePosition(at);
    rb->moveRotation(facing);
  } else {
    transform().setPosition(at);
    transform().setRotation(facing);
  }
}

void InteractionPlane::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rb", &InteractionPlane::rb);
  f.field("flyingVehicle", &InteractionPlane::flyingVehicle);
}

void InteractionPlane::Interact(const engine::Vec3& force, const engine::Vec3& contactPoint) {
  // Stopped first, and even without a body: a mover still running would keep writing the transform
  // and pull the thrown plane back to its path.
  if (flyingVehicle) flyingVehicle->followPath = false;
  if (!rb) {
    engine::log::error("InteractionPlane: {} has no Rigidbody; the hit moves nothing", gameObject().name());
    return;
  }
  throwBody(*rb, force, contactPoint);
  // The velocity serves as an impulse, so a 10 kg body hit at 20 m/s gains 2 m/s from each of the
  // two pushes, 4 in all.
  rb->addForce(force, engine::ForceMode::Impulse);
}

void BoxCollection::onTriggerEnter(engine::Collider& other) {
  if (other.gameObject().tag() != "Player") return;
  CashHandler* cash = ReferenceManger::Instance ? ReferenceManger::Instance->cashHandler.get() : nullptr;
  if (cash) cash->PlayCoinBurst(&transform());
  // The balance is paid even without a cash handler, which adds just the burst and the update
  // call. That call follows the store, so a balance read from then on includes the reward.
  PlayerPrefManager::setCash(PlayerPrefManager::Cash() + kReward);
  if (cash) cash->OnCashUpdateInvoke();
}

}  // namespace game
