#pragma once
// The audio system: a fixed pool of voices that AudioSources play on, advanced by time every frame
// (after lateUpdate), and mirrored onto OpenAL sources when a device is open. Without a device
// (silent, or the device failed to open) every voice keeps the same state, only inaudible.
//
// Construct it after the Engine and destroy it before: it adds itself to Engine::current() (and to
// that engine's AudioWorld) and removes itself again. OpenAL honours ALSOFT_DRIVERS and ALSOFT_CONF (e.g. drivers=null in tests,
// drivers=wave to capture the output to a file).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

class AudioClip;
class AudioSource;
struct AudioWorld;

class AudioSystem final : public EngineSystem {
 public:
  static constexpr int kVoiceCount = 32;
  static constexpr float kSpeedOfSound = 343.f;  // m/s, for the Doppler shift

  // silent: never touch an audio device (headless runs).
  explicit AudioSystem(bool silent);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The most recently constructed live system of the current engine (or of `engine`), or nullptr.
  static AudioSystem* current();
  static AudioSystem* of(Engine& engine);

  // No device is open (asked for, or opening failed).
  bool silent() const { return device_ == nullptr; }
  const std::string& deviceName() const { return deviceName_; }

  void lateFrame() override;
  // Advances every voice by `realSeconds` and pushes the sources' settings to the device. Runs once
  // per engine frame from lateFrame(); callable directly where no engine frame runs.
  void update(float realSeconds);

  int activeVoiceCount() const;
  void stopAll();

  // Clip side: forgets the device copy of a clip, in this system or in every live one (the clip's
  // destructor: clips are shared between engines).
  void releaseClip(const AudioClip* clip);
  static void releaseClipEverywhere(const AudioClip* clip);

 private:
  friend class AudioSource;

  struct Voice {
    bool active = false;
    AudioSource* owner = nullptr;
    std::shared_ptr<AudioClip> clip;
    bool oneShot = false;
    bool loop = false;
    bool paused = false;      // by the source
    bool held = false;        // by the listener pause (AudioWorld)
    float volumeScale = 1.f;  // one-shot scale
    double playhead = 0;      // s into the clip
    std::uint64_t startSerial = 0;  // order of starts, for stealing the oldest one-shot
    unsigned alSource = 0;    // 0 without a device
    bool alPlaying = false;   // last state pushed to the device
  };

  // Source side.
  void startVoice(AudioSource& owner, std::shared_ptr<AudioClip> clip, bool oneShot, float volumeScale);
  void stopVoices(AudioSource& owner);
  void setPaused(AudioSource& owner, bool paused);
  Voice* mainVoice(const AudioSource& owner);
  const Voice* mainVoice(const AudioSource& owner) const;
  bool anyPlaying(const AudioSource& owner) const;
  bool anyPaused(const AudioSource& owner) const;
  void seek(AudioSource& owner, float seconds);

  int acquireVoice();
  // naturalEnd: the clip played out; the device may finish its last few ms on its own.
  void endVoice(Voice& v, bool naturalEnd = false);
  void computeSource(AudioSource& s, float dt);
  void pushVoice(Voice& v);
  unsigned bufferFor(const AudioClip& clip);
  void openDevice();
  void closeDevice();

  std::vector<Voice> voices_;
  std::uint64_t serial_ = 0;
  std::uint64_t frameIndex_ = 0;  // audio frames run, for per-source caching
  std::uint64_t lastEngineFrame_ = ~std::uint64_t{0};
  // Listener pose of the last frame (world origin without a listener).
  Vec3 listenerPosition_{0, 0, 0};  // m
  Quat listenerRotation_{1, 0, 0, 0};
  Vec3 listenerVelocity_{0, 0, 0};  // m/s
  bool hasListenerPosition_ = false;
  std::vector<unsigned> alSources_;  // one per voice while a device is open
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::string deviceName_;
  std::unordered_map<const AudioClip*, unsigned> buffers_;
  Engine* engine_;
  AudioWorld* world_;
};

}  // namespace engine
