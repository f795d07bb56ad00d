/*
 * Keeps the settings of a six-axis joint and passes them to a Bullet spring constraint. A new
 * connected body, anchor or axis pair sets dirty_, while motions and limits are written straight
 * into an existing constraint by applyLimits(). Indices 0 to 2 are the linear axes and 3 to 5 the
 * angular ones, in motion_ as in the constraint. The field descriptions go through the same
 * setters, so edited data also reaches a live joint.
 */
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "engine/physics/PhysicsFields.h"
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

ConfigurableJoint::ConfigurableJoint()
    : PhysicsComponent(Kind::Joint), feedback_(std::make_unique<btJointFeedback>()) {}

ConfigurableJoint::~ConfigurableJoint() { leaveWorld(); }

void ConfigurableJoint::onEnable() {
  // While broken_ is set, enabling the component again does not run the base class's enabling
  // step.
  if (!broken_) PhysicsComponent::onEnable();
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
  // A primary axis without length gives no direction, so the call is ignored and both old axes
  // stay.
  if (glm::length(axis) < 1e-6f) return;
  axis_ = axis;
  secondaryAxis_ = secondaryAxis;
  dirty_ = true;
}

void ConfigurableJoint::setMotion(int i, ConfigurableJointMotion m) {
  motion_[i] = m;
  applyLimits();
}

void ConfigurableJoint::applyLimits() {
  // Without a constraint there is nothing to update; the values stay in the joint's own fields.
  if (!constraint_) return;
  auto range = [&](int i, float lo, float hi) {
    switch (motion_[i]) {
      // Equal lower and upper limits leave no play, which locks the axis.
      case ConfigurableJointMotion::Locked: constraint_->setLimit(i, 0, 0); break;
      case ConfigurableJointMotion::Limited: constraint_->setLimit(i, lo, hi); break;
      case ConfigurableJointMotion::Free: constraint_->setLimit(i, 1, -1); break;  // lower > upper: free
    }
  };
  // The limit is a distance to either side, so its sign is dropped: both 0.2 and -0.2 give -0.2 to
  // 0.2 m.
  float l = std::fabs(linearLimit.limit);
  for (int i = 0; i < 3; ++i) range(i, -l, l);
  float d2r = Mathf::Deg2Rad;
  // The two X limits may come in either order: 30 and -10 give -10° to 30°. Passed on unsorted, a
  // lower limit above the upper one would free the axis instead of limiting it.
  range(3, std::min(lowAngularXLimit.limit, highAngularXLimit.limit) * d2r,
        std::max(lowAngularXLimit.limit, highAngularXLimit.limit) * d2r);
  // The middle axis of the XYZ order must stay short of ±90°.
  float y = std::min(std::fabs(angularYLimit.limit), 89.f) * d2r;
  // A limit of 120 is cut to 89°, about ±1.553 rad.
  range(4, -y, y);
  float z = std::fabs(angularZLimit.limit) * d2r;
  range(5, -z, z);
  // Bullet does not solve joints between sleeping bodies, so both are woken to let the new limits
  // take effect.
  constraint_->getRigidBodyA().activate(true);
  constraint_->getRigidBodyB().activate(true);
}

void ConfigurableJoint::describe(Fields& f) {
  Component::describe(f);
  f.field("connectedBody", &ConfigurableJoint::connectedBody_);  // null: held against the world
  f.property("anchor", &ConfigurableJoint::anchor, &ConfigurableJoint::setAnchor, "m");
  // The primary (0) and secondary (1) axis, object-local; setAxes orthogonalises them.
  auto axis = [&f](const char* name, int i) {
    f.computed<ConfigurableJoint>(
        name, [i](const ConfigurableJoint& j) { return i ? j.secondaryAxis_ : j.axis_; },
        [i](ConfigurableJoint& j, const nlohmann::json& v, FieldReadContext& ctx) {
          // Starts from both current axes, because setAxes() takes the pair while this field
          // replaces just one of them.
          Vec3 axes[2] = {j.axis_, j.secondaryAxis_};
          if (!FieldCodec<Vec3>::read(v, axes[i], ctx)) return false;
          // The negated comparison also rejects NaN, which would slip through a plain "less than"
          // test.
          if (!(glm::length(axes[i]) >= 1e-6f)) return ctx.fail("an axis needs a length");
          j.setAxes(axes[0], axes[1]);
          return true;
        });
  };
  axis("axis", 0);
  axis("secondaryAxis", 1);
  f.property("xMotion", &ConfigurableJoint::xMotion, &ConfigurableJoint::setXMotion);
  f.property("yMotion", &ConfigurableJoint::yMotion, &ConfigurableJoint::setYMotion);
  f.property("zMotion", &ConfigurableJoint::zMotion, &ConfigurableJoint::setZMotion);
  f.property("angularXMotion", &ConfigurableJoint::angularXMotion, &ConfigurableJoint::setAngularXMotion);
  f.property("angularYMotion", &ConfigurableJoint::angularYMotion, &ConfigurableJoint::setAngularYMotion);
  f.property("angularZMotion", &ConfigurableJoint::angularZMotion, &ConfigurableJoint::setAngularZMotion);
  auto limit = [&f](const char* name, SoftJointLimit ConfigurableJoint::*member, const char* unit) {
    f.property<ConfigurableJoint>(
        name, [member](const ConfigurableJoint& j) { return j.*member; },
        [member](ConfigurableJoint& j, const SoftJointLimit& l) {
          // The setter rewrites the limits of all six axes, since a plain write to the member
          // would not reach the constraint.
          j.*member = l;
          j.applyLimits();
        },
        unit);
  };
  limit("linearLimit", &ConfigurableJoint::linearLimit, "m");
  limit("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit, "deg");
  limit("highAngularXLimit", &ConfigurableJoint::highAngularXLimit, "deg");
  limit("angularYLimit", &ConfigurableJoint::angularYLimit, "deg");
  limit("angularZLimit", &ConfigurableJoint::angularZLimit, "deg");
  f.property("breakForce", &ConfigurableJoint::breakForce, &ConfigurableJoint::setBreakForce, "N");
  f.property("breakTorque", &ConfigurableJoint::breakTorque, &ConfigurableJoint::setBreakTorque, "N·m");
  f.observe("broken", &ConfigurableJoint::broken_);
  f.observe("currentForce", &ConfigurableJoint::currentForce, "N");
  f.observe("currentTorque", &ConfigurableJoint::currentTorque, "N·m");
}

}  // namespace engine
