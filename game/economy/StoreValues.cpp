/*
 * Turns booleans, boolean arrays and key patterns into the integers and strings that PlayerPrefs
 * works with.
 */
#include "game/economy/StoreValues.h"

#include "engine/platform/PlayerPrefs.h"

namespace game::store {

using engine::PlayerPrefs;

bool getBool(std::string_view key, bool def) { return PlayerPrefs::getInt(key, def ? 1 : 0) == 1; }

void setBool(std::string_view key, bool value) { PlayerPrefs::setInt(key, value ? 1 : 0); }

std::vector<bool> getBoolArray(std::string_view key, int count) {
  std::vector<bool> out;
  for (int i = 0; i < count; ++i) out.push_back(getBool(std::string(key) + std::to_string(i), false));
  return out;
}

// Writes only the indices it is given: saving three values over five leaves the keys ending in 3
// and 4 unchanged.
void setBoolArray(std::string_view key, const std::vector<bool>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) setBool(std::string(key) + std::to_string(i), values[i]);
}

// The search resumes after each slot in the pattern, so a "{0}" inside arg is copied as it is.
std::string format(std::string_view pattern, std::string_view arg) {
  std::string out;
  constexpr std::string_view kSlot = "{0}";
  std::size_t at = 0;
  for (std::size_t hit; (hit = pattern.find(kSlot, at)) != std::string_view::npos; at = hit + kSlot.size()) {
    out.append(pattern.substr(at, hit - at));
    out.append(arg);
  }
  out.append(pattern.substr(at));
  return out;
}

}  // namespace game::store
