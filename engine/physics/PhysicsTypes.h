#pragma once
// Plain data shared by the physics components and queries: force modes, constraint bits, trigger
// handling of queries, surface materials, ray hits and contact reports.
#include <cstdint>
#include <vector>

#include "engine/core/Enums.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// How a force or torque given to a rigid body is interpreted.
enum class ForceMode {
  Force,           // continuous force over the next step, N (torque: N·m)
  Acceleration,    // continuous acceleration, ignores mass, m/s² (torque: rad/s², ignores inertia)
  Impulse,         // instant impulse, N·s (torque: N·m·s)
  VelocityChange,  // instant velocity change, ignores mass, m/s (torque: rad/s)
};

// Freeze bits of Rigidbody::constraints, per world axis.
struct RigidbodyConstraints {
  static constexpr int None = 0;
  static constexpr int FreezePositionX = 2;
  static constexpr int FreezePositionY = 4;
  static constexpr int FreezePositionZ = 8;
  static constexpr int FreezeRotationX = 16;
  static constexpr int FreezeRotationY = 32;
  static constexpr int FreezeRotationZ = 64;
  static constexpr int FreezePosition = 14;
  static constexpr int FreezeRotation = 112;
  static constexpr int FreezeAll = 126;
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Surface response of a collider. Two touching colliders use the average of their values.
struct PhysicMaterial {
  float friction = 0.6f;    // Coulomb coefficient, 0 = ice
  float bounciness = 0.f;   // restitution, 0 = no bounce, 1 = elastic
};

struct RaycastHit {
  Vec3 point{0, 0, 0};   // world, m
  Vec3 normal{0, 1, 0};  // world, unit, facing the ray's origin
  float distance = 0;    // m from the ray's origin
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // body the collider belongs to, may be null
  Transform* transform() const;    // the body's transform, else the collider's
};

struct ContactPoint {
  Vec3 point{0, 0, 0};   // world, m
  Vec3 normal{0, 1, 0};  // world, unit, pointing from the other collider towards this one
  float separation = 0;  // m, negative when penetrating
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A collision as seen by one side. Pointers are valid for the duration of the callback.
struct Collision {
  std::vector<ContactPoint> contacts;
  Vec3 relativeVelocity{0, 0, 0};  // m/s, this side's velocity minus the other's, just before the impact
  Vec3 impulse{0, 0, 0};           // N·s, total normal impulse applied to this side in the step
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, may be null
  GameObject* gameObject = nullptr;  // the other collider's object

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& getContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
  Transform* transform() const;  // the other body's transform, else the other collider's
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ForceMode, {engine::ForceMode::Force, "Force"}, {engine::ForceMode::Acceleration, "Acceleration"},
                  {engine::ForceMode::Impulse, "Impulse"}, {engine::ForceMode::VelocityChange, "VelocityChange"})
ENGINE_ENUM_NAMES(engine::QueryTriggerInteraction, {engine::QueryTriggerInteraction::UseGlobal, "UseGlobal"},
                  {engine::QueryTriggerInteraction::Ignore, "Ignore"}, {engine::QueryTriggerInteraction::Collide, "Collide"})
