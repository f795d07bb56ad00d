/*
 * Wraps one Bullet rigid body in an engine component: settings live in plain members and are
 * copied into Bullet, while velocities and, once simulated, the pose are read back from it. The
 * Bullet body sits at the centre of mass along the principal axes, so objectPose and
 * setBodyFromObjectPose convert between that frame and the object's. Changes of mass or
 * constraints reach Bullet at once; a new centre of mass, or a kinematic switch inside a world, is
 * left to the world through rebuildDirty_. The force methods go through push, and moves wait in
 * flags for the next step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// One static sphere shared by the bodies that have no shape of their own yet. It belongs to this
// function, so whoever swaps a body's shape must not delete it.
btCollisionShape* placeholderShape() {
  static btSphereShape shape(0.01f);
  return &shape;
}

Rigidbody::Rigidbody() : PhysicsComponent(Kind::Body) {
  compound_ = std::make_unique<btCompoundShape>(true, 0);
  // Bullet wants a shape at construction, but the compound is still empty, hence the placeholder.
  // The null motion state means poses are exchanged directly with the body.
  btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, placeholderShape(), bt::vec(inertiaPerKg_ * mass_));
  info.m_linearDamping = 0;  // drag is applied by the world in its own units
  info.m_angularDamping = 0;
  info.m_linearSleepingThreshold = 0.1f;  // m/s
  info.m_angularSleepingThreshold = 0.1f;  // rad/s
  body_ = std::make_unique<btRigidBody>(info);
  body_->setFlags(BT_DISABLE_WORLD_GRAVITY);  // gravity is integrated by the world (useGravity)
  // The flag stops Bullet from giving the body the world's gravity when it is added; the zero
  // vector makes sure none is applied from the body itself.
  body_->setGravity(btVector3(0, 0, 0));
  link_.kind = PhysicsLink::Kind::Body;
  link_.body = this;
  // Bullet keeps this raw pointer to a member, so it holds only while the Rigidbody stays at the
  // same address.
  body_->setUserPointer(&link_);
  body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

Rigidbody::~Rigidbody() {
  // Takes this body out of its partners' lists so that none keeps a dangling pointer. The loop may
  // erase while iterating because a body is never in its own list.
  for (Rigidbody* other : ignored_) std::erase(other->ignored_, this);
  // Must happen here: body_ and compound_ are destroyed before the base class destructor runs, and
  // the world still refers to them until the body has left.
  leaveWorld();
}

void Rigidbody::ignoreCollisionsWith(Rigidbody& other, bool ignore) {
  // Asking for the state already in force changes nothing, which keeps duplicates out of both
  // lists and the revision unchanged.
  if (&other == this || ignoresCollisionsWith(other) == ignore) return;
  if (ignore) {
    ignored_.push_back(&other);
    other.ignored_.push_back(this);
  } else {
    std::erase(ignored_, &other);
    std::erase(other.ignored_, this);
  }
  // The counter is shared by all bodies; a world compares it with the value it last filtered by to
  // notice that pairs need another look.
  ++ignoreRevision_;
}

bool Rigidbody::ignoresCollisionsWith(const Rigidbody& other) const {
  return std::find(ignored_.begin(), ignored_.end(), &other) != ignored_.end();
}

void Rigidbody::applyMassProperties() {
  int flags = body_->getCollisionFlags();
  if (isKinematic_) {
    // Zero mass makes Bullet mark the body static. The flags were read before this call and are
    // written back after it, so the mark is dropped and only the kinematic one stays.
    body_->setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    flags &= ~btCollisionObject::CF_STATIC_OBJECT;
  } else {
    body_->setMassProps(mass_, bt::vec(inertiaPerKg_ * mass_));
    flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  }
  body_->setCollisionFlags(flags);
  // The world-space inverse inertia is cached by Bullet and would keep the old mass's values
  // without this.
  body_->updateInertiaTensor();
  applyFactors();
}

// A factor of 0 stops forces and impulses from changing the velocity along that world axis;
// FreezePositionY alone gives a linear factor of (1, 0, 1).
void Rigidbody::applyFactors() {
  int c = constraints_;
  body_->setLinearFactor(btVector3(c & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                   c & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                   c & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
  body_->setAngularFactor(btVector3(c & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                    c & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                    c & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
  // setMassProps folds the linear factor into the inverse mass; keep them consistent.
  if (!isKinematic_) body_->setMassProps(mass_, bt::vec(inertiaPerKg_ * mass_));
}

void Rigidbody::setMass(float kg) {
  // Bullet takes a mass of 0 to mean an immovable body, so zero and negative values are raised to
  // a tiny positive mass.
  mass_ = std::max(kg, 1e-7f);
  applyMassProperties();
}

void Rigidbody::setDrag(float d) { drag_ = std::max(d, 0.f); }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = std::max(d, 0.f); }
void Rigidbody::setUseGravity(bool g) {
  useGravity_ = g;
  // A body asleep in mid-air would otherwise hang there after gravity is switched on.
  wakeIfSimulated();
}

void Rigidbody::setIsKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  // A kinematic body's velocity is only what its moves implied (a teleport implies any speed);
  // the freed body starts at rest unless a velocity is set after this.
  if (!k && body_) {
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
  }
  // Until that rebuild isKinematic() already gives the new value while the Bullet body still has
  // its old mass and flags.
  if (world_)
    rebuildDirty_ = true;  // the world rebuilds it before the next step or query
  else
    applyMassProperties();
}

void Rigidbody::setMaxAngularVelocity(float w) { maxAngularVelocity_ = std::max(w, 0.f); }

void Rigidbody::setConstraints(int bits) {
  constraints_ = bits;
  applyFactors();
}

// A centre set by the user is returned at once, whereas comPosition_, which places the Bullet
// body, catches up at the rebuild.
Vec3 Rigidbody::centerOfMass() const { return centerOfMassSet_ ? userCenterOfMass_ : comPosition_; }

void Rigidbody::setCenterOfMass(const Vec3& local) {
  centerOfMassSet_ = true;
  userCenterOfMass_ = local;
  rebuildDirty_ = true;
}

void Rigidbody::resetCenterOfMass() {
  centerOfMassSet_ = false;
  rebuildDirty_ = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
  Vec3 p;
  Quat q;
  objectPose(p, q);
  // The offset is turned but not scaled. An object at (0, 1, 0) turned 90° about Y with its centre
  // at (1, 0, 0) gives (0, 1, -1).
  return p + q * centerOfMass();
}

// Moments are stored per kilogram, so a new mass rescales them without rebuilding the compound:
// 0.1 m² at 20 kg is 2 kg·m².
Vec3 Rigidbody::inertiaTensor() const { return inertiaPerKg_ * mass_; }

Vec3 Rigidbody::velocity() const { return bt::vec(body_->getLinearVelocity()); }

void Rigidbody::setVelocity(const Vec3& v) {
  body_->setLinearVelocity(bt::vec(v));
  // Setting zero does not wake the body, so code that zeroes the velocity every step lets it stay
  // asleep.
  if (glm::dot(v, v) > 0) wakeIfSimulated();
}

Vec3 Rigidbody::angularVelocity() const { return bt::vec(body_->getAngularVelocity()); }

void Rigidbody::setAngularVelocity(const Vec3& w) {
  body_->setAngularVelocity(bt::vec(w));
  if (glm::dot(w, w) > 0) wakeIfSimulated();
}

Vec3 Rigidbody::getPointVelocity(const Vec3& worldPoint) const {
  // Despite the Bullet name, the offset is in world axes from the centre of mass. The result is v
  // + ω × rel: ω = (0, 2, 0) at rel = (1, 0, 0) adds (0, 0, -2).
  btVector3 rel = bt::vec(worldPoint) - body_->getCenterOfMassPosition();
  return bt::vec(body_->getVelocityInLocalPoint(rel));
}

void Rigidbody::objectPose(Vec3& p, Quat& q) const {
  // Outside the simulation nobody keeps the Bullet pose current, so the Transform is the one to
  // trust.
  if (!inWorld_) {
    p = transform().position();
    q = transform().rotation();
    return;
  }
  const btTransform& t = body_->getCenterOfMassTransform();
  Quat bodyRot = bt::quat(t.getRotation());
  // Inverts setBodyFromObjectPose, rotation first because the position needs it. With the centre
  // at (0, 0.5, 0), no rotation and the body at (0, 2, 0), the object's origin is (0, 1.5, 0).
  q = glm::normalize(bodyRot * glm::inverse(comRotation_));
  p = bt::vec(t.getOrigin()) - q * comPosition_;
}

void Rigidbody::setBodyFromObjectPose(const Vec3& p, const Quat& q, bool teleport) {
  btTransform t = bt::pose(p + q * comPosition_, glm::normalize(q * comRotation_));
  if (teleport) {
    body_->setCenterOfMassTransform(t);  // also resets the interpolation pose: no swept velocity
  } else {
    body_->setWorldTransform(t);  // a kinematic body derives its velocity from the move
  }
}

Vec3 Rigidbody::position() const {
  Vec3 p;
  Quat q;
  objectPose(p, q);
  return p;
}

Quat Rigidbody::rotation() const {
  Vec3 p;
  Quat q;
  objectPose(p, q);
  return q;
}

void Rigidbody::wakeIfSimulated() {
  if (!inWorld_) return;
  // A kinematic body is moved by code rather than by forces, so Bullet is told not to put it to
  // sleep at all; a dynamic one is woken with its sleep timer reset.
  if (isKinematic_)
    body_->forceActivationState(DISABLE_DEACTIVATION);
  else
    body_->activate(true);
}

void Rigidbody::sleep() {
  if (!inWorld_) {
    // There is no simulation to sleep in yet, so the request is kept until the body is added;
    // wakeUp() before then cancels it.
    sleepWhenAdded_ = true;
    return;
  }
  // Without clearing the velocities the body would resume its old motion on waking.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  sleepWhenAdded_ = false;
  wakeIfSimulated();
}

// A body with a sleep request still pending counts as awake.
bool Rigidbody::isSleeping() const { return inWorld_ && body_->getActivationState() == ISLAND_SLEEPING; }

// The one reading of ForceMode. Force and Impulse are in N (N·m) and N·s (N·m·s); Acceleration and
// VelocityChange ignore mass (and inertia for torques). Continuous modes act over the next step.
void Rigidbody::push(Push kind, const Vec3& amount, ForceMode mode, const Vec3& worldPoint) {
  // Leaving here also keeps pending accelerations from piling up and acting when the body is
  // freed.
  if (isKinematic_) return;
  bool instant = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  bool ignoresMass = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  btVector3 v = bt::vec(amount);
  if (kind == Push::AtPoint) {
    // At a point the mass-free modes scale by the mass: the spin they cause still follows inertia.
    btVector3 rel = bt::vec(worldPoint) - body_->getCenterOfMassPosition();
    // With a mass of 4 kg an acceleration of 3 m/s² becomes 12 N, which gives the centre of mass
    // those 3 m/s² again.
    btVector3 f = ignoresMass ? bt::vec(amount * mass_) : v;
    if (instant)
      body_->applyImpulse(f, rel);
    else
      body_->applyForce(f, rel);
  } else if (!ignoresMass) {
    bool linear = kind == Push::Linear;
    if (instant)
      linear ? body_->applyCentralImpulse(v) : body_->applyTorqueImpulse(v);
    else
      linear ? body_->applyCentralForce(v) : body_->applyTorque(v);
  } else if (!instant) {
    (kind == Push::Linear ? pendingAcceleration_ : pendingAngularAcceleration_) += amount;
  } else if (kind == Push::Linear) {
    // Writing the velocity bypasses Bullet's own masking, so the factor is applied by hand;
    // otherwise a frozen axis would start to move.
    body_->setLinearVelocity(body_->getLinearVelocity() + v * body_->getLinearFactor());
  } else {
    body_->setAngularVelocity(body_->getAngularVelocity() + v * body_->getAngularFactor());
  }
  // Runs for any amount, zero included, unlike setVelocity.
  wakeIfSimulated();
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) { push(Push::Linear, force, mode); }

// Turns by the object's rotation, not by the Bullet body's, which follows the principal axes. The
// direction is fixed at the call and does not turn with the body during the step.
void Rigidbody::addRelativeForce(const Vec3& localForce, ForceMode mode) { addForce(rotation() * localForce, mode); }

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  push(Push::AtPoint, force, mode, worldPoint);
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) { push(Push::Angular, torque, mode); }

void Rigidbody::addRelativeTorque(const Vec3& localTorque, ForceMode mode) { addTorque(rotation() * localTorque, mode); }

void Rigidbody::movePosition(const Vec3& position) {
  // Position and rotation have separate flags, so moving one leaves the other alone. A second call
  // before the step replaces the first.
  hasMovePosition_ = true;
  movePosition_ = position;
  wakeIfSimulated();
}

void Rigidbody::moveRotation(const Quat& rotation) {
  hasMoveRotation_ = true;
  moveRotation_ = glm::normalize(rotation);
  wakeIfSimulated();
}

namespace {

constexpr std::pair<const char*, int> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Adds to `bits` rather than replacing it, so a list of names accumulates. A value that is not a
// string ends in the same error as an unknown name, with `bits` untouched.
bool readConstraintName(const nlohmann::json& v, int& bits, FieldReadContext& ctx) {
  if (v.is_string())
    for (const auto& [name, value] : kConstraintNames)
      if (v.get_ref<const std::string&>() == name) {
        bits |= value;
        return true;
      }
  std::string names;
  for (const auto& [name, value] : kConstraintNames) names += (names.empty() ? "" : ", ") + std::string(name);
  return ctx.fail("expected one of " + names + ", got " + v.dump());
}

// The bits as a number, a name ("FreezeRotation") or a list of names.
bool readConstraints(Rigidbody& rb, const nlohmann::json& v, FieldReadContext& ctx) {
  // Collected locally and applied at the end, so a bad entry late in a list leaves the body as it
  // was. An empty list unfreezes everything.
  int bits = 0;
  if (v.is_number()) {
    if (!FieldCodec<int>::read(v, bits, ctx)) return false;
    // Rejects bits outside the mask: 128 & ~126 is 128, and 1 fails too, since bit 0 is not part
    // of 126.
    if (bits & ~RigidbodyConstraints::FreezeAll) return ctx.fail("constraint bits " + v.dump() + " outside FreezeAll (126)");
  } else if (v.is_array()) {
    for (const nlohmann::json& name : v)
      if (!readConstraintName(name, bits, ctx)) return false;
  } else if (!readConstraintName(v, bits, ctx)) {
    return false;
  }
  rb.setConstraints(bits);
  return true;
}

}  // namespace

void Rigidbody::describe(Fields& f) {
  Component::describe(f);
  f.observe("velocity", &Rigidbody::velocity, "m/s");
  f.observe("angularVelocity", &Rigidbody::angularVelocity, "rad/s");
  f.property("mass", &Rigidbody::mass, &Rigidbody::setMass, "kg");
  f.property("drag", &Rigidbody::drag, &Rigidbody::setDrag, "1/s");
  f.property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::setAngularDrag, "1/s");
  f.property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::setIsKinematic);
  f.property("useGravity", &Rigidbody::useGravity, &Rigidbody::setUseGravity);
  // RigidbodyConstraints bits; data may name them: "FreezeRotation", ["FreezePositionX", "FreezeRotationY"].
  f.computed<Rigidbody>("constraints", [](const Rigidbody& rb) { return rb.constraints(); }, readConstraints);
  f.property("maxAngularVelocity", &Rigidbody::maxAngularVelocity, &Rigidbody::setMaxAngularVelocity, "rad/s");
  // Object-local, set by data; null: computed from the colliders (worldCenterOfMass shows the result).
  f.computed<Rigidbody>(
      "centerOfMass",
      [](const Rigidbody& rb) {
        // Null stands for the automatic centre, and reading null resets to it, so written data
        // restores the same mode instead of freezing the computed value.
        return rb.centerOfMassSet_ ? FieldCodec<Vec3>::write(rb.userCenterOfMass_) : nlohmann::json(nullptr);
      },
      [](Rigidbody& rb, const nlohmann::json& v, FieldReadContext& ctx) {
        if (v.is_null()) {
          rb.resetCenterOfMass();
          return true;
        }
        Vec3 local(0.f);
        if (!FieldCodec<Vec3>::read(v, local, ctx)) return false;
        rb.setCenterOfMass(local);
        return true;
      },
      "m");
  f.observe("worldCenterOfMass", &Rigidbody::worldCenterOfMass, "m");
  f.observe("inertiaTensor", &Rigidbody::inertiaTensor, "kg·m²");
  f.observe("isSleeping", &Rigidbody::isSleeping);
}

}  // namespace engine
