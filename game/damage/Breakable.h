#pragma once
// Loose pieces of a crashing vehicle: breakable parts that come off after enough hits on their own
// collider, tyres that fly off on a hard hit, and loose parts that drop at the first touchdown.
// The flight handler decides when; these decide what a released piece does.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class CapsuleCollider;
struct Collision;
class ConfigurableJoint;
class GameObject;
class MeshCollider;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace game {

class Breakable : public engine::Behaviour {
  ENGINE_COMPONENT(Breakable)
 public:
  int hitsRequired = 1;
  int _hitCount = 0;
  bool isBroken = false;
  bool _canDetach = false;
  engine::Ref<engine::MeshCollider> _collider;  // the part's own, taken or added when enabled
  engine::Ref<engine::Rigidbody> _car;          // the vehicle's body
  engine::Ref<engine::Rigidbody> _body;         // the part's own body once it has one
  engine::Ref<engine::ParticleSystem> spark;    // effect copied where the part breaks; the registry's
  float lastHitTime = 0.f;
  float _hitDelay = 0.15f;  // s between two counted hits
  std::vector<engine::Ref<Breakable>> siblings;  // break off together with this one

  int hitCount() const { return _hitCount; }
  void setHitCount(int v) { _hitCount = v; }
  bool canDetach() const { return _canDetach; }
  void setCanDetach(bool v) { _canDetach = v; }
  engine::Rigidbody* car() const { return _car.get(); }
  void setCar(engine::Rigidbody* body);
  engine::MeshCollider* collider() const { return _collider.get(); }

  // `car` is set and the part has taken all but its last hit.
  bool CanDetach() const;
  // Counts a hit unless the last counted one is less than _hitDelay ago.
  bool CanAdd();
  virtual void Detach();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void start() override;
};

class BreakableTyres : public Breakable {
  ENGINE_COMPONENT(BreakableTyres)
 public:
  engine::Ref<engine::GameObject> wheelRef;  // the tyre shown on the running wheel
  float crashMagnitudeThreshold = 0.f;       // vehicle speed (m/s) from which a hit throws the tyre off

  static constexpr float kSolidDelay = 0.3f;  // s after OnJump until the tyre collides

  void Detach() override;

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void onJump();
  void dropWheel();
};

// Disabled until the flight handler hands it the vehicle's motion and enables it.
class DeAttachAbles : public engine::Behaviour {
  ENGINE_COMPONENT(DeAttachAbles)
 public:
  engine::Vec3 velocity{0, 0, 0};
  engine::Vec3 angularVelocity{0, 0, 0};

  static constexpr float kReleaseDelay = 0.1f;  // s after enabling

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;

 private:
  void release();
  bool released_ = false;
};

// Prepares a jointed body (the rider as a ragdoll) and keeps it hidden until something shows it.
class ChildComponentsCollector : public engine::Behaviour {
  ENGINE_COMPONENT(ChildComponentsCollector)
 public:
  std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
  // Character joints: ball joints held in place, twisting and swinging within limits.
  std::vector<engine::Ref<engine::ConfigurableJoint>> characterJoints;
  std::vector<engine::Ref<engine::CapsuleCollider>> capsuleColliders;

  // Authoring step: takes or adds a body, joint and capsule on every descendant, depth-first. A new
  // joint hangs on the nearest body above it.
  void CollectComponents();

  static void describe(engine::Fields& f);

 protected:
  void start() override;
};

// An obstacle of the scene: put on the settings' obstacle layer, optionally asleep until hit.
class C_Obstable : public engine::Behaviour {
  ENGINE_COMPONENT(C_Obstable)
 public:
  bool isSleeping = false;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
};

// A loose fragment of a breakable scene object: kinematic and asleep until something hits it.
class C_Fragments : public engine::Behaviour {
  ENGINE_COMPONENT(C_Fragments)
 public:
  engine::Ref<engine::Rigidbody> rigid;

  static constexpr float kMinWakeSpeed = 0.05f;  // m/s of relative speed that frees the fragment

  static void describe(engine::Fields& f);
  void onCollisionEnter(const engine::Collision& collision) override;

 protected:
  void awake() override;
};

}  // namespace game
