// Box, sphere and capsule colliders.
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {
nlohmann::json jvec(const Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }
constexpr float kMaxMargin = 0.04f;  // m, Bullet's default collision margin
}  // namespace

// Box.

void BoxCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void BoxCollider::setSize(const Vec3& s) {
  // A mirrored or flat size still gives a solid box: (-2, 0, 1) becomes (2, 0.0001, 1).
  size_ = glm::max(glm::abs(s), Vec3(1e-4f));
  shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(const Vec3& scale) const {
  // Bullet takes half extents. The floor is repeated here because a small scale can shrink a valid
  // size below it.
  Vec3 half = glm::max(size_ * scale * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(bt::vec(half));
  float smallest = std::min({half.x, half.y, half.z});
  // Half extents of (1, 1, 0.02) get a margin of 0.01 rather than 0.04, which would be thicker
  // than the box itself.
  box->setMargin(std::min(kMaxMargin, smallest * 0.5f));  // the margin lies inside a box
  return box;
}

Vec3 BoxCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  Vec3 half = size_ * scale * 0.5f;
  // `p` is relative to the box's centre; a point inside comes back unchanged. The bounds are in
  // order only for scales that are not negative.
  return glm::clamp(p, -half, half);
}

float BoxCollider::volume(const Vec3& scale) const {
  Vec3 s = size_ * scale;
  return s.x * s.y * s.z;
}

void BoxCollider::describe(Fields& f) {
  Collider::describe(f);
  f.property("center", &BoxCollider::center, &BoxCollider::setCenter, "m");
  f.property("size", &BoxCollider::size, &BoxCollider::setSize, "m");
}

// Sphere.

void SphereCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void SphereCollider::setRadius(float r) {
  radius_ = std::max(std::fabs(r), 1e-4f);
  shapeChanged();
}

float SphereCollider::scaledRadius(const Vec3& scale) const {
  // Bullet's sphere cannot become an ellipsoid, so a radius of 0.5 under scale (1, 3, 2) gives
  // 1.5.
  return radius_ * std::max({scale.x, scale.y, scale.z});
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(const Vec3& scale) const {
  return std::make_unique<btSphereShape>(std::max(scaledRadius(scale), 1e-4f));
}

Vec3 SphereCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  float r = scaledRadius(scale);
  float d = glm::length(p);
  // The comparison also covers the centre itself, where d is 0 and the division would fail.
  return d <= r ? p : p * (r / d);
}

float SphereCollider::volume(const Vec3& scale) const {
  float r = scaledRadius(scale);
  return 4.f / 3.f * Mathf::PI * r * r * r;
}

void SphereCollider::describe(Fields& f) {
  Collider::describe(f);
  f.property("center", &SphereCollider::center, &SphereCollider::setCenter, "m");
  f.property("radius", &SphereCollider::radius, &SphereCollider::setRadius, "m");
}

// Capsule.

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
  // The value indexes vector components later, so it is forced into 0..2: 5 becomes 2 and -1
  // becomes 0.
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

void CapsuleCollider::scaledDims(const Vec3& scale, float& radius, float& halfSegment) const {
  // `a` is the capsule's axis, `b` and `c` the two across it; direction 1 gives 1, 2, 0.
  int a = direction_, b = (a + 1) % 3, c = (a + 2) % 3;
  radius = radius_ * std::max(scale[b], scale[c]);
  // Height counts the caps, so the radius comes off each half: height 2 and radius 0.5 leave a
  // half segment of 0.5. A height below twice the radius leaves 0, and the capsule is a sphere.
  halfSegment = std::max(0.f, height_ * scale[a] * 0.5f - radius);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  // The floor comes after the segment was worked out and affects only the Bullet shape, not the
  // volume or closest point.
  r = std::max(r, 1e-4f);
  // Bullet's capsule height is the distance between the cap centres, hence 2 * hs and not the full
  // height.
  switch (direction_) {
    case X: return std::make_unique<btCapsuleShapeX>(r, 2.f * hs);
    case Z: return std::make_unique<btCapsuleShapeZ>(r, 2.f * hs);
    default: return std::make_unique<btCapsuleShape>(r, 2.f * hs);
  }
}

Vec3 CapsuleCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  // Finds the nearest point on the inner segment, then steps out from it by the radius. Points
  // within the radius, those on the segment included, return before the division.
  Vec3 q(0.f);
  q[direction_] = std::clamp(p[direction_], -hs, hs);
  Vec3 d = p - q;
  float len = glm::length(d);
  return len <= r ? p : q + d * (r / len);
}

float CapsuleCollider::volume(const Vec3& scale) const {
  float r, hs;
  scaledDims(scale, r, hs);
  // A cylinder plus the two caps as one sphere: r = 0.5 and hs = 0.5 give about 0.785 + 0.524 =
  // 1.309 m³.
  return Mathf::PI * r * r * (2.f * hs) + 4.f / 3.f * Mathf::PI * r * r * r;
}

void CapsuleCollider::describe(Fields& f) {
  Collider::describe(f);
  f.property("center", &CapsuleCollider::center, &CapsuleCollider::setCenter, "m");
  f.property("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius, "m");
  // The setters do not check height against radius, so data may give them in any order.
  f.property("height", &CapsuleCollider::height, &CapsuleCollider::setHeight, "m");
  f.property("direction", &CapsuleCollider::direction, &CapsuleCollider::setDirection);
}

}  // namespace engine
