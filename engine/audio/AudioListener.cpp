#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
std::vector<AudioListener*>& enabledListeners() {
  static std::vector<AudioListener*> list;
  return list;
}
void removeListener(AudioListener* l) {
  auto& list = enabledListeners();
  list.erase(std::remove(list.begin(), list.end(), l), list.end());
}
}  // namespace

AudioListener::~AudioListener() { removeListener(this); }

AudioListener* AudioListener::active() {
  auto& list = enabledListeners();
  return list.empty() ? nullptr : list.back();
}

void AudioListener::onEnable() {
  removeListener(this);
  enabledListeners().push_back(this);
}

void AudioListener::onDisable() { removeListener(this); }

void AudioListener::inspect(nlohmann::json& out) const {
  Component::inspect(out);
  out["volume"] = volume;
  out["pause"] = pause;
  out["active"] = active() == this;
}

}  // namespace engine
