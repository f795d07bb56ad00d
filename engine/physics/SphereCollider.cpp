/*
 * Implements the sphere collider: setters keep the radius positive and report the change, and the
 * Bullet shape, closest point and volume take their size from scaledRadius.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/physics/BulletConvert.h"

namespace engine {

void SphereCollider::setCenter(const Vec3& c) {
  center_ = c;
  shapeChanged();
}

void SphereCollider::setRadius(float r) {
  // The sign is dropped and zero raised: -2 becomes 2, 0 becomes 0.0001.
  radius_ = std::max(std::fabs(r), 1e-4f);
  shapeChanged();
}

float SphereCollider::scaledRadius(const Vec3& scale) const {
  return radius_ * std::max({scale.x, scale.y, scale.z});
}

std::unique_ptr<btCollisionShape> SphereCollider::buildShape(const Vec3& scale) const {
  return std::make_unique<btSphereShape>(std::max(scaledRadius(scale), 1e-4f));
}

Vec3 SphereCollider::closestPointInShape(const Vec3& p, const Vec3& scale) const {
  float r = scaledRadius(scale);
  float d = glm::length(p);
  // An outside point is pulled along its ray from the centre: distance 4 with radius 1 scales it
  // by 0.25.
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

}  // namespace engine
