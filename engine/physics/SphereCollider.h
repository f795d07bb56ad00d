#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A sphere; under non-uniform scale its radius follows the largest axis.
class SphereCollider final : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  float radius() const { return radius_; }
  void setRadius(float r);
  static void describe(Fields& f);

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) const override;
  Vec3 shapeCenter() const override { return center_; }
  Vec3 closestPointInShape(const Vec3& p, const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  float scaledRadius(const Vec3& scale) const;
  Vec3 center_{0.f};    // object-local, m
  float radius_ = 0.5f;  // m
};

}  // namespace engine
