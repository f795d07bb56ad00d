/*
 * Reads typed, range-checked arguments out of one JSON object. The accessors share a pattern: look
 * the key up with find(), check type and then range, and on a problem call fail() and return
 * nullopt. Since fail() keeps the first message, a handler can call several accessors in a row and
 * test failed() once. A default applies only to an absent key; a present but malformed value is
 * still an error.
 */
#include "engine/automation/Request.h"

#include <cmath>

namespace engine::automation {

namespace {
std::string quoted(std::string_view key) {
  std::string s;
  s.reserve(key.size() + 2);
  s.push_back('\'');
  s.append(key);
  s.push_back('\'');
  return s;
}

// JSON numbers arrive as signed, unsigned or floating; all compared as double, which is exact for
// every bound this protocol uses (|n| < 2^53).
bool asDouble(const json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return std::isfinite(out);
}
}  // namespace

// The pointer leads into the caller's JSON, which args_ only refers to, so that object must
// outlive the Request. If the JSON is not an object, find() yields end() and the key counts as
// absent.
const json* Request::find(std::string_view key) const {
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

bool Request::has(std::string_view key) const { return find(key) != nullptr; }

// An empty error_ means "no failure", so a message must not be empty.
void Request::fail(std::string message, json fields) {
  if (!error_.empty()) return;
  error_ = std::move(message);
  errorFields_ = std::move(fields);
}

std::optional<std::int64_t> Request::integer(std::string_view key, std::int64_t min, std::int64_t max) {
  const json* v = find(key);
  if (!v) {
    fail("missing argument " + quoted(key));
    return std::nullopt;
  }
  double d = 0;
  // asDouble has to succeed before d is examined. For -2.5, floor gives -3, which differs, so the
  // value is refused.
  if (!asDouble(*v, d) || std::floor(d) != d) {
    fail(quoted(key) + " must be an integer");
    return std::nullopt;
  }
  // The range is checked while the value is still a double, because converting an out-of-range
  // double to an integer is undefined behaviour.
  if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
    fail(quoted(key) + " must be between " + std::to_string(min) + " and " + std::to_string(max));
    return std::nullopt;
  }
  return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> Request::integer(std::string_view key, std::int64_t min, std::int64_t max,
                                             std::int64_t def) {
  // The default is returned as it is, without being checked against min and max.
  if (!has(key)) return def;
  return integer(key, min, max);
}

std::optional<double> Request::number(std::string_view key, double min, double max) {
  const json* v = find(key);
  if (!v) {
    fail("missing argument " + quoted(key));
    return std::nullopt;
  }
  double d = 0;
  if (!asDouble(*v, d)) {
    fail(quoted(key) + " must be a number");
    return std::nullopt;
  }
  if (d < min || d > max) {
    // dump() writes bounds compactly: 0.5 stays 0.5, where std::to_string would give 0.500000 and
    // spell out a very large bound digit by digit.
    fail(quoted(key) + " must be between " + json(min).dump() + " and " + json(max).dump());
    return std::nullopt;
  }
  return d;
}

std::optional<double> Request::number(std::string_view key, double min, double max, double def) {
  if (!has(key)) return def;
  return number(key, min, max);
}

std::optional<std::string> Request::text(std::string_view key, std::size_t maxLength, bool allowEmpty) {
  const json* v = find(key);
  if (!v) {
    fail("missing argument " + quoted(key));
    return std::nullopt;
  }
  if (!v->is_string()) {
    fail(quoted(key) + " must be a string");
    return std::nullopt;
  }
  const auto& s = v->get_ref<const std::string&>();
  if (s.empty() && !allowEmpty) {
    fail(quoted(key) + " must not be empty");
    return std::nullopt;
  }
  // The length is in bytes, so a UTF-8 character outside ASCII counts as more than one.
  if (s.size() > maxLength) {
    fail(quoted(key) + " is longer than " + std::to_string(maxLength) + " bytes");
    return std::nullopt;
  }
  return s;
}

std::optional<bool> Request::boolean(std::string_view key, bool def) {
  const json* v = find(key);
  if (!v) return def;
  if (!v->is_boolean()) {
    fail(quoted(key) + " must be true or false");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::string> Request::choice(std::string_view key, std::initializer_list<std::string_view> choices,
                                           const char* def) {
  // The default is not compared with the choices, so a caller may pass a value that is not among
  // them.
  if (!has(key) && def) return std::string(def);
  auto s = text(key, 64);
  if (!s) return std::nullopt;
  for (std::string_view c : choices)
    if (*s == c) return s;
  std::string list;
  for (std::string_view c : choices) list += (list.empty() ? "" : ", ") + std::string(c);
  fail(quoted(key) + " must be one of " + list);
  return std::nullopt;
}

std::optional<Vec2> Request::point(std::string_view key) {
  const json* v = find(key);
  if (!v) {
    fail("missing argument " + quoted(key));
    return std::nullopt;
  }
  return point(*v, key);
}

std::optional<Vec2> Request::point(const json& v, std::string_view what) {
  double x = 0, y = 0;
  // The order of the tests matters: size and elements are looked at only once v is known to be an
  // array, and exactly two elements make both indexes valid.
  if (!v.is_array() || v.size() != 2 || !asDouble(v[0], x) || !asDouble(v[1], y)) {
    fail(quoted(what) + " must be [x, y] in pixels");
    return std::nullopt;
  }
  // Checked before narrowing to float. Float holds whole numbers exactly up to 2^24 (16777216), so
  // whole pixel values within the limit of 1000000 lose nothing.
  if (std::fabs(x) > kMaxPixel || std::fabs(y) > kMaxPixel) {
    fail(quoted(what) + " is out of range");
    return std::nullopt;
  }
  return Vec2(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace engine::automation
