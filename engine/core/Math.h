#pragma once
// Math types and the helpers game code expects from an engine: y up, metres, degrees in the API,
// quaternions inside, Euler angles applied in Z, X, Y order and read back in [0, 360).
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// Linear RGBA colour, components in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  Vec4 toVec4() const { return {r, g, b, a}; }
  static Color fromVec4(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
  static Color hex(unsigned rgb, float a = 1.f) {
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
  }
  bool operator==(const Color&) const = default;
  static Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
};

namespace Colors {
inline constexpr Color white{1, 1, 1, 1};
inline constexpr Color black{0, 0, 0, 1};
inline constexpr Color clear{0, 0, 0, 0};
inline constexpr Color red{1, 0, 0, 1};
inline constexpr Color green{0, 1, 0, 1};
inline constexpr Color blue{0, 0, 1, 1};
inline constexpr Color yellow{1, 0.92f, 0.016f, 1};
}  // namespace Colors

namespace Vectors {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
}  // namespace Vectors

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 57.29578f;
inline constexpr float Epsilon = 1.17549435e-38f;

inline float clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.f; }
inline float sign(float v) { return v >= 0.f ? 1.f : -1.f; }
inline float moveTowards(float cur, float target, float maxDelta) {
  return std::fabs(target - cur) <= maxDelta ? target : cur + sign(target - cur) * maxDelta;
}
// t wrapped into [0, length).
inline float repeat(float t, float length) { return clamp(t - std::floor(t / length) * length, 0.f, length); }
inline float pingPong(float t, float length) {
  t = repeat(t, length * 2.f);
  return length - std::fabs(t - length);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float deltaAngle(float current, float target) {
  float d = repeat(target - current, 360.f);
  return d > 180.f ? d - 360.f : d;
}
inline bool approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.f);
}
// Critically damped spring towards target (Game Programming Gems 4, 1.10).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
}  // namespace Mathf

// Rotation from Euler angles in degrees, applied Z first, then X, then Y.
Quat quatFromEuler(const Vec3& eulerDegrees);
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
Quat angleAxis(float degrees, const Vec3& axis);
// Rotation whose forward (+z) looks along `forward` with `up` as close to up as possible.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vectors::up);
float angleBetween(const Quat& a, const Quat& b);  // degrees
float angleBetween(const Vec3& a, const Vec3& b);  // degrees, unsigned
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 moveTowards(const Vec3& cur, const Vec3& target, float maxDelta);
Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = INFINITY);
Vec3 projectOnPlane(const Vec3& v, const Vec3& normal);
Vec3 clampMagnitude(const Vec3& v, float maxLength);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);  // t clamped to [0, 1]
Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped to [0, 1]
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);

}  // namespace engine

namespace engine {
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};
// Axis-aligned rectangle in pixels or UI units; y grows downwards for screen rectangles.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};
}  // namespace engine
