#pragma once
// A rigid body: the solid colliders on its object and on descendants without a nearer body form one
// compound that Bullet simulates. The Transform is kept in sync both ways: the world writes the
// simulated pose into it after every step, and setting it from outside teleports the body.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsComponent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class WheelCollider;

class Rigidbody final : public PhysicsComponent {
  ENGINE_COMPONENT(Rigidbody)
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Settings.
  float mass() const { return mass_; }
  void setMass(float kg);
  float drag() const { return drag_; }                // 1/s, linear velocity damping
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }  // 1/s, angular velocity damping
  void setAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool g);
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool k);
  float maxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s
  void setMaxAngularVelocity(float w);
  int constraints() const { return constraints_; }  // RigidbodyConstraints bits, per world axis
  void setConstraints(int bits);
  // Object-local centre of mass, m. Computed from the colliders until set.
  Vec3 centerOfMass() const;
  void setCenterOfMass(const Vec3& local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  Vec3 inertiaTensor() const;  // kg·m², principal moments

  // State.
  Vec3 velocity() const;  // m/s of the centre of mass
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // rad/s, world axes
  void setAngularVelocity(const Vec3& w);
  Vec3 getPointVelocity(const Vec3& worldPoint) const;
  Vec3 position() const;  // the body's pose (of the object's origin), as of the last step or move
  Quat rotation() const;

  void sleep();
  void wakeUp();
  bool isSleeping() const;

  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
  // Physics moves: applied at the next step; a kinematic body sweeps there (pushing what it meets),
  // a dynamic one is placed there.
  void movePosition(const Vec3& position);
  void moveRotation(const Quat& rotation);

  // No contacts between this body and `other` (both ways) while set, e.g. a piece breaking off a
  // body it overlaps: without this the solver would push the two apart at once. Pairs already in
  // contact part at the next step.
  void ignoreCollisionsWith(Rigidbody& other, bool ignore = true);
  bool ignoresCollisionsWith(const Rigidbody& other) const;

  static void describe(Fields& f);

 private:
  friend class PhysicsWorld;

  enum class Push { Linear, Angular, AtPoint };
  void push(Push kind, const Vec3& amount, ForceMode mode, const Vec3& worldPoint = Vec3(0.f));
  void applyMassProperties();       // Bullet mass, inertia and flags from the settings
  void applyFactors();              // linear and angular factors from the constraint bits
  void objectPose(Vec3& p, Quat& q) const;  // object pose from the Bullet body
  void setBodyFromObjectPose(const Vec3& p, const Quat& q, bool teleport);
  void wakeIfSimulated();

  float mass_ = 1.f;                  // kg
  float drag_ = 0.f;                  // 1/s
  float angularDrag_ = 0.05f;         // 1/s
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float maxAngularVelocity_ = 7.f;    // rad/s
  int constraints_ = 0;
  bool centerOfMassSet_ = false;
  Vec3 userCenterOfMass_{0.f};        // object-local, m

  // Run-time state owned by the physics world.
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> solids_;    // compound child i is solids_[i]
  std::vector<Collider*> triggers_;  // trigger colliders riding on the body
  PhysicsLink link_;
  bool inWorld_ = false;
  bool rebuildDirty_ = true;         // compound or mass properties out of date
  Vec3 comPosition_{0.f};            // body frame in the object frame (unscaled): centre of mass, m
  Quat comRotation_{1, 0, 0, 0};     // principal axes
  Vec3 inertiaPerKg_{0.1f};          // principal moments per kg of mass, m²
  std::uint64_t seenVersion_ = 0;
  bool hasMovePosition_ = false, hasMoveRotation_ = false;
  bool kinematicMoved_ = false;
  bool sleepWhenAdded_ = false;  // sleep() asked before the body entered the simulation
  bool builtKinematic_ = false;  // kinematic flag the Bullet body was added with  // a kinematic move was pushed this step; written back after it
  Vec3 movePosition_{0.f};
  Quat moveRotation_{1, 0, 0, 0};
  Vec3 pendingAcceleration_{0.f};         // m/s², cleared each step
  Vec3 pendingAngularAcceleration_{0.f};  // rad/s², cleared each step
  Vec3 preStepVelocity_{0.f};
  std::uint32_t solidLayers_ = 0;  // layers of the solid colliders (broadphase filter)
  std::vector<Rigidbody*> ignored_;  // symmetric: each side lists the other; cleared on destruction
  static inline std::uint64_t ignoreRevision_ = 0;  // changes with every ignoreCollisionsWith
};

}  // namespace engine
