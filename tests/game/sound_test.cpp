// The sound table (clip, source, volume per request), the crash gate and the switches, on the
// audio system without a device.
#include "GameTestFixture.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "game/feedback/ButtonSound.h"
#include "game/feedback/SoundManager.h"

namespace game {
namespace {

using engine::AudioSource;
using engine::PlayerPrefs;

// Drives the sound manager, the audio source factory and the button sound through real engine
// frames, then reads back the state of the sources. The fixture lends its own audio system to the
// engine for the length of a test. Tests that need the manager call makeManager(), which wires six
// separate sources and a distinct clip per field, so each sound can be traced to the source it
// came out of. Stored switches must be written before makeManager(), because its closing frame
// applies them. Time moves only through engine.frame(), so fades, gates and clip ends are counted
// in steps of 1/60 s.
class SoundTest : public test::FreshStore {
 public:
  engine::AudioSystem audio{true};
  SoundManager* sm = nullptr;
  AudioSource *bg, *single, *collisions, *engineSrc, *looping, *car;

  // Play-on-awake is off so that a source that is playing can only have been started by the code
  // under test.
  AudioSource* source(const char* name) {
    auto* go = engine::GameObject::create(name);
    auto* s = go->addComponent<AudioSource>();
    s->playOnAwake = false;
    return s;
  }
  void SetUp() override {
    FreshStore::SetUp();
    // The engine is handed a pointer to a member of this fixture, so TearDown has to take it back
    // before the member is destroyed.
    engine.addSystem(&audio);
  }
  void TearDown() override {
    engine.removeSystem(&audio);
    FreshStore::TearDown();
  }
  void makeManager() {
    bg = source("bg"), single = source("single"), collisions = source("collisions");
    engineSrc = source("engine"), looping = source("looping"), car = source("car");
    auto* go = engine::GameObject::create("SoundManager");
    go->setActive(false);  // wired like a scene: references first, then awake
    sm = go->addComponent<SoundManager>();
    sm->bgAudioSource = bg, sm->singleEffectAudioSource = single, sm->collisionsAudioSource = collisions;
    sm->carEngineSource = engineSrc, sm->loopEffectAudioSource = looping, sm->carSounds = car;
    // 4410 samples, a tenth of a second at 44.1 kHz: long enough to be seen playing right after a
    // request, short enough to run out within a few frames.
    auto clip = [](const char* name) {
      return std::make_shared<engine::AudioClip>(name, std::vector<float>(44100 / 10, 0.1f));
    };
    // Pointers to members let one loop fill every field with a clip object of its own, clip0 to
    // clip29. A shared clip would make the later comparisons of looping->clip with booster and
    // gear pass for the wrong sound.
    SoundManager::Clip SoundManager::*clips[] = {
        &SoundManager::ropeStretch, &SoundManager::carCrash, &SoundManager::flag, &SoundManager::cash,
        &SoundManager::uiClick, &SoundManager::rewardUpgrade, &SoundManager::carUpgrade, &SoundManager::stringUpgrade,
        &SoundManager::tickSound, &SoundManager::Upgrade, &SoundManager::levelComplete, &SoundManager::nextLevel,
        &SoundManager::scream, &SoundManager::gear, &SoundManager::carRelease, &SoundManager::flagPopUp,
        &SoundManager::waterSplash, &SoundManager::booster, &SoundManager::success, &SoundManager::coinCollect,
        &SoundManager::slider, &SoundManager::skid, &SoundManager::partsBreaking, &SoundManager::upgradeButton,
        &SoundManager::coinSingle, &SoundManager::hoopCollect, &SoundManager::boostCollect, &SoundManager::carFly,
        &SoundManager::carLaunch, &SoundManager::slingRelease};
    int n = 0;
    for (auto member : clips) sm->*member = clip(("clip" + std::to_string(n++)).c_str());
    go->setActive(true);
    engine.frame(1 / 60.f);  // first frame: the stored switches apply
  }
  // Resets what a request may change. Volume 1 acts as a marker: no row of the table expects 1, so
  // a source still at 1 was not given a volume. Clips are left as they are, which the check after
  // the loop relies on.
  void quiet() {
    for (AudioSource* s : {bg, single, collisions, engineSrc, looping, car}) {
      s->stop();
      s->volume = 1.f;
    }
  }
};

TEST_F(SoundTest, EveryRequestPlaysOnItsSourceAtItsVolumeOrNotAtAll) {
  makeManager();
  // Where a request plays and where its volume goes are separate columns because they can differ:
  // Cash plays on looping but sets the volume of single, and Gear sets a volume without starting
  // anything.
  enum P { None, Single, Looping };
  struct Row {
    Audios audio;
    P playsOn;
    // Null means that no volume may change, as for CarFly and CarLaunch.
    AudioSource* SoundTest::*volumeOn;
    float volume;
  };
  // Differs from every fixed volume in the table, so a row that ends at 0.3 must have taken the
  // caller's value; LevelComplete is the one that does.
  const float caller = 0.3f;
  // CarCrash is left out because its result depends on elapsed time; it has its own test below.
  std::vector<Row> rows = {
      {Audios::RopeStretch, Single, &SoundTest::single, 0.6f}, {Audios::CarFly, None, nullptr, 0},
      {Audios::CarLaunch, None, nullptr, 0}, {Audios::Flag, Single, &SoundTest::single, 0.75f},
      {Audios::Cash, Looping, &SoundTest::single, 0.65f}, {Audios::UiClick, Single, &SoundTest::single, 0.75f},
      {Audios::RewardUpgrade, Single, &SoundTest::single, 0.35f}, {Audios::CarUpgrade, Single, &SoundTest::single, 0.35f},
      {Audios::StringUpgrade, Single, &SoundTest::single, 0.35f}, {Audios::UpgradeSound, Single, &SoundTest::single, 0.55f},
      {Audios::LevelComplete, Single, &SoundTest::single, caller}, {Audios::Scream, Single, &SoundTest::single, 0.55f},
      {Audios::Gear, None, &SoundTest::looping, 0.75f}, {Audios::CarRelease, Single, &SoundTest::single, 0.75f},
      {Audios::FlagPopUp, Single, &SoundTest::single, 0.65f}, {Audios::WaterSplash, Single, &SoundTest::single, 0.65f},
      {Audios::Booster, Looping, &SoundTest::looping, 0.4f}, {Audios::Success, Single, &SoundTest::single, 0.55f},
      {Audios::NextLevel, Single, &SoundTest::single, 0.55f}, {Audios::Tick, Single, &SoundTest::single, 0.6f},
      {Audios::CoinCollect, Single, &SoundTest::single, 0.75f}, {Audios::Slider, Single, &SoundTest::single, 0.55f},
      {Audios::Skid, Single, &SoundTest::single, 0.45f}, {Audios::PartsBreaking, Single, &SoundTest::single, 0.75f},
      {Audios::UpgradeBtn, Single, &SoundTest::single, 0.55f}, {Audios::SingleCoin, Single, &SoundTest::single, 0.75f},
      {Audios::Hoop, Single, &SoundTest::single, 0.55f}, {Audios::BoostCollect, Single, &SoundTest::single, 0.55f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(nameOf(r.audio));
    quiet();
    sm->PlayAudio(r.audio, caller);
    EXPECT_EQ(single->isPlaying(), r.playsOn == Single);
    EXPECT_EQ(looping->isPlaying(), r.playsOn == Looping);
    EXPECT_FALSE(collisions->isPlaying() || bg->isPlaying() || car->isPlaying() || engineSrc->isPlaying());
    // Checks the sources that should be untouched as well. For Cash, single must read 0.65 while
    // looping and collisions stay at 1; a null volumeOn matches none of the three, so all must
    // stay at 1.
    for (AudioSource* SoundTest::*s : {&SoundTest::single, &SoundTest::looping, &SoundTest::collisions})
      EXPECT_FLOAT_EQ((this->*s)->volume, s == r.volumeOn ? r.volume : 1.f);
  }
  // Booster comes after Gear in the table and quiet() keeps clips, so its clip is the one left
  // here.
  EXPECT_EQ(looping->clip, sm->booster) << "the booster becomes the looping source's clip";
  quiet();
  sm->PlayAudio(Audios::Gear, 0.5f);
  EXPECT_EQ(looping->clip, sm->gear);
  // Values just below, just above and far beyond the valid range must be ignored. The check that
  // follows also covers Gear, which swapped the clip without starting it.
  for (int outside : {-1, 29, 1000}) sm->PlayAudio(static_cast<Audios>(outside), 0.5f);
  EXPECT_FALSE(single->isPlaying() || looping->isPlaying() || collisions->isPlaying());
}

TEST_F(SoundTest, CrashSoundsComeAtMostOncePerGate) {
  makeManager();
  // Runs the given time in whole frames, then asks for a crash. Adding 0.5 rounds the count
  // instead of cutting it: 0.9 s gives 54 frames. The source is stopped first so that the result
  // reflects this request and not an earlier one.
  auto crashAfter = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.frame(1 / 60.f);
    collisions->stop();
    sm->PlayAudio(Audios::CarCrash, 0.6f);
    return collisions->isPlaying();
  };
  EXPECT_FALSE(crashAfter(0.5)) << "too soon after the manager was enabled";
  // About one second after enabling, the request passes. It comes only 0.5 s after the refused
  // one, so a refusal does not restart the wait; a crash that played does, as the next 0.5 s step
  // shows.
  EXPECT_TRUE(crashAfter(0.5));
  // The volume is worked out from the caller's: 0.6 gives 0.55 here, and 0.02 further down ends
  // below zero.
  EXPECT_FLOAT_EQ(collisions->volume, 0.55f);
  EXPECT_FALSE(crashAfter(0.5));
  EXPECT_TRUE(crashAfter(0.9));
  EXPECT_TRUE(crashAfter(0.9));
  // Opens the gate by hand, since no frame has passed since the last crash.
  sm->_breakSoundDelay = -10;
  sm->PlayAudio(Audios::CarCrash, 0.02f);
  EXPECT_LT(collisions->volume, 0.f);
  // The gain is read after a frame so that the audio system has taken in the new volume.
  engine.frame(1 / 60.f);
  EXPECT_EQ(collisions->computedGain(), 0.f) << "a negative volume is silent";
}

TEST_F(SoundTest, StoredSwitchesApplyOnTheFirstFrameAndTheSettingsToggleThem) {
  // Sound governs the five effect sources and Music only the background one, so both keys are
  // written before the manager exists.
  PlayerPrefs::setInt("Sound", 0);
  PlayerPrefs::setInt("Music", 2);  // only 1 is on
  makeManager();
  EXPECT_FALSE(bg->enabled());
  for (AudioSource* s : {single, collisions, engineSrc, looping, car}) EXPECT_FALSE(s->enabled());
  sm->PlayAudio(Audios::UiClick, 0.5f);
  EXPECT_FLOAT_EQ(single->volume, 0.75f) << "volumes are still set";
  EXPECT_FALSE(single->isPlaying());

  // Haptics have no source to inspect, so the test counts the event instead.
  int haptic = 0;
  sm->onHapticToggle.add([&](bool) { ++haptic; });
  sm->SoundToggleInvoke(true);
  sm->MusicToggleInvoke(true);
  sm->HapticToggleInvoke(false);
  EXPECT_TRUE(single->enabled() && bg->enabled());
  EXPECT_EQ(haptic, 1);
  sm->PlayAudio(Audios::UiClick, 0.5f);
  EXPECT_TRUE(single->isPlaying());

  // A disabled manager no longer follows the switches.
  sm->setEnabled(false);
  sm->SoundToggleInvoke(false);
  // Still enabled from the earlier switch to true, which shows that the last call had no effect.
  EXPECT_TRUE(single->enabled());
}

TEST_F(SoundTest, EngineHumFadesInFollowsThePitchAndStopsAfterFadingOut) {
  makeManager();
  // makeManager() gives the engine source no clip. Looping is needed because the clip lasts 0.1 s
  // and the hum is followed for over a second.
  engineSrc->clip = sm->carFly;
  engineSrc->loop = true;
  sm->PlayCarEngineSound();
  EXPECT_TRUE(engineSrc->isPlaying());
  EXPECT_FLOAT_EQ(engineSrc->volume, 0.f);
  // 40 frames, about 0.67 s, are enough for the fade from 0 to full volume.
  for (int i = 0; i < 40; ++i) engine.frame(1 / 60.f);
  EXPECT_FLOAT_EQ(engineSrc->volume, 1.f);
  sm->ChangeCarEnginePitch(2.f, {1, 2, 3});
  EXPECT_FLOAT_EQ(engineSrc->pitch, 2.f);
  // The pitch call also moves the manager's own object to the given position.
  EXPECT_EQ(sm->transform().position(), engine::Vec3(1, 2, 3));
  sm->StopCarEngineSound();
  // A quarter of a second into the fade the source must still be audible; after 40 frames in all
  // it has stopped, with its volume put back to 1.
  for (int i = 0; i < 15; ++i) engine.frame(1 / 60.f);
  EXPECT_TRUE(engineSrc->isPlaying());
  EXPECT_LT(engineSrc->volume, 1.f);
  for (int i = 0; i < 25; ++i) engine.frame(1 / 60.f);
  EXPECT_FALSE(engineSrc->isPlaying());
  EXPECT_FLOAT_EQ(engineSrc->volume, 1.f);
}

TEST_F(SoundTest, NewAudioSourceGoesUnderTheObjectsAudioHolder) {
  auto* parent = engine::GameObject::create("car");
  parent->transform().setPosition({5, 0, 0});
  auto clip = std::make_shared<engine::AudioClip>("tick", std::vector<float>(4410, 0.1f));
  AudioSource* a = C_AudioSource::NewAudioSource(parent, "horn", 1, 50, 0.8f, clip, false, true, true);
  AudioSource* b = C_AudioSource::NewAudioSource(parent, "skid", 0, 0, 1, clip, true, false, false);
  // Two sources but one child: the second call reuses the holder made by the first. Asserted,
  // since the next lines index into the list.
  ASSERT_EQ(parent->children().size(), 1u);
  EXPECT_EQ(parent->children()[0]->name(), "All Audio Sources");
  EXPECT_EQ(a->gameObject().parent(), parent->children()[0].get());
  EXPECT_EQ(b->gameObject().parent(), parent->children()[0].get());
  EXPECT_EQ(a->gameObject().transform().position(), engine::Vec3(5, 0, 0));
  EXPECT_FLOAT_EQ(a->spatialBlend, 1.f);
  EXPECT_FLOAT_EQ(b->spatialBlend, 0.f);
  EXPECT_FLOAT_EQ(a->dopplerLevel, 0.5f);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
  // The reference turns false when its object is destroyed, where the raw pointer would dangle.
  // Twelve frames are 0.2 s, twice the clip's length.
  engine::Ref<AudioSource> gone = a;
  for (int i = 0; i < 12; ++i) engine.frame(1 / 60.f);
  EXPECT_FALSE(gone) << "destroyed once its clip has played";

  // With neither parent nor clip a source is still made, at the root of the scene.
  AudioSource* flat = C_AudioSource::NewAudioSource(nullptr, "click", 0, 0, 1, nullptr, false, true, true);
  EXPECT_EQ(flat->gameObject().parent(), nullptr);
}

TEST_F(SoundTest, ButtonPressPlaysThePurchaseClipOrTheClickAsAFlatOneShot) {
  auto click = std::make_shared<engine::AudioClip>(C_ButtonSound::kClickClip, std::vector<float>(4410, 0.1f));
  engine::Resources::registerAsset<engine::AudioClip>(C_ButtonSound::kClickClip, click);
  auto* go = engine::GameObject::create("buyButton");
  auto* button = go->addComponent<engine::Button>();
  auto* press = go->addComponent<C_ButtonSound>();
  // The component has found the Button on its own object by now, which is why the button is added
  // first.
  EXPECT_EQ(press->button.get(), button);
  auto* scenes = &engine::SceneManager::get();
  engine::PointerEventData e;

  // Makes a full press and looks for the result by name, as the object that plays the sound is
  // named after its clip. Returns null if no such object exists.
  auto pressed = [&](const std::string& name) -> AudioSource* {
    button->onPointerDown(e);
    button->onPointerUp(e);
    engine::GameObject* made = scenes->findByName(name);
    return made ? made->getComponent<AudioSource>() : nullptr;
  };
  AudioSource* s = pressed(C_ButtonSound::kClickClip);
  ASSERT_TRUE(s) << "no purchase clip: the click";
  EXPECT_EQ(s->clip, click);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->spatialBlend, 0.f);
  EXPECT_FLOAT_EQ(s->volume, 1.f);
  EXPECT_EQ(s->gameObject().parent(), nullptr);
  engine::Ref<AudioSource> gone = s;
  for (int i = 0; i < 12; ++i) engine.frame(1 / 60.f);
  EXPECT_FALSE(gone) << "destroyed once played";

  press->purchaseClip = std::make_shared<engine::AudioClip>("Audio/Purchase", std::vector<float>(4410, 0.1f));
  ASSERT_TRUE(pressed("Audio/Purchase"));
  // The object from the last press must be gone, with a frame for the destruction to take effect,
  // or the search by name would find it and the silent press would seem to have played.
  engine::GameObject::destroy(scenes->findByName("Audio/Purchase"));
  engine.frame(1 / 60.f);
  button->interactable = false;
  EXPECT_FALSE(pressed("Audio/Purchase")) << "a button that cannot be pressed is silent";
  // Registered assets are global, so the click clip is dropped before other tests run.
  engine::Resources::clear();
}

}  // namespace
}  // namespace game
