#pragma once
// Base of what a PhysicsWorld simulates (colliders, bodies, wheels, joints). One place joins each to
// the current world of its own engine when enabled and takes it out when disabled or destroyed;
// enabled while its engine has no world, it waits for the next world that engine gets.
#include "engine/core/Component.h"

namespace engine {

class PhysicsWorld;

class PhysicsComponent : public Component {
 public:
  enum class Kind { Collider, Body, Wheel, Joint };

 protected:
  explicit PhysicsComponent(Kind kind) : kind_(kind) {}
  ~PhysicsComponent() override;
  void onEnable() override;
  void onDisable() override;
  // Out of the world and the waiting list. Destructors of the derived classes call it first, while
  // the whole component still exists for the world to take apart.
  void leaveWorld();

  PhysicsWorld* world_ = nullptr;  // the world simulating it, set by that world

 private:
  friend class PhysicsWorld;
  Kind kind_;
};

}  // namespace engine
