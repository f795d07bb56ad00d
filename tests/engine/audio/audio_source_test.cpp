// Playback state of sources through the real engine frame loop. Every case runs twice: silent, and
// on OpenAL's null device; the state must be the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioWorld.h"
#include "engine/core/Core.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60.f;

// Sine of amplitude 0.5 at about 440 Hz: 0.0627 rad per sample * 44100 / 2 pi. The sample count is
// cut to a whole number, 22050 for 0.5 s. No rate is handed to the clip, so its own must be 44100
// for `seconds` to hold.
std::shared_ptr<AudioClip> toneClip(const char* name, float seconds) {
  std::vector<float> s(static_cast<std::size_t>(seconds * 44100.f));
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0627f);
  return std::make_shared<AudioClip>(name, std::move(s));
}

// The parameter goes straight to AudioSystem: true asks for the silent mode, false for a device.
// The engine member exists before SetUp builds the audio system, and TearDown drops that system
// while the engine is still alive.
class AudioState : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The 0 keeps a value already set in the environment. The call has to come before AudioSystem
    // is built, or a device could be picked without it.
    setenv("ALSOFT_DRIVERS", "null", 0);  // never a real speaker, even outside CTest
    AudioListener::setPause(false);
    AudioListener::setVolume(1.f);
    audio = std::make_unique<AudioSystem>(GetParam());
    // Without this check, a device that fails to open could leave both runs testing the silent
    // path.
    if (!GetParam()) {
      ASSERT_FALSE(audio->silent()) << "the null device should open";
    }
  }
  void TearDown() override {
    AudioListener::setPause(false);
    audio.reset();
  }

  AudioSource* makeSource(std::shared_ptr<AudioClip> clip = nullptr, const char* name = "speaker") {
    GameObject* go = GameObject::create(name);
    auto* s = go->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
  }
  // Steps whole frames until `seconds` is reached, rounding up: 0.125 s takes 8 frames, or 0.133
  // s. The 1e-4 margin absorbs the rounding error that builds up in t, so 0.5 s gives 30 frames
  // and not a 31st.
  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) engine.frame(kFrame);
  }

  Engine engine;
  std::unique_ptr<AudioSystem> audio;
  std::shared_ptr<AudioClip> clip = toneClip("tone", 0.5f);
};

}  // namespace

TEST_P(AudioState, ClipPlaysForItsLengthScaledByPitch) {
  for (float pitch : {1.f, 2.f, 0.5f}) {
    SCOPED_TRACE(pitch);
    AudioSource* s = makeSource(clip);
    s->pitch = pitch;
    s->play();
    EXPECT_TRUE(s->isPlaying());
    const float length = clip->length() / pitch;
    run(length * 0.5f);
    EXPECT_TRUE(s->isPlaying());
    // time() counts seconds of the clip, not of playback. One frame moves it by pitch * kFrame: at
    // pitch 2, 8 frames give 0.267 against the expected 0.25, inside the 0.034 allowed.
    EXPECT_NEAR(s->time(), clip->length() * 0.5f, pitch * kFrame * 1.01f);
    run(length * 0.5f + 2 * kFrame);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.f);
    EXPECT_EQ(audio->activeVoiceCount(), 0);
  }
}

TEST_P(AudioState, AClipWhoseSamplesAreStillRenderingPlaysOnceTheyArriveAndAFailedOneIsSilent) {
  std::promise<std::vector<float>> later;
  auto pending = std::make_shared<AudioClip>("later", later.get_future().share(), AudioClip::kDefaultSampleRate);
  EXPECT_FALSE(pending->ready());
  // The promise is moved into the thread since it cannot be copied. Joining at once means the
  // samples have arrived before ready() is asked again, so the result does not depend on timing.
  std::thread([p = std::move(later), samples = clip->samples()]() mutable { p.set_value(samples); }).join();
  EXPECT_TRUE(pending->ready());
  AudioSource* s = makeSource(pending);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(pending->sampleCount(), clip->sampleCount());

  std::promise<std::vector<float>> failing;
  // The failure is stored before the clip is built. The clip must turn it into a length of 0; an
  // exception that got out would fail the test.
  failing.set_exception(std::make_exception_ptr(std::runtime_error("no memory")));
  AudioClip broken("broken", failing.get_future().share());
  EXPECT_EQ(broken.sampleCount(), 0u);
  EXPECT_EQ(broken.length(), 0.f);
}

// Comparisons such as < and >= are false for NaN, so a NaN that reached the playhead could keep an
// end check from ever firing.
TEST_P(AudioState, NanSettingsFallBackAndTheClipStillEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AudioSource* s = makeSource(clip);
  s->pitch = s->volume = s->spatialBlend = s->minDistance = nan;
  s->play();
  s->setTime(nan);
  s->playOneShot(clip, nan);
  run(kFrame);
  EXPECT_EQ(s->computedPitch(), 1.f);
  EXPECT_EQ(s->computedGain(), 0.f);
  // Exactly one frame at pitch 1, which also shows that setTime(nan) left the playhead at 0.
  EXPECT_EQ(s->time(), kFrame);
  run(clip->length() + 2 * kFrame);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio->activeVoiceCount(), 0);
}

TEST_P(AudioState, LoopKeepsPlayingAndWrapsUntilStopped) {
  AudioSource* s = makeSource(clip);
  s->loop = true;
  s->play();
  run(1.25f);  // two and a half times the clip
  EXPECT_TRUE(s->isPlaying());
  // The position within the current pass, 1.25 - 2 * 0.5, not the total time played.
  EXPECT_NEAR(s->time(), 0.25f, 2 * kFrame);
  s->loop = false;  // takes effect on the running clip: it ends at its end
  run(0.3f);
  EXPECT_FALSE(s->isPlaying());

  s->loop = true;
  s->play();
  run(0.1f);
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_EQ(audio->activeVoiceCount(), 0);
}

TEST_P(AudioState, PlayRestartsAndSeekMovesThePlayhead) {
  AudioSource* s = makeSource(clip);
  s->play();
  run(0.3f);
  // On a running source play() starts over; on a paused one it continues, as the pause test
  // checks.
  s->play();
  EXPECT_EQ(s->time(), 0.f);
  // Leaves 0.05 s of the clip. Without the seek, the next 0.1 s would not end it.
  s->setTime(0.45f);
  run(0.1f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioState, PauseHoldsThePlayheadAndPlayContinues) {
  AudioSource* s = makeSource(clip);
  s->play();
  run(0.2f);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  const float at = s->time();
  run(1.f);
  EXPECT_EQ(s->time(), at);
  s->play();  // continues where it was
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), at);
  // The stretches add up to 0.2 + 0.2 + 0.15 = 0.55 s, past the 0.5 s clip. Had play() or
  // unPause() started over, it would still be running at the end.
  run(0.2f);
  s->pause();
  s->unPause();
  run(0.15f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_P(AudioState, OneShotsOverlapTheClipAndEndOnTheirOwn) {
  auto blip = toneClip("blip", 0.1f);
  AudioSource* s = makeSource(clip);
  s->playOneShot(blip);
  EXPECT_TRUE(s->isPlaying());  // a one-shot alone counts as playing
  s->playOneShot(blip, 0.5f);
  s->play();
  EXPECT_EQ(audio->activeVoiceCount(), 3);
  run(0.15f);
  EXPECT_EQ(audio->activeVoiceCount(), 1);  // the one-shots are over, the clip is not
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.15f, 2 * kFrame);
  s->playOneShot(blip);
  s->stop();  // stops one-shots too
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio->activeVoiceCount(), 0);
}

TEST_P(AudioState, FullPoolStealsTheOldestOneShotButNeverAClip) {
  AudioSource* music = makeSource(clip, "music");
  music->loop = true;
  music->play();
  AudioSource* fx = makeSource(nullptr, "fx");
  auto longShot = toneClip("long", 2.f);
  // Music holds one voice, so kVoiceCount - 1 are left for one-shots and the last 9 must take over
  // a voice in use. At 2 s each, none ends by itself before fx is stopped.
  for (int i = 0; i < AudioSystem::kVoiceCount + 8; ++i) fx->playOneShot(longShot);
  EXPECT_EQ(audio->activeVoiceCount(), AudioSystem::kVoiceCount);
  EXPECT_TRUE(music->isPlaying());
  run(0.1f);
  EXPECT_NEAR(music->time(), 0.1f, 2 * kFrame);

  // All voices held by looping clips: a new one cannot play (logged) and nothing breaks.
  fx->stop();
  std::vector<AudioSource*> loops;
  // Starts at 1 because music still holds a voice.
  for (int i = 1; i < AudioSystem::kVoiceCount; ++i) {
    loops.push_back(makeSource(clip, "loop"));
    loops.back()->loop = true;
    loops.back()->play();
  }
  EXPECT_EQ(audio->activeVoiceCount(), AudioSystem::kVoiceCount);
  AudioSource* late = makeSource(clip, "late");
  late->play();
  EXPECT_FALSE(late->isPlaying());
  EXPECT_TRUE(music->isPlaying());
}

TEST_P(AudioState, DisablingOrDestroyingStopsAndPlayOnAwakePlaysOnEnable) {
  AudioSource* s = makeSource(clip);
  s->play();
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->play();  // disabled: logged, nothing plays
  EXPECT_FALSE(s->isPlaying());
  s->playOnAwake = true;
  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  s->gameObject().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->gameObject().setActive(true);
  EXPECT_TRUE(s->isPlaying());

  GameObject::destroy(&s->gameObject());
  // The count is read after a frame, so it does not matter whether destroy() acts at once or
  // during that frame.
  engine.frame(kFrame);
  EXPECT_EQ(audio->activeVoiceCount(), 0);
}

TEST_P(AudioState, AssigningAnotherClipStopsTheOldOne) {
  AudioSource* s = makeSource(clip);
  // Looping rules out that the old clip simply ran out.
  s->loop = true;
  s->play();
  s->clip = toneClip("other", 0.3f);
  engine.frame(kFrame);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
}

TEST_P(AudioState, ListenerPauseHoldsAllButIgnoringSources) {
  AudioSource* game = makeSource(clip, "game");
  AudioSource* ui = makeSource(clip, "ui");
  ui->ignoreListenerPause = true;
  game->play();
  ui->play();
  run(0.1f);
  AudioListener::setPause(true);
  run(0.2f);
  // Game must stay at 0.1 while ui runs on to 0.1 + 0.2 = 0.3, still short of the clip's end.
  EXPECT_NEAR(game->time(), 0.1f, 2 * kFrame);
  EXPECT_NEAR(ui->time(), 0.3f, 2 * kFrame);
  AudioListener::setPause(false);
  run(0.1f);
  EXPECT_NEAR(game->time(), 0.2f, 2 * kFrame);
}

TEST_P(AudioState, AudioRunsOnRealTimeWhileTheGameIsFrozen) {
  AudioSource* s = makeSource(clip);
  s->play();
  // Scale 0 stops game time, yet the playhead must follow the frame time handed to the engine.
  Time::setTimeScale(0.f);
  run(0.2f);
  Time::setTimeScale(1.f);
  EXPECT_NEAR(s->time(), 0.2f, 2 * kFrame);
}

struct DistanceCase {
  AudioRolloffMode mode;
  float spatialBlend;
  float distance;  // m
  float gain;
};
class AudioDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(AudioDistance, GainFollowsRolloffAndBlend) {
  const auto c = GetParam();
  Engine engine;
  AudioSystem audio(true);
  GameObject* ears = GameObject::create("ears");
  ears->addComponent<AudioListener>();
  // The ears sit off the origin, so a distance measured from the origin instead of the listener
  // would give the wrong gain.
  ears->transform().setPosition({10, 0, 0});
  GameObject* go = GameObject::create("src");
  go->transform().setPosition({10, 0, c.distance});
  auto* s = go->addComponent<AudioSource>();
  s->playOnAwake = false;
  s->clip = toneClip("tone", 1.f);
  s->volume = 0.8f;
  s->spatialBlend = c.spatialBlend;
  s->rolloffMode = c.mode;
  s->minDistance = 2.f;
  s->maxDistance = 50.f;
  s->loop = true;
  s->play();
  engine.frame(kFrame);
  EXPECT_NEAR(s->computedGain(), 0.8f * c.gain, 1e-4f);
  s->mute = true;
  engine.frame(kFrame);
  EXPECT_EQ(s->computedGain(), 0.f);
  EXPECT_TRUE(s->isPlaying());  // muted sources keep playing
}

// With min 2 and max 50, linear falls as (50 - d) / 48, so 26 m gives 24 / 48 = 0.5. Logarithmic
// past the maximum stays at 2 / 50 = 0.04. The blend mixes attenuated and full level: 0.5 * 0.5 +
// 0.5 * 1 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Rolloff, AudioDistance,
    ::testing::Values(DistanceCase{AudioRolloffMode::Logarithmic, 1.f, 1.f, 1.f},     // inside min
                      DistanceCase{AudioRolloffMode::Logarithmic, 1.f, 8.f, 0.25f},   // min / d
                      DistanceCase{AudioRolloffMode::Logarithmic, 1.f, 500.f, 0.04f}, // held past max
                      DistanceCase{AudioRolloffMode::Linear, 1.f, 26.f, 0.5f},
                      DistanceCase{AudioRolloffMode::Linear, 1.f, 80.f, 0.f},
                      DistanceCase{AudioRolloffMode::Linear, 0.5f, 26.f, 0.75f},     // half 3D
                      DistanceCase{AudioRolloffMode::Linear, 0.f, 80.f, 1.f}));      // 2D: no attenuation

TEST(AudioDoppler, ApproachRaisesAndRecedingLowersThePitch) {
  Engine engine;
  AudioSystem audio(true);
  GameObject::create("ears")->addComponent<AudioListener>();
  // Moves one looping car along z and returns its last pitch. Positive speed takes it from z = 100
  // towards 0, half a metre per frame at 30 m/s; negative speed takes it away.
  auto pitchAt = [&](float speed, float level, float blend) {
    GameObject* go = GameObject::create("car");
    go->transform().setPosition({0, 0, 100});
    auto* s = go->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = toneClip("hum", 1.f);
    s->loop = true;
    s->spatialBlend = blend;
    s->dopplerLevel = level;
    s->play();
    // No velocity is set anywhere; it has to come from the change in position between frames, so
    // several are run.
    for (int i = 0; i < 3; ++i) {
      go->transform().translate({0, 0, -speed * kFrame}, Space::World);
      engine.frame(kFrame);
    }
    const float p = s->computedPitch();
    GameObject::destroy(go);
    engine.frame(kFrame);
    return p;
  };
  const float c = AudioSystem::kSpeedOfSound;
  // A source approaching a resting listener at speed v is heard at c / (c - v), above 1; a
  // receding one at c / (c + v), below 1.
  EXPECT_NEAR(pitchAt(30.f, 1.f, 1.f), c / (c - 30.f), 1e-3f);
  EXPECT_NEAR(pitchAt(-30.f, 1.f, 1.f), c / (c + 30.f), 1e-3f);
  EXPECT_FLOAT_EQ(pitchAt(30.f, 0.f, 1.f), 1.f);
  EXPECT_FLOAT_EQ(pitchAt(30.f, 1.f, 0.f), 1.f);  // 2D sounds do not shift
}

TEST(AudioSourceInspect, ReportsClipAndState) {
  Engine engine;
  AudioSystem audio(true);
  auto* s = GameObject::create("src")->addComponent<AudioSource>();
  s->playOnAwake = false;
  nlohmann::json j = s->componentType().toJson(s);
  EXPECT_TRUE(j["clip"].is_null());
  s->clip = toneClip("Audio/Tone", 1.f);
  s->volume = 0.5f;
  s->loop = true;
  s->play();
  j = s->componentType().toJson(s);
  EXPECT_EQ(j["clip"], "Audio/Tone");
  EXPECT_EQ(j["volume"], 0.5f);
  EXPECT_EQ(j["pitch"], 1.f);
  EXPECT_EQ(j["loop"], true);
  EXPECT_EQ(j["isPlaying"], true);
  EXPECT_EQ(j["enabled"], true);

  AudioListener::setVolume(0.25f);
  auto* ears = GameObject::create("ears")->addComponent<AudioListener>();
  j = componentTypeOf<AudioListener>().toJson(ears);
  EXPECT_EQ(j["volume"], 0.25f);
  EXPECT_EQ(j["pause"], false);
  EXPECT_EQ(j["active"], true);
  // The engine's volume and pause are set through any listener.
  std::vector<std::string> errors;
  FieldReadContext ctx;
  // Read through `ears`, yet the values must show up in the static getters, replacing the 0.25 set
  // above.
  EXPECT_TRUE(componentTypeOf<AudioListener>().read(*ears, {{"volume", 0.5}, {"pause", true}}, ctx, errors));
  EXPECT_EQ(AudioListener::volume(), 0.5f);
  EXPECT_TRUE(AudioListener::pause());
  AudioListener::setPause(false);
  AudioListener::setVolume(1.f);
}

TEST(AudioWithoutSystem, PlayDoesNothing) {
  Engine engine;
  auto* s = GameObject::create("src")->addComponent<AudioSource>();
  s->clip = toneClip("tone", 1.f);
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
}

TEST(AudioWorld, EachEngineHearsOnlyItsOwnListenersAndSystem) {
  Engine a;
  AudioSystem audioA(true);
  auto* earsA = GameObject::create("earsA")->addComponent<AudioListener>();
  auto* srcA = GameObject::create("srcA")->addComponent<AudioSource>();
  srcA->playOnAwake = false;
  srcA->clip = toneClip("tone", 1.f);
  {
    // Creating b makes it the current engine, so the static calls and GameObject::create in this
    // block refer to b until it is destroyed.
    Engine b;
    EXPECT_EQ(AudioSystem::current(), nullptr);  // b has none of its own
    EXPECT_EQ(AudioListener::active(), nullptr);
    auto* srcB = GameObject::create("srcB")->addComponent<AudioSource>();
    srcB->clip = srcA->clip;
    srcB->play();
    EXPECT_FALSE(srcB->isPlaying());  // never on a's voices
    AudioSystem audioB(true);
    auto* earsB = GameObject::create("earsB")->addComponent<AudioListener>();
    AudioListener::setPause(true);
    EXPECT_EQ(AudioSystem::current(), &audioB);
    EXPECT_EQ(AudioListener::active(b), earsB);
    EXPECT_EQ(AudioListener::active(a), earsA);
    EXPECT_FALSE(AudioWorld::of(a).pause);
    // srcA belongs to a, so it plays through audioA although b is current.
    srcA->play();
    EXPECT_TRUE(srcA->isPlaying());
    EXPECT_EQ(audioA.activeVoiceCount(), 1);
    EXPECT_EQ(audioB.activeVoiceCount(), 0);
  }
  EXPECT_EQ(AudioSystem::current(), &audioA);
  EXPECT_EQ(AudioListener::active(), earsA);
  EXPECT_FALSE(AudioListener::pause());
}

TEST(AudioSourceFields, ReadsEverySettingFromData) {
  Engine engine;
  auto* s = GameObject::create("speaker")->addComponent<AudioSource>();
  std::vector<std::string> errors;
  FieldReadContext ctx;
  // One bad entry must not stop the others: the unknown clip gives one error and the remaining
  // fields are still set.
  componentTypeOf<AudioSource>().read(*s, 
                    {{"volume", 0.5}, {"pitch", 1.5}, {"loop", true}, {"playOnAwake", false}, {"mute", true},
                     {"ignoreListenerPause", true}, {"spatialBlend", 1}, {"minDistance", 2}, {"maxDistance", 40},
                     {"rolloffMode", "Linear"}, {"dopplerLevel", 0}, {"clip", "no such clip"}},
                    ctx, errors);
  // ASSERT rather than EXPECT, as the next line indexes errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no such clip"), std::string::npos) << errors[0];
  EXPECT_EQ(s->rolloffMode, AudioRolloffMode::Linear);
  EXPECT_EQ(s->maxDistance, 40.f);
  EXPECT_TRUE(s->ignoreListenerPause);
  EXPECT_EQ(componentTypeOf<AudioSource>().toJson(s)["rolloffMode"], "Linear");
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioState, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Silent" : "NullDevice"; });
