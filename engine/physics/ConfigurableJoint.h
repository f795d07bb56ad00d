#pragma once
// A joint between this object's Rigidbody and `connectedBody` (or the world when null), with six
// motions each locked, limited or free, settable at run time. When the force or torque it carries in
// a step exceeds breakForce / breakTorque it breaks: it leaves the simulation, raises `jointBroken`
// and calls onJointBreak on behaviours of its object that implement IJointBreakListener, then the
// component is destroyed.
#include "engine/core/Enums.h"
#include <cmath>
#include <memory>

#include "engine/physics/PhysicsComponent.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

class btGeneric6DofSpring2Constraint;
struct btJointFeedback;

namespace engine {

class Rigidbody;
class PhysicsWorld;

enum class ConfigurableJointMotion { Locked, Limited, Free };

struct SoftJointLimit {
  float limit = 0;  // m for linear limits, deg for angular ones
};

class IJointBreakListener {
 public:
  virtual ~IJointBreakListener() = default;
  virtual void onJointBreak(float breakForce) = 0;
};

class ConfigurableJoint final : public PhysicsComponent {
  ENGINE_COMPONENT(ConfigurableJoint)
 public:
  ConfigurableJoint();
  ~ConfigurableJoint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void setConnectedBody(Rigidbody* body);
  // Anchor in this object's local space (m); the connected anchor is taken from the pose at the
  // moment the joint is created in the simulation.
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& a);
  // Joint axes in this object's local space: x = axis, y = secondaryAxis (orthogonalised).
  void setAxes(const Vec3& axis, const Vec3& secondaryAxis);
  const Vec3& axis() const { return axis_; }
  const Vec3& secondaryAxis() const { return secondaryAxis_; }

  ConfigurableJointMotion xMotion() const { return motion_[0]; }
  ConfigurableJointMotion yMotion() const { return motion_[1]; }
  ConfigurableJointMotion zMotion() const { return motion_[2]; }
  ConfigurableJointMotion angularXMotion() const { return motion_[3]; }
  ConfigurableJointMotion angularYMotion() const { return motion_[4]; }
  ConfigurableJointMotion angularZMotion() const { return motion_[5]; }
  void setXMotion(ConfigurableJointMotion m) { setMotion(0, m); }
  void setYMotion(ConfigurableJointMotion m) { setMotion(1, m); }
  void setZMotion(ConfigurableJointMotion m) { setMotion(2, m); }
  void setAngularXMotion(ConfigurableJointMotion m) { setMotion(3, m); }
  void setAngularYMotion(ConfigurableJointMotion m) { setMotion(4, m); }
  void setAngularZMotion(ConfigurableJointMotion m) { setMotion(5, m); }

  // Limits used by Limited motions.
  SoftJointLimit linearLimit;            // m, symmetric on every limited linear axis
  SoftJointLimit lowAngularXLimit{-45};  // deg
  SoftJointLimit highAngularXLimit{45};  // deg
  SoftJointLimit angularYLimit{45};      // deg, symmetric
  SoftJointLimit angularZLimit{45};      // deg, symmetric
  void applyLimits();  // after changing the limit fields at run time

  float breakForce() const { return breakForce_; }  // N
  void setBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }  // N·m
  void setBreakTorque(float t) { breakTorque_ = t; }
  bool broken() const { return broken_; }
  // Force (N) and torque (N·m, about the anchor) the joint applied to this body in the last step.
  Vec3 currentForce() const { return currentForce_; }
  Vec3 currentTorque() const { return currentTorque_; }

  Event<float> jointBroken;  // carries breakForce

  static void describe(Fields& f);

 protected:
  void onEnable() override;

 private:
  friend class PhysicsWorld;
  void setMotion(int i, ConfigurableJointMotion m);

  Ref<Rigidbody> connectedBody_;
  Vec3 anchor_{0.f};
  Vec3 axis_{1, 0, 0}, secondaryAxis_{0, 1, 0};
  ConfigurableJointMotion motion_[6] = {ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
  float breakForce_ = INFINITY;
  float breakTorque_ = INFINITY;
  bool broken_ = false;
  Vec3 currentForce_{0.f}, currentTorque_{0.f};

  // Run-time state owned by the physics world.
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint_;
  std::unique_ptr<btJointFeedback> feedback_;
  Rigidbody* builtA_ = nullptr;  // bodies the constraint was built between
  Rigidbody* builtB_ = nullptr;
  bool dirty_ = true;  // rebuild the constraint before the next step
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ConfigurableJointMotion, {engine::ConfigurableJointMotion::Locked, "Locked"},
                  {engine::ConfigurableJointMotion::Limited, "Limited"}, {engine::ConfigurableJointMotion::Free, "Free"})
