/*
 * Turns sound requests into clips played on a few shared audio sources. PlayAudio looks the
 * request up in a constant table, sets the volume on one source and plays the clip, with special
 * paths for crashes and for the two requests that load the looping source. The engine hum has its
 * own source, whose volume is driven by a single tween handle, so a new fade replaces the one
 * before. The music and sound switches arrive as events that enable or disable the sources, and
 * the play paths check that state before they start anything. NewAudioSource stands apart and
 * builds separate sound objects.
 */
#include "game/feedback/SoundManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {

namespace {

// Names a source without an object at hand, so that the table can be constexpr; PlayAudio maps it
// to the real source.
enum class Src { None, Single, Collisions, Looping };
// Lies outside the range of real volumes, so it cannot be mistaken for a row's fixed volume. Rows
// without it ignore the volume passed by the caller, except the crash, which has its own path.
constexpr float kCaller = -1.f;  // the request's own volume

// `clip` is a pointer to a member, resolved against the manager at play time, so a clip assigned
// later is picked up. The source that plays and the source whose volume is set are given
// separately.
struct Row {
  SoundManager::Clip SoundManager::*clip;  // nullptr: nothing is played
  Src playsOn;
  Src volumeOn;
  float volume;
};

using S = SoundManager;
// Indexed by Audios. Gear only sets the looping source's clip and volume; Booster also makes its
// clip the looping source's own.
constexpr std::array<Row, 29> kTable = {{
    {&S::ropeStretch, Src::Single, Src::Single, 0.6f},       // RopeStretch
    {nullptr, Src::None, Src::None, 0},                      // CarFly
    {nullptr, Src::None, Src::None, 0},                      // CarLaunch
    {&S::carCrash, Src::Collisions, Src::Collisions, 0},     // CarCrash (gated, below)
    {&S::flag, Src::Single, Src::Single, 0.75f},             // Flag
    {&S::cash, Src::Looping, Src::Single, 0.65f},            // Cash
    {&S::uiClick, Src::Single, Src::Single, 0.75f},          // UiClick
    {&S::rewardUpgrade, Src::Single, Src::Single, 0.35f},    // RewardUpgrade
    {&S::carUpgrade, Src::Single, Src::Single, 0.35f},       // CarUpgrade
    {&S::stringUpgrade, Src::Single, Src::Single, 0.35f},    // StringUpgrade
    {&S::Upgrade, Src::Single, Src::Single, 0.55f},          // UpgradeSound
    {&S::levelComplete, Src::Single, Src::Single, kCaller},  // LevelComplete
    {&S::scream, Src::Single, Src::Single, 0.55f},           // Scream
    {&S::gear, Src::None, Src::Looping, 0.75f},              // Gear
    {&S::carRelease, Src::Single, Src::Single, 0.75f},       // CarRelease
    {&S::flagPopUp, Src::Single, Src::Single, 0.65f},        // FlagPopUp
    {&S::waterSplash, Src::Single, Src::Single, 0.65f},      // WaterSplash
    {&S::booster, Src::Looping, Src::Looping, 0.4f},         // Booster
    {&S::success, Src::Single, Src::Single, 0.55f},          // Success
    {&S::nextLevel, Src::Single, Src::Single, 0.55f},        // NextLevel
    {&S::tickSound, Src::Single, Src::Single, 0.6f},         // Tick
    {&S::coinCollect, Src::Single, Src::Single, 0.75f},      // CoinCollect
    {&S::slider, Src::Single, Src::Single, 0.55f},           // Slider
    {&S::skid, Src::Single, Src::Single, 0.45f},             // Skid
    {&S::partsBreaking, Src::Single, Src::Single, 0.75f},    // PartsBreaking
    {&S::upgradeButton, Src::Single, Src::Single, 0.55f},    // UpgradeBtn
    {&S::coinSingle, Src::Single, Src::Single, 0.75f},       // SingleCoin
    {&S::hoopCollect, Src::Single, Src::Single, 0.55f},      // Hoop
    {&S::boostCollect, Src::Single, Src::Single, 0.55f},     // BoostCollect
}};

// A switched-off source stays silent without a warning per request.
void playOnce(engine::AudioSource* source, const SoundManager::Clip& clip, float scale = 1.f) {
  if (source && clip && source->isActiveAndEnabled()) source->playOneShot(clip, scale);
}

}  // namespace

SoundManager::~SoundManager() {
  // A newer manager may have taken over Instance already; its pointer must survive the end of the
  // older one.
  if (Instance == this) Instance = nullptr;
}

void SoundManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("bgAudioSource", &S::bgAudioSource);
  f.field("singleEffectAudioSource", &S::singleEffectAudioSource);
  f.field("collisionsAudioSource", &S::collisionsAudioSource);
  f.field("carEngineSource", &S::carEngineSource);
  f.field("loopEffectAudioSource", &S::loopEffectAudioSource);
  f.field("carSounds", &S::carSounds);
  f.field("ropeStretch", &S::ropeStretch);
  f.field("carFly", &S::carFly);
  f.field("carLaunch", &S::carLaunch);
  f.field("carCrash", &S::carCrash);
  f.field("flag", &S::flag);
  f.field("cash", &S::cash);
  f.field("uiClick", &S::uiClick);
  f.field("rewardUpgrade", &S::rewardUpgrade);
  f.field("carUpgrade", &S::carUpgrade);
  f.field("stringUpgrade", &S::stringUpgrade);
  f.field("tickSound", &S::tickSound);
  f.field("Upgrade", &S::Upgrade);
  f.field("levelComplete", &S::levelComplete);
  f.field("nextLevel", &S::nextLevel);
  f.field("scream", &S::scream);
  f.field("gear", &S::gear);
  f.field("carRelease", &S::carRelease);
  f.field("flagPopUp", &S::flagPopUp);
  f.field("waterSplash", &S::waterSplash);
  f.field("booster", &S::booster);
  f.field("success", &S::success);
  f.field("coinCollect", &S::coinCollect);
  f.field("slider", &S::slider);
  f.field("skid", &S::skid);
  f.field("partsBreaking", &S::partsBreaking);
  f.field("upgradeButton", &S::upgradeButton);
  f.field("slingRelease", &S::slingRelease);
  f.field("coinSingle", &S::coinSingle);
  f.field("hoopCollect", &S::hoopCollect);
  f.field("boostCollect", &S::boostCollect);
  f.observe("_breakSoundDelay", &S::_breakSoundDelay, "s");
}

void SoundManager::awake() { Instance = this; }

void SoundManager::onEnable() {
  // Starts the crash gate at the current time, so a crash within the first 0.85 s after enabling
  // makes no sound.
  _breakSoundDelay = engine::Time::time();
  OnMusicToggle.add(this, &SoundManager::onMusic);
  onSoundToggle.add(this, &SoundManager::onSound);
}

void SoundManager::onDisable() {
  OnMusicToggle.remove(this, &SoundManager::onMusic);
  onSoundToggle.remove(this, &SoundManager::onSound);
}

void SoundManager::start() {
  using engine::PlayerPrefs;
  // Applies the stored switches by raising the same events a settings change raises, so there is
  // one path for both. A missing key counts as 1, and a value other than 1 means off.
  OnMusicToggle.raise(PlayerPrefs::getInt("Music", 1) == 1);
  onSoundToggle.raise(PlayerPrefs::getInt("Sound", 1) == 1);
  onHapticToggle.raise(PlayerPrefs::getInt("Haptic", 1) == 1);
}

void SoundManager::onMusic(bool on) {
  if (bgAudioSource) bgAudioSource->setEnabled(on);
}

void SoundManager::onSound(bool on) {
  // Covers the five effect sources; the background music is left to onMusic. Unassigned sources
  // are skipped.
  for (auto* source : {&singleEffectAudioSource, &loopEffectAudioSource, &carSounds, &carEngineSource,
                       &collisionsAudioSource})
    if (*source) (*source)->setEnabled(on);
}

void SoundManager::PlayAudio(Audios audio, float vol) {
  const auto index = static_cast<std::size_t>(audio);
  // The cast makes a negative value a huge index, so this one comparison covers both ends of the
  // table.
  if (index >= kTable.size()) return;  // not a sound request
  const Row& row = kTable[index];
  // Tests the row's member pointer, not the clip itself. A row whose clip is unassigned goes on,
  // sets its volume and is then stopped by the check before playing.
  if (!row.clip) return;

  if (audio == Audios::CarCrash) {
    double now = engine::Time::time();
    // With the last crash at 10.0 s, one at 10.8 s is dropped and one at 10.9 s plays. Dropped
    // requests do not move the stored time, so a steady run of hits still sounds about every 0.85
    // s.
    if (now - _breakSoundDelay <= kCrashGate) return;
    _breakSoundDelay = now;
    // The table's volume for this row is not used: a request at 0.5 plays at 0.45.
    if (collisionsAudioSource) collisionsAudioSource->volume = vol - 0.05f;  // below 0: silent
    playOnce(collisionsAudioSource.get(), carCrash);
    return;
  }

  auto source = [this](Src s) -> engine::AudioSource* {
    switch (s) {
      case Src::Single: return singleEffectAudioSource.get();
      case Src::Collisions: return collisionsAudioSource.get();
      case Src::Looping: return loopEffectAudioSource.get();
      case Src::None: return nullptr;
    }
    return nullptr;
  };
  const Clip& clip = this->*row.clip;
  // The volume is set on the source, not on the single play, so it stays until another request
  // changes it. UiClick, for example, leaves the single-effect source at 0.75.
  if (engine::AudioSource* v = source(row.volumeOn)) v->volume = row.volume == kCaller ? vol : row.volume;
  engine::AudioSource* target = source(row.playsOn);
  if (audio == Audios::Gear || audio == Audios::Booster) {
    if (loopEffectAudioSource) loopEffectAudioSource->clip = clip;
    // Uses play() rather than a one-shot, because the clip has just become the source's own. Gear
    // stops short of this and starts nothing.
    if (audio == Audios::Booster && target && clip && target->isActiveAndEnabled()) target->play();
    return;
  }
  playOnce(target, clip);
}

void SoundManager::PlayAudioClip(const Clip& audioClip, float /*volume*/) {
  // The 0.5 scales whatever volume the last table request left on this source: after UiClick at
  // 0.75 the clip comes out at 0.375.
  if (singleEffectAudioSource) playOnce(singleEffectAudioSource.get(), audioClip, 0.5f);
}

void SoundManager::fadeEngine(float to, bool stopAtEnd) {
  // An earlier fade must stop writing the volume before a new one begins, or the two would pull it
  // in different directions.
  engineFade_.kill();
  engine::AudioSource* source = carEngineSource.get();
  if (!source) return;
  engine::Ref<engine::AudioSource> ref = source;
  // The getter reads the current volume, so a fade that interrupts another goes on from the level
  // reached instead of jumping. The callbacks hold only the reference and test it on each call,
  // since the source may be gone before the 0.5 s are over.
  engineFade_ = engine::Tween::to<float>([ref] { return ref ? ref->volume : 0.f; },
                                         [ref](float v) {
                                           if (ref) ref->volume = v;
                                         },
                                         to, 0.5f);
  engineFade_.setTarget(static_cast<const engine::Object*>(this));
  if (stopAtEnd)
    engineFade_.onComplete([ref] {
      if (!ref) return;
      ref->stop();
      // Puts the volume back to full once the source has stopped, so the faded-out 0 does not stay
      // on it.
      ref->volume = 1.f;
    });
}

void SoundManager::PlayCarEngineSound() {
  engineFade_.kill();
  if (!carEngineSource) return;
  // Silence first, then play, then the fade up to 1, so the hum does not start with a burst at the
  // old volume.
  carEngineSource->volume = 0.f;
  if (carEngineSource->isActiveAndEnabled() && carEngineSource->clip) carEngineSource->play();
  fadeEngine(1.f, false);
}

void SoundManager::ChangeCarEnginePitch(float val, const engine::Vec3& pos) {
  // Moves the manager's own object, while the pitch below goes straight to the engine source.
  transform().setPosition(pos);
  if (carEngineSource) carEngineSource->pitch = val;
}

void SoundManager::StopCarEngineSound() { fadeEngine(0.f, true); }

engine::AudioSource* C_AudioSource::NewAudioSource(engine::GameObject* go, const std::string& audioName,
                                                   float minDistance, float maxDistance, float volume,
                                                   const SoundManager::Clip& audioClip, bool loop, bool playNow,
                                                   bool destroyAfterFinished) {
  using engine::GameObject;
  GameObject* object = GameObject::create(audioName);
  if (go) {
    object->transform().setPosition(go->transform().position());
    object->transform().setRotation(go->transform().rotation());
    object->transform().setParent(&go->transform(), true);
  }
  // playOnAwake is decided before the component wakes.
  auto* source = object->addComponent<engine::AudioSource>();
  source->playOnAwake = playNow;
  source->minDistance = minDistance;
  source->maxDistance = maxDistance;
  source->volume = volume;
  source->clip = audioClip;
  source->loop = loop;
  source->dopplerLevel = 0.5f;
  // Two zero distances ask for a flat sound (blend 0); any other pair, such as 5 and 50, gives a
  // fully positional one (blend 1).
  source->spatialBlend = (minDistance == 0.f && maxDistance == 0.f) ? 0.f : 1.f;
  if (playNow && audioClip) source->play();
  // The lifetime is one clip length even for a looping sound, and zero without a clip. A caller
  // who asks for this must not keep the returned pointer beyond that time.
  if (destroyAfterFinished) GameObject::destroy(object, audioClip ? audioClip->length() : 0.f);

  if (go) {
    GameObject* holder = nullptr;
    // Gathers the sounds of one object under a single child, found by name and created on first
    // use, so repeated calls do not fill the object's own child list.
    for (const auto& child : go->children())
      if (child->name() == "All Audio Sources") holder = child.get();
    if (!holder) {
      holder = GameObject::create("All Audio Sources");
      holder->transform().setParent(&go->transform(), false);
    }
    object->transform().setParent(&holder->transform(), true);
  }
  return source;
}

}  // namespace game
