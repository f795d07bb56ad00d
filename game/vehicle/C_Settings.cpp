/*
 * Fills the settings asset from a JSON file and hands it out through the resource registry.
 * registerFromFile stores the asset under kResource and Get looks it up by the same key, so
 * callers need no path. Fields absent from the file keep the defaults of the struct.
 */
#include "game/vehicle/C_Settings.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace game {

namespace {

// A missing key is silent and leaves the default, while a value that cannot convert is logged.
// Numbers convert between kinds, so 59.9 for targetFrameRate is stored as 59 with no error.
template <typename T>
void readField(const nlohmann::json& data, const char* name, T& out, const std::string& file) {
  auto it = data.find(name);
  if (it == data.end()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    engine::log::error("C_Settings: {}: '{}' has the wrong type ({}); keeping the default", file, name, it->dump());
  }
}

}  // namespace

std::shared_ptr<C_Settings> C_Settings::Get() {
  auto settings = engine::Resources::load<C_Settings>(kResource);
  if (!settings) engine::log::error("C_Settings: no settings asset '{}'", kResource);
  return settings;
}

bool C_Settings::registerFromFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::ifstream in(file);
  if (!in) {
    engine::log::error("C_Settings: cannot open {}", name);
    return false;
  }
  // Exceptions are off and comments in the file are allowed; a syntax error yields a discarded
  // value, which the object check below rejects.
  nlohmann::json data = nlohmann::json::parse(in, nullptr, false, true);
  if (!data.is_object()) {
    engine::log::error("C_Settings: {} is not a JSON object", name);
    return false;
  }
  auto settings = std::make_shared<C_Settings>();
  readField(data, "isMobileController", settings->isMobileController, name);
  readField(data, "targetFrameRate", settings->targetFrameRate, name);
  readField(data, "collisionParticles", settings->collisionParticles, name);
  readField(data, "speedingParticles", settings->speedingParticles, name);
  readField(data, "wheelParticles", settings->wheelParticles, name);
  readField(data, "boostParticles", settings->boostParticles, name);
  readField(data, "purchaseClip", settings->purchaseClip, name);
  readField(data, "countingPointsAudioClip", settings->countingPointsAudioClip, name);
  readField(data, "labelSlideAudioClip", settings->labelSlideAudioClip, name);
  readField(data, "playerTag", settings->playerTag, name);
  readField(data, "playerLayer", settings->playerLayer, name);
  readField(data, "obstacleLayer", settings->obstacleLayer, name);
  readField(data, "wheelColliderLayer", settings->wheelColliderLayer, name);
  // Registered last, so a file that fails above leaves the registry untouched.
  engine::Resources::registerAsset<C_Settings>(kResource, std::move(settings));
  return true;
}

}  // namespace game
