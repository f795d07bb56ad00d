#pragma once
// The vehicle template's settings asset, registered as the resource "ScriptableObjects/C_Settings".
// Without one, the defaults below apply.
namespace game {

struct C_Settings {
  static constexpr const char* kResource = "ScriptableObjects/C_Settings";
  int targetFrameRate = 60;  // frames per second
};

}  // namespace game
