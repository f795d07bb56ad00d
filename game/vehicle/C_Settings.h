#pragma once
// The vehicle template's settings asset, registered as the resource "ScriptableObjects/C_Settings"
// from a data file (content/data/settings/C_Settings.json). One per process. Looked up again on
// every use until found; without one there are no settings and callers use the defaults below.
#include <filesystem>
#include <memory>
#include <string>

namespace game {

struct C_Settings {
  static constexpr const char* kResource = "ScriptableObjects/C_Settings";

  bool isMobileController = false;  // not used by the game
  int targetFrameRate = 60;         // frames per second
  // Effect templates that a vehicle template's effects are authored from (names of templates).
  std::string collisionParticles, speedingParticles, wheelParticles, boostParticles;
  // Sound clips by name: the button press, the count-up and the label slide.
  std::string purchaseClip, countingPointsAudioClip, labelSlideAudioClip;
  std::string playerTag = "Player";
  std::string playerLayer = "PlayerVehicle";
  std::string obstacleLayer = "Obstacle";
  std::string wheelColliderLayer = "WheelCollider";

  // The registered asset, or null with a logged error (each time it is asked for and missing).
  static std::shared_ptr<C_Settings> Get();
  // Reads the asset from a JSON file and registers it under kResource. False (logged) when the
  // file is missing or malformed; a field of the wrong type is logged and keeps its default.
  static bool registerFromFile(const std::filesystem::path& file);
};

}  // namespace game
