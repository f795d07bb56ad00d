/*
 * Holds a joint's settings and carries them over to its Bullet constraint. Changing the connected
 * body, anchor or axes only marks the joint dirty for a rebuild, while motions and limits are
 * written straight into an existing constraint by applyLimits. Enabling hands the joint to the
 * current physics world, or to a pending list when there is none; disabling and destruction
 * withdraw it from both.
 */
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
const char* motionName(ConfigurableJointMotion m) {
  switch (m) {
    case ConfigurableJointMotion::Locked: return "Locked";
    case ConfigurableJointMotion::Limited: return "Limited";
    default: return "Free";
  }
}
}  // namespace

ConfigurableJoint::ConfigurableJoint() : feedback_(std::make_unique<btJointFeedback>()) {}

ConfigurableJoint::~ConfigurableJoint() {
  if (world_) world_->removeJoint(this);
  PhysicsWorld::removePending(this);
}

void ConfigurableJoint::onEnable() {
  // A broken joint stays out even if its component is enabled again.
  if (broken_) return;
  if (PhysicsWorld* w = PhysicsWorld::current())
    w->addJoint(this);
  else
    PhysicsWorld::addPending(this);
}

void ConfigurableJoint::onDisable() {
  if (world_) world_->removeJoint(this);
  PhysicsWorld::removePending(this);
}

void ConfigurableJoint::setConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  dirty_ = true;
}

void ConfigurableJoint::setAnchor(const Vec3& a) {
  anchor_ = a;
  dirty_ = true;
}

void ConfigurableJoint::setAxes(const Vec3& axis, const Vec3& secondaryAxis) {
  // A near-zero axis has no direction, so the call is ignored and both old axes stay.
  if (glm::length(axis) < 1e-6f) return;
  axis_ = axis;
  secondaryAxis_ = secondaryAxis;
  dirty_ = true;
}

// Indices 0 to 2 are linear x, y, z and 3 to 5 angular, matching the axis numbers of Bullet's
// setLimit.
void ConfigurableJoint::setMotion(int i, ConfigurableJointMotion m) {
  motion_[i] = m;
  applyLimits();
}

void ConfigurableJoint::applyLimits() {
  if (!constraint_) return;
  auto range = [&](int i, float lo, float hi) {
    switch (motion_[i]) {
      case ConfigurableJointMotion::Locked: constraint_->setLimit(i, 0, 0); break;
      case ConfigurableJointMotion::Limited: constraint_->setLimit(i, lo, hi); break;
      case ConfigurableJointMotion::Free: constraint_->setLimit(i, 1, -1); break;  // lower > upper: free
    }
  };
  // A negative limit would put lower above upper, which Bullet reads as free.
  float l = std::fabs(linearLimit.limit);
  for (int i = 0; i < 3; ++i) range(i, -l, l);
  float d2r = Mathf::Deg2Rad;
  // Sorting guards against swapped limits for the same reason: low 45 and high -45 still give -45°
  // to 45°.
  range(3, std::min(lowAngularXLimit.limit, highAngularXLimit.limit) * d2r,
        std::max(lowAngularXLimit.limit, highAngularXLimit.limit) * d2r);
  // The middle axis of the XYZ order must stay short of ±90°.
  float y = std::min(std::fabs(angularYLimit.limit), 89.f) * d2r;
  range(4, -y, y);
  float z = std::fabs(angularZLimit.limit) * d2r;
  range(5, -z, z);
  // Sleeping bodies would not react to the new limits until something else woke them.
  constraint_->getRigidBodyA().activate(true);
  constraint_->getRigidBodyB().activate(true);
}

void ConfigurableJoint::inspect(nlohmann::json& out) const {
  Component::inspect(out);
  out["xMotion"] = motionName(motion_[0]);
  out["yMotion"] = motionName(motion_[1]);
  out["zMotion"] = motionName(motion_[2]);
  out["angularXMotion"] = motionName(motion_[3]);
  out["angularYMotion"] = motionName(motion_[4]);
  out["angularZMotion"] = motionName(motion_[5]);
  // JSON has no infinity, so an unbreakable joint reports a string instead of a number.
  out["breakForce"] = std::isfinite(breakForce_) ? nlohmann::json(breakForce_) : nlohmann::json("Infinity");
  out["breakTorque"] = std::isfinite(breakTorque_) ? nlohmann::json(breakTorque_) : nlohmann::json("Infinity");
  out["broken"] = broken_;
}

}  // namespace engine
