#pragma once
// All sound of a run: six sources, the clips, the Audios table (which clip, which source, which
// volume), the crash-sound gate, the engine hum while the slingshot is pulled, and the music and
// sound switches. Reached through Instance (the last one created).
#include <array>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Tween.h"
#include "game/flow/GameTypes.h"

namespace game {

class SoundManager final : public engine::Behaviour {
  ENGINE_COMPONENT(SoundManager)
 public:
  using Clip = std::shared_ptr<engine::AudioClip>;
  static constexpr float kCrashGate = 0.85f;  // s between two crash sounds

  ~SoundManager() override;

  engine::Ref<engine::AudioSource> bgAudioSource;
  engine::Ref<engine::AudioSource> singleEffectAudioSource;
  engine::Ref<engine::AudioSource> collisionsAudioSource;
  engine::Ref<engine::AudioSource> carEngineSource;
  engine::Ref<engine::AudioSource> loopEffectAudioSource;
  engine::Ref<engine::AudioSource> carSounds;

  Clip ropeStretch, carFly, carLaunch, carCrash, flag, cash, uiClick, rewardUpgrade, carUpgrade, stringUpgrade,
      tickSound, Upgrade, levelComplete, nextLevel, scream, gear, carRelease, flagPopUp, waterSplash, booster,
      success, coinCollect, slider, skid, partsBreaking, upgradeButton, slingRelease, coinSingle, hoopCollect,
      boostCollect;

  static inline SoundManager* Instance = nullptr;
  double _breakSoundDelay = 0;  // s of game time of the last crash sound

  engine::Event<bool> onSoundToggle;
  engine::Event<bool> OnMusicToggle;
  engine::Event<bool> onHapticToggle;

  void PlayAudio(Audios audio, float vol);
  // Once on the single-effect source at half its volume; `volume` is not used.
  void PlayAudioClip(const Clip& audioClip, float volume);

  void PlayCarEngineSound();
  void ChangeCarEnginePitch(float val, const engine::Vec3& pos);
  void StopCarEngineSound();

  void MusicToggleInvoke(bool on) { OnMusicToggle.raise(on); }
  void SoundToggleInvoke(bool on) { onSoundToggle.raise(on); }
  void HapticToggleInvoke(bool on) { onHapticToggle.raise(on); }

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  void onMusic(bool on);
  void onSound(bool on);
  void fadeEngine(float to, bool stopAtEnd);
  engine::TweenHandle engineFade_;
};

// Stand-alone sound objects.
class C_AudioSource {
 public:
  static engine::AudioSource* NewAudioSource(engine::GameObject* go, const std::string& audioName, float minDistance,
                                             float maxDistance, float volume, const SoundManager::Clip& audioClip,
                                             bool loop, bool playNow, bool destroyAfterFinished);
};

}  // namespace game
