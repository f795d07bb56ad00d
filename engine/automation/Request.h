#pragma once
// One automation command line, parsed, with typed argument accessors. An accessor that meets a
// missing or malformed argument records the first error and returns an empty value, so a handler
// reads all its arguments, then checks failed() once; the dispatcher turns the error into the
// {"ok":false,"error":...} answer.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine::automation {

using json = nlohmann::json;

class Request {
 public:
  explicit Request(const json& object) : args_(object) {}

  const json& args() const { return args_; }
  bool has(std::string_view key) const;

  // Integral numbers in [min, max]; 3.0 counts as integral, 3.5 does not.
  std::optional<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max);
  std::optional<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max, std::int64_t def);
  // Finite numbers in [min, max].
  std::optional<double> number(std::string_view key, double min, double max);
  std::optional<double> number(std::string_view key, double min, double max, double def);
  // Texts of at most maxLength bytes (non-empty unless allowEmpty).
  std::optional<std::string> text(std::string_view key, std::size_t maxLength = 4096, bool allowEmpty = false);
  std::optional<bool> boolean(std::string_view key, bool def);
  // One of `choices`; `def` when absent (nullptr: required).
  std::optional<std::string> choice(std::string_view key, std::initializer_list<std::string_view> choices,
                                    const char* def = nullptr);
  // [x, y] in pixels, both finite and within ±kMaxPixel.
  std::optional<Vec2> point(std::string_view key);
  std::optional<Vec2> point(const json& value, std::string_view what);

  // Keeps the first error; `fields` go into the failure answer beside "error" (e.g. "found":false).
  void fail(std::string message, json fields = json::object());
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const json& errorFields() const { return errorFields_; }

  static constexpr double kMaxPixel = 1e6;

 private:
  const json* find(std::string_view key) const;
  const json& args_;
  std::string error_;
  json errorFields_ = json::object();
};

}  // namespace engine::automation
