/*
 * Keeps the list that decides which listener is heard, and routes the master volume and pause to
 * the engine's AudioWorld. Enabling appends a listener, disabling removes it, and active() takes
 * the last entry, whose pose AudioSystem::update() reads. The static accessors work on the current
 * engine, the described fields on the listener's own.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioWorld.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {

AudioWorld& AudioWorld::of(Engine& engine) { return engine.service<AudioWorld>(); }

// The list holds raw pointers, so none may outlive its listener; erasing one that is already gone
// does nothing.
AudioListener::~AudioListener() { std::erase(AudioWorld::of(engine()).listeners, this); }

float AudioListener::volume() { return AudioWorld::of(Engine::current()).volume; }
void AudioListener::setVolume(float volume) { AudioWorld::of(Engine::current()).volume = volume; }
bool AudioListener::pause() { return AudioWorld::of(Engine::current()).pause; }
void AudioListener::setPause(bool pause) { AudioWorld::of(Engine::current()).pause = pause; }

AudioListener* AudioListener::active() { return active(Engine::current()); }
AudioListener* AudioListener::active(Engine& engine) {
  auto& list = AudioWorld::of(engine).listeners;
  return list.empty() ? nullptr : list.back();
}

void AudioListener::onEnable() {
  auto& list = AudioWorld::of(engine()).listeners;
  // Keeps one entry per listener: with A and B enabled, enabling A again gives B, A, and A is
  // heard.
  std::erase(list, this);
  list.push_back(this);
}

void AudioListener::onDisable() { std::erase(AudioWorld::of(engine()).listeners, this); }

void AudioListener::describe(Fields& f) {
  Component::describe(f);
  // The engine's master volume and pause, shown and set through any listener.
  f.computed<AudioListener>(
      "volume", [](const AudioListener& l) { return AudioWorld::of(l.engine()).volume; },
      [](AudioListener& l, const nlohmann::json& v, FieldReadContext& ctx) {
        // The device gain is limited later: AudioSystem::update() clamps the volume to 0..1 when
        // it sets it.
        return FieldCodec<float>::read(v, AudioWorld::of(l.engine()).volume, ctx);
      });
  f.computed<AudioListener>(
      "pause", [](const AudioListener& l) { return AudioWorld::of(l.engine()).pause; },
      [](AudioListener& l, const nlohmann::json& v, FieldReadContext& ctx) {
        return FieldCodec<bool>::read(v, AudioWorld::of(l.engine()).pause, ctx);
      });
  f.observe<AudioListener>("active", [](const AudioListener& l) { return active(l.engine()) == &l; });
}

}  // namespace engine
