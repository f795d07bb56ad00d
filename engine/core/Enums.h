#pragma once
// Enumerations stored and shown by name. One name table per enumeration:
//
//   ENGINE_ENUM_NAMES(engine::LightShadows, {LightShadows::None, "None"}, {LightShadows::Hard, "Hard"})
//
// (at global scope, after the enumeration) gives enumName(value), parseEnum(text, out) and the
// field-table codec, which reads a name or the underlying number and writes the name.
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

template <typename E>
struct EnumNames;  // specialized by ENGINE_ENUM_NAMES

template <typename E, typename = void>
struct HasEnumNames : std::false_type {};
template <typename E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::entries)>> : std::true_type {};

namespace detail {
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace detail

// The value's name, or "" for a value without one.
template <typename E>
constexpr std::string_view enumName(E value) {
  for (const auto& [v, name] : EnumNames<E>::entries)
    if (v == value) return name;
  return {};
}

// Exact match unless caseInsensitive; false (out untouched) for an unknown name.
template <typename E>
bool parseEnum(std::string_view text, E& out, bool caseInsensitive = false) {
  for (const auto& [v, name] : EnumNames<E>::entries)
    if (caseInsensitive ? detail::equalsIgnoreCase(text, name) : text == name) {
      out = v;
      return true;
    }
  return false;
}

template <typename E>
std::optional<E> enumFromInt(std::underlying_type_t<E> number) {
  for (const auto& [v, name] : EnumNames<E>::entries)
    if (static_cast<std::underlying_type_t<E>>(v) == number) return v;
  return std::nullopt;
}

}  // namespace engine

#define ENGINE_ENUM_NAMES(EnumType, ...)                                           \
  template <>                                                                      \
  struct engine::EnumNames<EnumType> {                                             \
    static constexpr std::pair<EnumType, std::string_view> entries[] = {__VA_ARGS__}; \
  };
