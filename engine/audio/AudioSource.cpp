/*
 * Turns calls on the component into voice operations on the engine's newest AudioSystem, which
 * holds all playback state. The system is looked up on every call, so a source also works without
 * one: queries then answer false or 0, and stop, pause and seek do nothing. Enabling the source
 * can start its clip; disabling or destroying it ends its voices, because those point back at the
 * source.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

AudioSource::~AudioSource() {
  // Voices keep a raw pointer to their owner and update() follows it, so none may stay active past
  // this point.
  if (AudioSystem* system = AudioSystem::of(engine())) system->stopVoices(*this);
}

void AudioSource::play() {
  AudioSystem* system = AudioSystem::of(engine());
  if (!isActiveAndEnabled()) {
    log::warn("AudioSource on '{}': cannot play while disabled", name());
    return;
  }
  if (!clip) {
    log::warn("AudioSource on '{}': play() without a clip", name());
    return;
  }
  if (!system) {
    log::warn("AudioSource on '{}': no AudioSystem exists; nothing plays", name());
    return;
  }
  // As in common engines, play() on a paused clip continues it.
  if (AudioSystem::Voice* v = system->mainVoice(*this); v && v->paused && v->clip == clip) {
    // Acts on every voice of the source, so paused one-shots continue too. If `clip` was changed
    // during the pause, this branch is skipped and the new clip starts from 0.
    system->setPaused(*this, false);
    return;
  }
  // Reuses the clip's voice if there is one, which is what makes a second play() restart rather
  // than overlap.
  system->startVoice(*this, clip, false, 1.f);
}

void AudioSource::stop() {
  if (AudioSystem* system = AudioSystem::of(engine())) system->stopVoices(*this);
}

void AudioSource::pause() {
  if (AudioSystem* system = AudioSystem::of(engine())) system->setPaused(*this, true);
}

void AudioSource::unPause() {
  if (AudioSystem* system = AudioSystem::of(engine())) system->setPaused(*this, false);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> shot, float volumeScale) {
  AudioSystem* system = AudioSystem::of(engine());
  if (!isActiveAndEnabled()) {
    log::warn("AudioSource on '{}': cannot play a one-shot while disabled", name());
    return;
  }
  if (!shot) {
    log::warn("AudioSource on '{}': playOneShot() without a clip", name());
    return;
  }
  if (!system) {
    log::warn("AudioSource on '{}': no AudioSystem exists; nothing plays", name());
    return;
  }
  system->startVoice(*this, std::move(shot), true, volumeScale);
}

bool AudioSource::isPlaying() const {
  const AudioSystem* system = AudioSystem::of(engine());
  // One-shots count here, while isPaused() looks at the clip's voice alone; with a paused clip and
  // a one-shot started afterwards, both are true.
  return system && system->anyPlaying(*this);
}

bool AudioSource::isPaused() const {
  const AudioSystem* system = AudioSystem::of(engine());
  return system && system->anyPaused(*this);
}

float AudioSource::time() const {
  const AudioSystem* system = AudioSystem::of(engine());
  const AudioSystem::Voice* v = system ? system->mainVoice(*this) : nullptr;
  return v ? static_cast<float>(v->playhead) : 0.f;
}

void AudioSource::setTime(float seconds) {
  // Needs a running or paused clip: a time set before play() is not kept, as a new start begins at
  // 0.
  if (AudioSystem* system = AudioSystem::of(engine())) system->seek(*this, seconds);
}

void AudioSource::onEnable() {
  // Having no clip or no system is normal here, so unlike play() it gives no warning.
  if (!playOnAwake || !clip) return;
  if (AudioSystem* system = AudioSystem::of(engine())) system->startVoice(*this, clip, false, 1.f);
}

// Ends the voices rather than pausing them: after re-enabling, the clip begins at 0 if playOnAwake
// is set, and one-shots do not come back.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::describe(Fields& f) {
  Component::describe(f);
  f.field("clip", &AudioSource::clip);
  f.field("volume", &AudioSource::volume);
  f.field("pitch", &AudioSource::pitch);
  f.field("loop", &AudioSource::loop);
  f.field("mute", &AudioSource::mute);
  f.field("playOnAwake", &AudioSource::playOnAwake);
  f.field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
  f.field("spatialBlend", &AudioSource::spatialBlend);
  f.field("minDistance", &AudioSource::minDistance, "m");
  f.field("maxDistance", &AudioSource::maxDistance, "m");
  f.field("rolloffMode", &AudioSource::rolloffMode);
  f.field("dopplerLevel", &AudioSource::dopplerLevel);
  f.observe("isPlaying", &AudioSource::isPlaying);
  f.observe("isPaused", &AudioSource::isPaused);
  f.observe("time", &AudioSource::time, "s");
}

}  // namespace engine
