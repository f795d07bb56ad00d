#pragma once
// Field codecs of the physics settings structs. In data each is an object of its numbers:
//   "suspensionSpring": {"spring": 35000, "damper": 4500, "targetPosition": 0.5}
//   "forwardFriction": {"extremumSlip": 0.4, "extremumValue": 1, "asymptoteSlip": 0.8, "asymptoteValue": 0.5, "stiffness": 1}
//   "linearLimit": {"limit": 0.2}
// Members left out keep their current value; an unknown member is an error.
#include <string>
#include <utility>

#include "engine/core/Fields.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

// The float members of a plain settings struct, by name.
template <typename S>
struct FloatMembers;

template <>
struct FloatMembers<JointSpring> {
  static constexpr std::pair<const char*, float JointSpring::*> list[] = {
      {"spring", &JointSpring::spring}, {"damper", &JointSpring::damper}, {"targetPosition", &JointSpring::targetPosition}};
};
template <>
struct FloatMembers<WheelFrictionCurve> {
  static constexpr std::pair<const char*, float WheelFrictionCurve::*> list[] = {
      {"extremumSlip", &WheelFrictionCurve::extremumSlip},     {"extremumValue", &WheelFrictionCurve::extremumValue},
      {"asymptoteSlip", &WheelFrictionCurve::asymptoteSlip},   {"asymptoteValue", &WheelFrictionCurve::asymptoteValue},
      {"stiffness", &WheelFrictionCurve::stiffness}};
};
template <>
struct FloatMembers<SoftJointLimit> {
  static constexpr std::pair<const char*, float SoftJointLimit::*> list[] = {{"limit", &SoftJointLimit::limit}};
};

template <typename S>
struct FieldCodec<S, std::void_t<decltype(FloatMembers<S>::list)>> {
  static nlohmann::json write(const S& s) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, member] : FloatMembers<S>::list) out[name] = detail::writeFloat(s.*member);
    return out;
  }
  // All or nothing: `out` changes only when every member given is valid.
  static bool read(const nlohmann::json& v, S& out, FieldReadContext& ctx) {
    if (!v.is_object()) return ctx.fail("expected an object, got " + detail::jsonKind(v));
    S value = out;
    for (const auto& [key, item] : v.items()) {
      float S::*target = nullptr;
      std::string names;
      for (const auto& [name, member] : FloatMembers<S>::list) {
        if (key == name) target = member;
        names += (names.empty() ? "" : ", ") + std::string(name);
      }
      if (!target) return ctx.fail("unknown member '" + key + "' (expected " + names + ")");
      double d;
      if (!detail::readNumber(item, d, ctx)) return ctx.fail(key + ": " + ctx.error);
      value.*target = static_cast<float>(d);
    }
    out = value;
    return true;
  }
};

}  // namespace engine
