#pragma once
// Axis-aligned bounding box (centre and half extents, m).
#include <algorithm>
#include <limits>

#include "engine/core/Math.h"

namespace engine {

struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  // half size, m

  static Bounds fromMinMax(const Vec3& mn, const Vec3& mx) { return {(mn + mx) * 0.5f, (mx - mn) * 0.5f}; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.f; }
  float radius() const { return glm::length(extents); }  // of the enclosing sphere

  void encapsulate(const Vec3& p) {
    Vec3 mn = glm::min(min(), p), mx = glm::max(max(), p);
    *this = fromMinMax(mn, mx);
  }
  void encapsulate(const Bounds& b) {
    Vec3 mn = glm::min(min(), b.min()), mx = glm::max(max(), b.max());
    *this = fromMinMax(mn, mx);
  }
  bool contains(const Vec3& p) const {
    Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  // The box enclosing this one after an affine transform.
  Bounds transformed(const Mat4& m) const {
    Vec3 c = Vec3(m * Vec4(center, 1.f));
    Mat3 a = glm::transpose(Mat3(m));  // rows of the linear part
    Vec3 e{glm::dot(glm::abs(a[0]), extents), glm::dot(glm::abs(a[1]), extents), glm::dot(glm::abs(a[2]), extents)};
    return {c, e};
  }
};

}  // namespace engine
