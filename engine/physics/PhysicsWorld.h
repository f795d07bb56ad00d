#pragma once
// The physics system: one Bullet dynamics world plugged into the engine's fixed step. Each
// fixedStep(dt): bring Bullet up to date with the scene (new, removed, reparented or moved
// colliders; kinematic moves; teleports), run the wheels, step Bullet exactly once by dt, write the
// dynamic bodies' poses into their Transforms, break overloaded joints, then deliver trigger and
// collision callbacks. The most recently created live world is `current()`; components enabled while
// there is none join the next one created.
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
class ContactTracker;
struct PhysicsWorldImpl;

class PhysicsWorld final : public EngineSystem {
 public:
  // With an engine, the world adds itself as a system and removes itself when destroyed.
  explicit PhysicsWorld(Engine* engine = nullptr);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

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

  // Component side.
  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void addBody(Rigidbody* b);
  void removeBody(Rigidbody* b);
  void addWheel(WheelCollider* w);
  void removeWheel(WheelCollider* w);
  void addJoint(ConfigurableJoint* j);
  void removeJoint(ConfigurableJoint* j);
  void colliderChanged(Collider* c);   // shape, trigger flag or material changed
  void bodyChanged(Rigidbody* b);      // kinematic flag or mass properties changed
  // Components enabled with no world wait here for the next world.
  static void addPending(Collider* c);
  static void addPending(Rigidbody* b);
  static void addPending(WheelCollider* w);
  static void addPending(ConfigurableJoint* j);
  static void removePending(const void* component);

 private:
  friend class PhysicsQueries;
  friend class WheelSolver;
  friend class WheelStep;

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

  std::unique_ptr<PhysicsWorldImpl> impl_;
  std::unique_ptr<ContactTracker> contacts_;
  Engine* engine_ = nullptr;
  PhysicsWorld* previous_ = nullptr;
  Vec3 gravity_{0.f, -9.81f, 0.f};
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<WheelCollider*> wheels_;
  std::vector<ConfigurableJoint*> joints_;
  std::vector<ConfigurableJoint*> brokenJoints_;
  bool structureDirty_ = true;
  std::uint64_t matrixRevision_ = 0;
  std::uint64_t steps_ = 0;
};

}  // namespace engine
