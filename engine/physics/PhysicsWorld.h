#pragma once
// The physics system: one Bullet dynamics world plugged into the engine's fixed step. Each
// fixedStep(dt): bring Bullet up to date with the scene (new, removed, reparented or moved
// colliders; kinematic moves; teleports), run the wheels, step Bullet exactly once by dt, write the
// dynamic bodies' poses into their Transforms, break overloaded joints, then deliver trigger and
// collision callbacks. Each engine has its own worlds: the most recently created live world of the
// current engine is `current()`, and components see only the worlds of their own engine (enabled
// while it has none, they join the next one it gets).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
class ConfigurableJoint;
class PhysicsComponent;
struct PhysicsRegistry;

class PhysicsWorld final : public EngineSystem {
 public:
  // With an engine, the world adds itself as a system of it and removes itself when destroyed;
  // without, it belongs to the current engine and is stepped by hand.
  explicit PhysicsWorld(Engine* engine = nullptr);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current engine's newest live world; null without an engine or world.
  static PhysicsWorld* current();

  const Vec3& gravity() const { return gravity_; }  // m/s²
  void setGravity(const Vec3& g);

  void fixedStep(float dt) override;

  // Brings Bullet's set of objects up to date with the scene (queries call it).
  void syncStructure();

  std::uint64_t stepCount() const { return steps_; }
  int bodyCount() const { return static_cast<int>(bodies_.size()); }
  int colliderCount() const { return static_cast<int>(colliders_.size()); }
  btDiscreteDynamicsWorld& bulletWorld();

  // The implementation's parts, defined in PhysicsInternal.h (not part of the API). Being members,
  // they reach the components' run-time state through the components' one friend, PhysicsWorld.
  struct Impl;
  struct PairFilter;
  struct QueryFilter;
  class Queries;
  class Contacts;
  class Wheels;

 private:
  friend class PhysicsComponent;

  // Components join and leave through PhysicsComponent.
  void add(PhysicsComponent* c);
  void remove(PhysicsComponent* c);
  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void addBody(Rigidbody* b);
  void removeBody(Rigidbody* b);
  void addWheel(WheelCollider* w);
  void removeWheel(WheelCollider* w);
  void addJoint(ConfigurableJoint* j);
  void removeJoint(ConfigurableJoint* j);

  void detachCollider(Collider* c);
  void attachCollider(Collider* c, Rigidbody* owner);
  void rebuildBody(Rigidbody* b);
  void addBodyToBullet(Rigidbody* b);
  void removeBodyFromBullet(Rigidbody* b);
  void syncJoints();
  void destroyConstraint(ConfigurableJoint* j);
  void preStep(float dt);
  void postStep(float dt);
  void checkJointBreaks(float dt);
  void refilterPairs();
  Rigidbody* findOwner(const Collider* c) const;

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Contacts> contacts_;
  Engine* system_ = nullptr;  // the engine stepping it, if any
  PhysicsRegistry& registry_;  // of the engine it belongs to
  Vec3 gravity_{0.f, -9.81f, 0.f};
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<WheelCollider*> wheels_;
  std::vector<ConfigurableJoint*> joints_;
  std::vector<ConfigurableJoint*> brokenJoints_;
  std::uint64_t matrixRevision_ = 0;
  std::uint64_t ignoreRevision_ = 0;  // Rigidbody::ignoreRevision_ as last filtered
  std::uint64_t steps_ = 0;
};

}  // namespace engine
