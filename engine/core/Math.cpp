/*
 * Implements the vector, angle and rotation helpers on top of glm. Public angles are in degrees
 * and are converted to radians at the glm calls. Degenerate input such as a zero-length axis or
 * direction is caught before dividing and gets a defined result, usually identity, zero or the
 * input itself. The functions keep no state; smoothDamp carries its velocity in a variable the
 * caller must preserve between calls.
 */
#include "engine/core/Math.h"

namespace engine {

float Mathf::smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees limits its speed. The target is then moved to match,
  // which is why the real one was saved in originalTo.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the step reached or passed the real target, from either side. Landing exactly on it
  // and zeroing the velocity prevents oscillation.
  if ((originalTo - current > 0.f) == (output > originalTo)) {
    output = originalTo;
    velocity = deltaTime > 0.f ? (output - originalTo) / deltaTime : 0.f;
  }
  return output;
}

Quat quatFromEuler(const Vec3& e) {
  Quat qx = glm::angleAxis(e.x * Mathf::Deg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(e.y * Mathf::Deg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(e.z * Mathf::Deg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.f);
  // fmod keeps the sign of its input, so -90 becomes 270 here. Results within 1e-4 of a full turn
  // are then folded to 0, so noise around zero does not read as 359.9999.
  if (r < 0.f) r += 360.f;
  if (r >= 360.f - 1e-4f) r = 0.f;
  return r;
}

Vec3 eulerFromQuat(const Quat& qIn) {
  Mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // R = Ry * Rx * Rz; glm is column-major: r(row, col) = m[col][row].
  float r12 = m[2][1];
  // Rounding can push the element slightly past 1, where asin would return NaN.
  float sx = std::clamp(-r12, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    // Near x = 90 only yaw minus roll can be recovered, so (90, 30, 10) reads back as (90, 20, 0):
    // the same rotation with other angles.
    z = 0.f;
  }
  return {wrap360(x * Mathf::Rad2Deg), wrap360(y * Mathf::Rad2Deg), wrap360(z * Mathf::Rad2Deg)};
}

Quat angleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-9f) return Quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * Mathf::Deg2Rad, axis / len);
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  float len = glm::length(forwardIn);
  if (len < 1e-9f) return Quat(1, 0, 0, 0);
  Vec3 f = forwardIn / len;
  Vec3 r = glm::cross(upIn, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: pick any perpendicular right axis.
    r = glm::cross(std::fabs(f.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
  }
  // The right axis must be normalized because `upIn` need not be perpendicular to f or of unit
  // length. The cross product of f and r is then already a unit vector.
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  Mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float angleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the absolute dot product measures the shorter way round.
  // Differences below about 0.16 degrees come out as 0.
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * Mathf::Rad2Deg;
}

float angleBetween(const Vec3& a, const Vec3& b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.f;
  return std::acos(std::clamp(glm::dot(a, b) / denom, -1.f, 1.f)) * Mathf::Rad2Deg;
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
  float a = angleBetween(from, to);
  // Positive when the turn follows the right-hand rule about `axis`: from +z to +x around +y is
  // +90.
  return glm::dot(axis, glm::cross(from, to)) < 0.f ? -a : a;
}

Vec3 moveTowards(const Vec3& cur, const Vec3& target, float maxDelta) {
  Vec3 d = target - cur;
  float len = glm::length(d);
  // Covers arrival without overshoot and also keeps the division below away from zero.
  if (len <= maxDelta || len < 1e-9f) return target;
  return cur + d / len * maxDelta;
}

Vec3 smoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
  Vec3 out;
  for (int i = 0; i < 3; ++i)
    out[i] = Mathf::smoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
  return out;
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& n) {
  // Dividing by the squared length lets callers pass a normal that is not of unit length.
  float nn = glm::dot(n, n);
  return nn < 1e-15f ? v : v - n * (glm::dot(v, n) / nn);
}

Vec3 clampMagnitude(const Vec3& v, float maxLength) {
  float len = glm::length(v);
  return len > maxLength && len > 0.f ? v * (maxLength / len) : v;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Mathf::clamp01(t); }

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Mathf::clamp01(t)); }

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = angleBetween(from, to);
  // Avoids dividing by zero and snaps to the target. Otherwise the step is a fraction of the arc:
  // 90 degrees apart with a limit of 30 gives t = 1/3.
  if (angle < 1e-5f) return to;
  return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}

}  // namespace engine
