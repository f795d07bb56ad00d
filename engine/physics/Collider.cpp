/*
 * Holds what the collider shapes share: finding the body a collider belongs to, placing its shape
 * in the world and caching a Bullet shape for the current scale. Setters mark state as out of
 * date, and ensureShape() rebuilds when shapeDirty_ is set or the world scale differs.
 * closestPoint() moves the point into the shape's frame, asks the derived class and moves the
 * answer back.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Transform* RaycastHit::transform() const {
  if (rigidbody) return &rigidbody->transform();
  return collider ? &collider->transform() : nullptr;
}

Transform* Collision::transform() const {
  if (rigidbody) return &rigidbody->transform();
  return collider ? &collider->transform() : nullptr;
}

Collider::Collider()
    : PhysicsComponent(Kind::Collider), serial_(++engine().service<PhysicsRegistry>().colliderSerial) {}

// The derived part is already destroyed here, so nothing reached from leaveWorld() may call
// buildShape() or the other pure virtuals.
Collider::~Collider() { leaveWorld(); }

void Collider::setIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  structureDirty_ = true;
}

void Collider::shapeChanged() {
  shapeDirty_ = true;
  if (world_) structureDirty_ = true;
}

Rigidbody* Collider::attachedRigidbody() const {
  // The search starts at the collider's own object; a disabled body is passed over and the search
  // goes on to the parents.
  for (const GameObject* g = &gameObject(); g; g = g->parent())
    if (Rigidbody* rb = g->getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Vec3 Collider::worldScale() const { return glm::abs(transform().lossyScale()); }

void Collider::shapePose(Vec3& position, Quat& rotation) const {
  const Transform& t = transform();
  rotation = t.rotation();
  // The scale keeps its sign here, unlike in worldScale(): a centre at x = 1 under scale -2 lands
  // at -2, so mirrored objects mirror the offset.
  position = t.position() + rotation * (shapeCenter() * t.lossyScale());
}

btCollisionShape* Collider::ensureShape() {
  Vec3 scale = worldScale();
  if (!shape_ || shapeDirty_ || glm::any(glm::notEqual(scale, shapeScale_))) {
    // The assignment destroys the old shape, so pointers from earlier calls must not be used after
    // a rebuild.
    shape_ = buildShape(scale);
    shape_->setUserPointer(this);
    shapeScale_ = scale;
    shapeDirty_ = false;
  }
  return shape_.get();
}

Vec3 Collider::closestPoint(const Vec3& worldPoint) const {
  Vec3 p;
  Quat q;
  shapePose(p, q);
  // Only the rotation and position are undone. The scale is already part of the shape's
  // dimensions, so local distances stay in metres.
  Vec3 local = glm::inverse(q) * (worldPoint - p);
  return p + q * closestPointInShape(local, worldScale());
}

Bounds Collider::bounds() const {
  Vec3 p;
  Quat q;
  shapePose(p, q);
  Vec3 scale = worldScale();
  std::unique_ptr<btCollisionShape> temp;
  const btCollisionShape* shape = shape_.get();
  if (!shape || shapeDirty_ || glm::any(glm::notEqual(scale, shapeScale_))) {
    // A const method can't refresh the cache, so an outdated shape is replaced by a temporary one
    // that lives until the box has been read.
    temp = buildShape(scale);
    shape = temp.get();
  }
  btVector3 mn, mx;
  shape->getAabb(bt::pose(p, q), mn, mx);
  return Bounds::fromMinMax(bt::vec(mn), bt::vec(mx));
}

void Collider::describe(Fields& f) {
  Component::describe(f);
  f.property("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger);
  f.property("friction", &Collider::friction, &Collider::setFriction);      // Coulomb coefficient
  f.property("bounciness", &Collider::bounciness, &Collider::setBounciness);  // restitution, 0..1
  f.observe<Collider>("attachedRigidbody", [](const Collider& c) {
    Rigidbody* rb = c.attachedRigidbody();
    return rb ? nlohmann::json(rb->gameObject().path()) : nlohmann::json(nullptr);
  });
}

}  // namespace engine
