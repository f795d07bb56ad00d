#pragma once
// Reads the members of one JSON object for a field codec: each optional key through its FieldCodec,
// errors naming the key, and finish() refuses keys nobody read (a typo is an error, not a default).
#include <cmath>
#include <set>
#include <string>

#include "engine/core/Fields.h"

namespace engine {

class ObjectReader {
 public:
  // Segment and element counts are capped so that bad data cannot allocate without bound.
  static constexpr int kMaxSegments = 512;

  ObjectReader(const nlohmann::json& object, FieldReadContext& ctx) : object_(object), ctx_(ctx) {}

  template <typename T>
  bool optional(const char* key, T& out) {
    used_.insert(key);
    auto it = object_.find(key);
    if (it == object_.end()) return true;
    if (!FieldCodec<T>::read(*it, out, ctx_)) return ctx_.fail(std::string(key) + ": " + ctx_.error);
    return true;
  }
  bool positive(const char* key, float& out) {
    if (!optional(key, out)) return false;
    if (!(out > 0.f) || !std::isfinite(out)) return ctx_.fail(std::string(key) + ": must be a positive number");
    return true;
  }
  bool positive(const char* key, Vec3& out) {
    if (!optional(key, out)) return false;
    for (int i = 0; i < 3; ++i)
      if (!(out[i] > 0.f) || !std::isfinite(out[i])) return ctx_.fail(std::string(key) + ": every size must be positive");
    return true;
  }
  bool count(const char* key, int& out, int low, int high = kMaxSegments) {
    if (!optional(key, out)) return false;
    if (out < low || out > high)
      return ctx_.fail(std::string(key) + ": must be in [" + std::to_string(low) + ", " + std::to_string(high) + "]");
    return true;
  }
  void skip(const char* key) { used_.insert(key); }
  bool finish() {
    for (const auto& item : object_.items())
      if (!used_.count(item.key())) return ctx_.fail("unknown key '" + item.key() + "'");
    return true;
  }

 private:
  const nlohmann::json& object_;
  FieldReadContext& ctx_;
  std::set<std::string, std::less<>> used_;
};

// Fails unless `v` is an object (for codecs of structs).
inline bool expectObject(const nlohmann::json& v, FieldReadContext& ctx) {
  return v.is_object() || ctx.fail("expected an object, got " + detail::jsonKind(v));
}

}  // namespace engine
