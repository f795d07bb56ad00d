#pragma once
// Colliders: the shapes that collide, trigger and answer queries. A collider belongs to the nearest
// Rigidbody up its hierarchy; the solid colliders of one body form a compound. A collider without a
// body is static and follows its transform when that moves. Triggers report overlaps only.
#include <cstdint>
#include <memory>

#include "engine/physics/PhysicsComponent.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/core/Bounds.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// What a Bullet collision object stands for (its user pointer).
struct PhysicsLink {
  enum class Kind { Static, Body, Trigger };
  Kind kind = Kind::Static;  // Static: a collider without body; Body: a body's compound; Trigger: a trigger on a body
  Collider* collider = nullptr;  // Static and Trigger
  Rigidbody* body = nullptr;     // Body and Trigger
};

class Collider : public PhysicsComponent {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);
  const PhysicMaterial& material() const { return material_; }
  void setMaterial(const PhysicMaterial& m) { material_ = m; }
  float friction() const { return material_.friction; }
  void setFriction(float f) { material_.friction = f; }
  float bounciness() const { return material_.bounciness; }
  void setBounciness(float b) { material_.bounciness = b; }

  // The nearest active Rigidbody on this object or its ancestors.
  Rigidbody* attachedRigidbody() const;
  // The point of the collider nearest to `worldPoint`; the point itself when it lies inside.
  Vec3 closestPoint(const Vec3& worldPoint) const;
  // World-space box around the collider.
  Bounds bounds() const;

  static void describe(Fields& f);

 protected:
  Collider();

  // The Bullet shape at this world scale (|lossyScale|), in shape space (centre offset excluded).
  virtual std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) const = 0;
  // Offset of the shape's origin from the object's origin, object-local and unscaled, m.
  virtual Vec3 shapeCenter() const { return Vec3(0.f); }
  // Closest point of the solid shape to `p`, both in shape space at this scale.
  virtual Vec3 closestPointInShape(const Vec3& p, const Vec3& scale) const = 0;
  // m³ at this scale; a body's mass is spread over its colliders by volume.
  virtual float volume(const Vec3& scale) const = 0;
  // Centre of the volume in shape space at this scale.
  virtual Vec3 centroidInShape(const Vec3& /*scale*/) const { return Vec3(0.f); }
  // Setters of dimensions call this; the world rebuilds the shape before the next step or query.
  void shapeChanged();
  Vec3 worldScale() const;  // |lossyScale|, what the shape is built for

 private:
  friend class PhysicsWorld;

  // World pose of the shape's origin.
  void shapePose(Vec3& position, Quat& rotation) const;
  btCollisionShape* ensureShape();  // builds when missing or out of date

  bool isTrigger_ = false;
  PhysicMaterial material_;

  // Run-time state owned by the physics world.
  std::unique_ptr<btCollisionShape> shape_;
  Vec3 shapeScale_{1.f};  // scale the shape was built for
  bool shapeDirty_ = true;
  std::unique_ptr<btCollisionObject> object_;  // own object when static or a trigger on a body
  PhysicsLink link_;
  bool objectInWorld_ = false;
  Rigidbody* owner_ = nullptr;   // body holding it (compound child or attached trigger)
  bool ownerAsTrigger_ = false;  // how the owner holds it
  int childIndex_ = -1;          // index in the owner's compound
  Vec3 localPosition_{0.f};      // shape origin relative to the owner's object frame, m
  Quat localRotation_{1, 0, 0, 0};
  std::uint64_t seenVersion_ = 0;
  bool structureDirty_ = true;
  std::uint32_t serial_ = 0;  // creation order; orders contact events deterministically
};

}  // namespace engine
