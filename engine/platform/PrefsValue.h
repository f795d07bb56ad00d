#pragma once
// The values the key-value store holds: a 32-bit integer, a float or a text, under a text key.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace engine {

// The numbers are the `type` column of the prefs table and the index in PrefValue: keep them stable.
enum class PrefType : int { Int = 0, Float = 1, String = 2 };

using PrefValue = std::variant<int, float, std::string>;

inline PrefType typeOf(const PrefValue& v) { return static_cast<PrefType>(v.index()); }
const char* toString(PrefType type);  // "int" / "float" / "string"

struct PrefEntry {
  std::string key;
  PrefType type = PrefType::Int;
  PrefValue value;
};

// Lets the maps be searched with a string_view without building a std::string.
struct PrefKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using PrefsMap = std::unordered_map<std::string, PrefValue, PrefKeyHash, std::equal_to<>>;
using PrefKeySet = std::unordered_set<std::string, PrefKeyHash, std::equal_to<>>;

}  // namespace engine
