#pragma once
// 2D affine maps and rectangle helpers used by the UI. UI space is y-up (canvas units or pixels); the
// screen is y-down with the origin at the top left.
#include <array>
#include <cmath>

#include "engine/core/Math.h"

namespace engine {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float determinant() const { return a * d - b * c; }
  // Identity when singular (a zero scale collapses the element; nothing can hit it anyway).
  Affine2 inverse() const {
    float det = determinant();
    if (std::fabs(det) < 1e-12f) return {};
    float id = 1.f / det;
    Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
  }
  static Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  bool operator==(const Affine2&) const = default;
};

namespace uirect {
inline float xMax(const Rect& r) { return r.x + r.width; }
inline float yMax(const Rect& r) { return r.y + r.height; }
inline Vec2 min(const Rect& r) { return {r.x, r.y}; }
inline Vec2 size(const Rect& r) { return {r.width, r.height}; }
inline Rect fromMinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
inline bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
inline Rect intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(xMax(a), xMax(b)), y1 = std::min(yMax(a), yMax(b));
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
inline Rect unite(const Rect& a, const Rect& b) {
  return fromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(xMax(a), xMax(b)), std::max(yMax(a), yMax(b))});
}
// Corners in the order bottom-left, top-left, top-right, bottom-right (y-up space).
inline std::array<Vec2, 4> corners(const Rect& r) {
  return {Vec2{r.x, r.y}, Vec2{r.x, yMax(r)}, Vec2{xMax(r), yMax(r)}, Vec2{xMax(r), r.y}};
}
inline Rect boundsOf(const std::array<Vec2, 4>& p) {
  Vec2 mn = p[0], mx = p[0];
  for (const Vec2& q : p) {
    mn = glm::min(mn, q);
    mx = glm::max(mx, q);
  }
  return fromMinMax(mn, mx);
}
// The "no clipping" rectangle.
inline constexpr Rect kUnbounded{-1e9f, -1e9f, 2e9f, 2e9f};
}  // namespace uirect

}  // namespace engine
