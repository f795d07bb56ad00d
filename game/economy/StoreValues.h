#pragma once
// The encodings the game uses on the key-value store: booleans as 1/0 (only 1 reads true), boolean
// arrays as one key per element (the key followed by the index), enumerations by name, and keys
// composed from a prefix and a value name or from a "{0}" pattern. Reads never create a key.
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/GameTypes.h"

namespace game::store {

bool getBool(std::string_view key, bool def);
void setBool(std::string_view key, bool value);

// Elements 0 … count-1 of the array under `key`; absent elements read false.
std::vector<bool> getBoolArray(std::string_view key, int count);
void setBoolArray(std::string_view key, const std::vector<bool>& values);

// "{0}" replaced by `arg` (every occurrence).
std::string format(std::string_view pattern, std::string_view arg);

// The prefix immediately followed by the value's name: key("CarLevel", CarName::level3) is "CarLevellevel3".
template <typename E>
std::string key(std::string_view prefix, E value) {
  return std::string(prefix) + nameOf(value);
}

}  // namespace game::store
