#pragma once
// What the vehicle knocks about on the ground: loose props, parked and flying planes (on a path
// mover), and the reward box that pays into the balance whenever the vehicle drives through it.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "game/pickups/Interactables.h"

namespace engine {
class Rigidbody;
}

namespace game {

// A loose prop (box, barrel, cone): kinematic until the vehicle hits it, then thrown.
class InteractionProp final : public engine::Behaviour, public IVehicleInteractable {
  ENGINE_COMPONENT(InteractionProp)
 public:
  engine::Ref<engine::Rigidbody> rb;  // own body, taken when created

  void Interact(const engine::Vec3& force, const engine::Vec3& contactPoint) override;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
};

// Moves its object along a closed or open path of points (world, m) at a constant speed, facing
// where it goes. A kinematic body on the object is moved with it.
class PathMover final : public engine::Behaviour {
  ENGINE_COMPONENT(PathMover)
 public:
  std::vector<engine::Vec3> points;
  float speed = 12.f;  // m/s
  bool loop = true;    // back to the first point after the last; else stop at the last
  bool followPath = true;
  int target = 0;  // index of the point being flown to

  static void describe(engine::Fields& f);

 protected:
  void fixedUpdate() override;
};

// A plane the vehicle can hit: its path mover stops and the body is thrown with the vehicle's
// velocity twice, once at the contact and once through its centre.
class InteractionPlane final : public engine::Behaviour, public IVehicleInteractable {
  ENGINE_COMPONENT(InteractionPlane)
 public:
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<PathMover> flyingVehicle;  // absent on a parked plane

  void Interact(const engine::Vec3& force, const engine::Vec3& contactPoint) override;

  static void describe(engine::Fields& f);
};

// Pays kReward coins into the stored balance on every entry of a "Player" collider.
class BoxCollection final : public engine::Behaviour {
  ENGINE_COMPONENT(BoxCollection)
 public:
  static constexpr int kReward = 150;

  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
