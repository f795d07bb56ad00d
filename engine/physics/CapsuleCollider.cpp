/*
 * Builds capsules around one of the three local axes and answers nearest-point and volume queries
 * for them. All three tasks go through scaledDims(), which reduces radius, height and scale to a
 * scaled radius and the half length of the straight middle part, so shape and queries agree.
 * Setters store the value, brought into range where needed, and mark the shape out of date.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/BulletConvert.h"

namespace engine {

void CapsuleCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
  radius_ = std::max(std::fabs(r), 1e-4f);
  shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
  height_ = std::max(std::fabs(h), 0.f);
  shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

void CapsuleCollider::scaledDims(const Vec3& scale, float& radius, float& halfSegment) const {
  int a = direction_, b = (a + 1) % 3, c = (a + 2) % 3;
  // A capsule stays round, so the larger of the two cross scales wins. With direction Y, radius
  // 0.5, height 2 and scale (1, 2, 3), radius becomes 1.5 and halfSegment 2 - 1.5 = 0.5.
  radius = radius_ * std::max(scale[b], scale[c]);
  // A scaled height below two radii leaves no straight part: the capsule becomes a sphere of that
  // radius.
  halfSegment = std::max(0.f, height_ * scale[a] * 0.5f - radius);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  r = std::max(r, 1e-4f);
  switch (direction_) {
    // Bullet's height is the distance between the cap centres, without the caps.
    case X: return std::make_unique<btCapsuleShapeX>(r, 2.f * hs);
    case Z: return std::make_unique<btCapsuleShapeZ>(r, 2.f * hs);
    default: return std::make_unique<btCapsuleShape>(r, 2.f * hs);
  }
}

Vec3 CapsuleCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  Vec3 q(0.f);
  q[direction_] = std::clamp(p[direction_], -hs, hs);
  Vec3 d = p - q;
  float len = glm::length(d);
  // Past the test len is above r, which is not negative, so the division does not meet zero.
  return len <= r ? p : q + d * (r / len);
}

float CapsuleCollider::volume(const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  return Mathf::PI * r * r * (2.f * hs) + 4.f / 3.f * Mathf::PI * r * r * r;
}

void CapsuleCollider::describe(Fields& f) {
  Collider::describe(f);
  f.property("center", &CapsuleCollider::center, &CapsuleCollider::setCenter, "m");
  f.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius, "m");
  f.property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight, "m");
  // The axis: 0, 1, 2 or "X", "Y", "Z" in data; `get` answers the number.
  f.computed<CapsuleCollider>(
      "direction", [](const CapsuleCollider& c) { return c.direction(); },
      [](CapsuleCollider& c, const nlohmann::json& v, FieldReadContext& ctx) {
        Direction axis = Y;
        if (!FieldCodec<Direction>::read(v, axis, ctx)) return false;
        c.setDirection(axis);
        return true;
      });
}

}  // namespace engine
