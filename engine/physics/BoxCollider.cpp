/*
 * Describes a box by half extents around its own origin, for Bullet and for nearest-point and
 * volume queries. Setters mark the shape out of date through shapeChanged() instead of building
 * it. The centre enters through shapeCenter(), so the geometry here leaves it out.
 */
#include "engine/physics/BoxCollider.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/BulletConvert.h"

namespace engine {

namespace {
constexpr float kMaxMargin = 0.04f;  // m, Bullet's default collision margin
}  // namespace

void BoxCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void BoxCollider::setSize(const Vec3& s) {
  // A size of (-2, 0, 1) is stored as (2, 0.0001, 1), so no edge is negative or zero.
  size_ = glm::max(glm::abs(s), Vec3(1e-4f));
  shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::buildShape(const Vec3& scale) const {
  Vec3 half = glm::max(size_ * scale * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(bt::vec(half));
  float smallest = std::min({half.x, half.y, half.z});
  // A 1 m cube keeps 0.04; an edge of 0.02 m has a half extent of 0.01 and gets a margin of 0.005.
  box->setMargin(std::min(kMaxMargin, smallest * 0.5f));  // the margin lies inside a box
  return box;
}

Vec3 BoxCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  Vec3 half = size_ * scale * 0.5f;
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

}  // namespace engine
