#pragma once
// A sound emitter on a game object. Settings are plain fields read by the audio system every frame
// (after lateUpdate), so changing volume or pitch on a playing source takes effect that frame.
// Playback state lives in the audio system's voices and is tracked by time, so it reads the same
// with and without an audio device.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Enums.h"
#include "engine/core/Math.h"

namespace engine {

class AudioClip;

enum class AudioRolloffMode {
  Logarithmic,  // gain = minDistance / distance, held from maxDistance on
  Linear,       // full gain at minDistance, silent at maxDistance
};

class AudioSource final : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;  // played by play(); assigning another clip stops the current one
  float volume = 1.f;               // 0..1
  float pitch = 1.f;                // playback rate multiplier, clamped to 0.01..8 (no reverse play)
  bool loop = false;
  bool playOnAwake = true;          // play the clip whenever the source becomes enabled (if it has one)
  bool mute = false;                // keeps playing, inaudible
  bool ignoreListenerPause = false; // keeps playing while the listener pause is set (pause-menu UI)
  float spatialBlend = 0.f;         // 0: 2D (no panning, no attenuation) .. 1: fully 3D
  float minDistance = 1.f;          // m within which a 3D source plays at full volume
  float maxDistance = 500.f;        // m where attenuation ends (linear: silent)
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float dopplerLevel = 1.f;         // 0: no Doppler shift .. 1: physical .. 5

  // Plays `clip` from the start (restarts if already playing). Logs and does nothing when the
  // source is disabled or has no clip.
  void play();
  // Stops the clip and every one-shot of this source.
  void stop();
  // Holds the clip and the one-shots where they are; play() restarts, unPause() continues.
  void pause();
  void unPause();
  // Plays `shot` once on a free voice with this source's settings, beside the clip; several can
  // overlap. Scaled by volumeScale (0..1).
  void playOneShot(std::shared_ptr<AudioClip> shot, float volumeScale = 1.f);

  // The clip or a one-shot is playing (not paused).
  bool isPlaying() const;
  bool isPaused() const;
  // Position of the clip's playback, s (0 when not playing).
  float time() const;
  void setTime(float seconds);

  // Results of the last audio frame: gain after volume, mute and distance (without the listener's
  // volume), and pitch after Doppler.
  float computedGain() const { return computedGain_; }
  float computedPitch() const { return computedPitch_; }

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  // Frame state of the audio system.
  float computedGain_ = 1.f;
  float computedPitch_ = 1.f;
  Vec3 panDirection_{0, 0, 0};  // listener space (x right, y up, z forward), zero when centred
  Vec3 lastPosition_{0, 0, 0};  // m, for the Doppler velocity
  bool hasLastPosition_ = false;
  std::uint64_t computedFrame_ = 0;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::AudioRolloffMode, {engine::AudioRolloffMode::Logarithmic, "Logarithmic"},
                  {engine::AudioRolloffMode::Linear, "Linear"})
