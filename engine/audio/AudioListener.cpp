#include "engine/audio/AudioListener.h"

#include "engine/core/Fields.h"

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

void AudioListener::describe(Fields& f) {
  Component::describe(f);
  f.global("volume", &AudioListener::volume);
  f.global("pause", &AudioListener::pause);
  f.observe<AudioListener>("active", [](const AudioListener& l) { return AudioListener::active() == &l; });
}

}  // namespace engine
