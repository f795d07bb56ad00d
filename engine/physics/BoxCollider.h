/*
 * Declares a box collider that takes its pose and rebuild logic from the base class and supplies
 * the dimensions, Bullet shape, nearest point and volume itself.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// An oriented box.
class BoxCollider final : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& s);
  static void describe(Fields& f);

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) const override;
  Vec3 shapeCenter() const override { return center_; }
  Vec3 closestPointInShape(const Vec3& p, const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  Vec3 center_{0.f};  // object-local, m
  // setSize() drops signs and raises smaller edges to 1e-4.
  Vec3 size_{1.f};    // full edge lengths, m
};

}  // namespace engine
