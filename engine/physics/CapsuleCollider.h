#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis: a cylinder of `height` − 2 `radius` with hemispherical caps.
class CapsuleCollider final : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
 public:
  enum Direction { X = 0, Y = 1, Z = 2 };

  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& c);
  float radius() const { return radius_; }
  void setRadius(float r);
  float height() const { return height_; }
  void setHeight(float h);
  int direction() const { return direction_; }
  void setDirection(int axis);
  static void describe(Fields& f);

 protected:
  std::unique_ptr<btCollisionShape> buildShape(const Vec3& scale) const override;
  Vec3 shapeCenter() const override { return center_; }
  Vec3 closestPointInShape(const Vec3& p, const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  void scaledDims(const Vec3& scale, float& radius, float& halfSegment) const;
  Vec3 center_{0.f};     // object-local, m
  float radius_ = 0.5f;  // m
  float height_ = 2.f;   // m, end to end including the caps
  int direction_ = Y;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CapsuleCollider::Direction, {engine::CapsuleCollider::X, "X"}, {engine::CapsuleCollider::Y, "Y"},
                  {engine::CapsuleCollider::Z, "Z"})
