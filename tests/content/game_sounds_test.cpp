// The game's sounds as registered at start-up: every name resolves, levels stay below full scale,
// one-shots start and end without a click, loops join without one.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "tests/engine/audio/audio_test_util.h"
#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"

using namespace audiotest;
namespace sounds = content::sounds;

namespace {

// Renders each game sound by name and measures its samples, then checks the registered set through
// Resources. The parameter pairs a name with a loop flag, and the flag decides whether the ends
// are tested as a join or as a fade to silence. The plain tests below cover registration, the
// shared purchase clip and the pitch of the engine loop.
struct SoundCase {
  const char* name;
  bool loop;
};

class GameSounds : public ::testing::TestWithParam<SoundCase> {};

}  // namespace

TEST_P(GameSounds, HasSaneLevelsAndEdges) {
  const auto [name, loop] = GetParam();
  auto clip = content::renderGameSound(name);
  ASSERT_TRUE(clip) << name;
  const auto& s = clip->samples();
  EXPECT_EQ(clip->sampleRate(), 44100);
  EXPECT_GT(clip->length(), 0.02f);
  EXPECT_LT(clip->length(), 20.f);
  const float p = peak(s);
  // With the bound below, this keeps the peak between about 0.45 and 0.90 of full scale: -7 dB is
  // a gain of 0.447 and -0.9 dB one of 0.902.
  EXPECT_LE(p, engine::dbToGain(-0.9f)) << "clips";
  EXPECT_GE(p, engine::dbToGain(-7.f)) << "too quiet";
  EXPECT_GT(rms(s), 0.02f);
  if (loop) {
    // In a loop the last sample is followed by the first, so that jump is held to the size of the
    // steps found within the clip itself. A fixed limit would not suit both quiet and bright
    // loops.
    EXPECT_LE(std::abs(s.front() - s.back()), stepQuantile(s, 0.999f)) << "the loop clicks at its join";
  } else {
    EXPECT_LT(std::abs(s.front()), 1e-3f);
    EXPECT_LT(std::abs(s.back()), 1e-3f);
    // The last 64 samples span about 1.5 ms at 44100 Hz. A sudden drop there would still click
    // even if the final sample is near zero.
    EXPECT_LT(largestStep(slice(s, s.size() - 64, 64)), 0.05f) << "cut off at the end";
  }
}

// A new sound needs its own entry here to get the level and edge checks. The name function drops
// the first six characters, the length of "Audio/", because GoogleTest allows only letters, digits
// and underscores in a parameter's name.
INSTANTIATE_TEST_SUITE_P(
    All, GameSounds,
    ::testing::Values(SoundCase{sounds::kUiClick, false}, SoundCase{sounds::kSuccess, false},
                      SoundCase{sounds::kPurchase, false}, SoundCase{sounds::kFailure, false},
                      SoundCase{sounds::kCoin, false}, SoundCase{sounds::kBoost, false},
                      SoundCase{sounds::kMagnet, false}, SoundCase{sounds::kLaunch, false},
                      SoundCase{sounds::kCrash, false}, SoundCase{sounds::kBreak, false},
                      SoundCase{sounds::kSplash, false}, SoundCase{sounds::kSlingStretch, false},
                      SoundCase{sounds::kSlingRelease, false}, SoundCase{sounds::kEngineLoop, true},
                      SoundCase{sounds::kStuntDing, false}, SoundCase{sounds::kLevelComplete, false},
                      SoundCase{sounds::kRewardOpen, false}, SoundCase{sounds::kCashRegister, false},
                      SoundCase{sounds::kWindLoop, true}, SoundCase{sounds::kMusic, true}),
    [](const auto& info) { return std::string(info.param.name).substr(6); });

TEST(GameSoundRecipes, NamesAreUniqueAndAllRegistered) {
  const auto recipes = content::gameSoundRecipes();
  std::set<std::string> names;
  // A set's insert reports false for a name it already holds, so the message points at the
  // duplicate.
  for (const auto& r : recipes) EXPECT_TRUE(names.insert(r.name).second) << r.name;
  // Each recipe, the music, and the purchase alias of the success chime.
  EXPECT_EQ(content::registerGameSounds(), static_cast<int>(recipes.size()) + 1);
  for (const auto& r : recipes) EXPECT_TRUE(engine::Resources::load<engine::AudioClip>(r.name)) << r.name;
  auto music = engine::Resources::load<engine::AudioClip>(sounds::kMusic);
  ASSERT_TRUE(music);
  EXPECT_EQ(music->name(), sounds::kMusic);
  // Compares the loaded handles rather than the sound, so both names must lead to the same clip
  // object.
  EXPECT_EQ(engine::Resources::load<engine::AudioClip>(sounds::kPurchase),
            engine::Resources::load<engine::AudioClip>(sounds::kSuccess));
  EXPECT_FALSE(content::renderGameSound("Audio/Nothing"));
  engine::Resources::clear();
}

TEST(GameSoundRecipes, EngineHumFollowsThePitchOfItsSource) {
  // The car drives the hum through AudioSource::pitch, so the loop must be a steady low tone.
  for (const auto& r : content::gameSoundRecipes()) {
    if (r.name != sounds::kEngineLoop) continue;
    const auto s = engine::renderSamples(r);
    // A window of 16384 samples is about 0.37 s at 44100 Hz. The search runs from 20 to 400 Hz and
    // accepts 52 to 58 Hz.
    EXPECT_NEAR(dominantFrequency(slice(s, 0, 16384), r.sampleRate, 20.f, 400.f), 55.f, 3.f);
    // The two halves may differ in loudness by at most 15% of the whole: with an rms of 0.2, by
    // 0.03. A swell or fade along the loop would be heard again on every pass.
    EXPECT_NEAR(rms(slice(s, 0, s.size() / 2)), rms(slice(s, s.size() / 2, s.size() / 2)), 0.15f * rms(s));
  }
}
