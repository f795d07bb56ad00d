// The game's sounds as start-up registers them: every clip the sound manager's scene data names
// exists under that name, is audible without clipping, starts and ends without a click; loops and
// the music join seamlessly, and the music is a song rather than a short phrase on repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "audio_test_util.h"
#include "content/audio/GameMusic.h"
#include "content/audio/SoundRecipes.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Core.h"
#include "engine/core/Fields.h"
#include "engine/core/Resources.h"
#include "game/feedback/ButtonSound.h"
#include "game/feedback/SoundManager.h"

using namespace audiotest;
namespace sounds = content::sounds;

namespace {

// The clips are registered once for the whole suite and shared by its tests, which only read them.
// The count that registration returns is kept so that the first test can compare it with the names
// it expects. Tear-down empties the resource store, so later suites don't find these clips.
class GameSounds : public testing::Test {
 protected:
  static void SetUpTestSuite() { registered = content::registerGameSounds(); }
  static void TearDownTestSuite() { engine::Resources::clear(); }
  static std::shared_ptr<engine::AudioClip> clip(const char* name) { return engine::Resources::load<engine::AudioClip>(name); }
  static inline int registered = 0;
};

// This list only decides which clips get the join checks; a looping clip left out of it would be
// held to the silent start and end of a one-shot.
constexpr const char* kLoops[] = {sounds::kGear, sounds::kBooster, sounds::kEngineHum, sounds::kMusic};
// Names to expect besides those in the sound manager's table. Overlap with the table would do no
// harm, since both go into one set.
constexpr const char* kOthers[] = {sounds::kEngineHum, sounds::kPurchase, sounds::kFailure, sounds::kStuntLabel,
                                   sounds::kCountingPoints, sounds::kLabelSlide, sounds::kMusic};

bool isLoop(const std::string& name) {
  for (const char* l : kLoops)
    if (name == l) return true;
  return false;
}

// RMS over `seconds` on either side of the join of a loop.
std::pair<float, float> levelsAroundJoin(const std::vector<float>& s, int rate, float seconds) {
  // At 44100 samples a second, 0.05 s would give 2205 samples. The clip must hold at least n of
  // them, or the unsigned s.size() - n wraps round.
  const auto n = static_cast<std::size_t>(seconds * static_cast<float>(rate));
  return {rms(slice(s, s.size() - n, n)), rms(slice(s, 0, n))};
}

}  // namespace

TEST_F(GameSounds, EveryClipIsAudibleUnclippedAndJoinsWithoutAClick) {
  std::set<std::string> names;
  // The set drops duplicates, so a size equal to the table's proves that no two entries name the
  // same clip.
  for (const auto& c : content::kSoundManagerClips) names.insert(c.resource);
  EXPECT_EQ(names.size(), std::size(content::kSoundManagerClips)) << "two fields share a clip";
  for (const char* n : kOthers) names.insert(n);
  EXPECT_EQ(registered, static_cast<int>(names.size())) << "registered clips the table does not know, or missed some";

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto c = clip(name.c_str());
    ASSERT_TRUE(c);
    const auto& s = c->samples();
    EXPECT_EQ(c->name(), name);
    EXPECT_GT(c->length(), 0.02f);
    EXPECT_LT(c->length(), name == sounds::kMusic ? 120.f : 1.6f) << "effects stay short";
    const float p = peak(s);
    // As linear gains, the peak has to lie between about 0.40 (-8 dB) and 0.90 (-0.9 dB), and the
    // RMS above about 0.03 (-30 dB).
    EXPECT_LE(p, engine::dbToGain(-0.9f)) << "clips";
    EXPECT_GE(p, engine::dbToGain(-8.f)) << "too quiet";
    EXPECT_GT(rms(s), engine::dbToGain(-30.f)) << "nearly silent";
    if (isLoop(name)) {
      // On repeat the last sample is followed by the first, so that step is measured against the
      // clip's own large steps: a noisy clip may jump further at its join than a smooth one.
      EXPECT_LE(std::abs(s.front() - s.back()), stepQuantile(s, 0.999f)) << "the loop clicks at its join";
      if (name != sounds::kMusic) {  // the music's join is a downbeat; the effects hold a level
        const auto [before, after] = levelsAroundJoin(s, c->sampleRate(), 0.05f);
        EXPECT_NEAR(after / before, 1.f, 0.4f) << "the level jumps at the join";
        // The first fortieth, 0.04 s of a 1.6 s clip, must keep over half the RMS of the whole.
        EXPECT_GT(rms(slice(s, 0, s.size() / 40)), 0.5f * rms(s)) << "the crossfade dips";
      }
    } else {
      EXPECT_LT(std::abs(s.front()), 1e-3f);
      EXPECT_LT(std::abs(s.back()), 1e-3f);
      EXPECT_LT(largestStep(slice(s, s.size() - 64, 64)), 0.05f) << "cut off at the end";
    }
  }
  EXPECT_FALSE(content::renderGameSound("Audio/Nothing"));
}

TEST_F(GameSounds, SceneDataGivesTheSoundManagerEveryClip) {
  engine::Engine engine;
  auto* go = engine::GameObject::create("SoundManager");
  auto* sm = go->addComponent<game::SoundManager>();
  nlohmann::json data = nlohmann::json::object();
  // Builds the field-to-resource object that scene data would hold, so the component's own reader
  // resolves the names against the registered clips.
  for (const auto& c : content::kSoundManagerClips) data[c.field] = c.resource;
  engine::FieldReadContext ctx;
  std::vector<std::string> errors;
  EXPECT_TRUE(engine::ComponentType::of<game::SoundManager>().read(*sm, data, ctx, errors));
  EXPECT_TRUE(errors.empty()) << errors.front();
  using S = game::SoundManager;
  // The list is kept by hand: a new clip field is checked only once it is added here. All entries
  // must share one member type for the braces to deduce.
  for (auto member : {&S::ropeStretch, &S::carFly, &S::carLaunch, &S::carCrash, &S::flag, &S::cash, &S::uiClick,
                      &S::rewardUpgrade, &S::carUpgrade, &S::stringUpgrade, &S::tickSound, &S::Upgrade,
                      &S::levelComplete, &S::nextLevel, &S::scream, &S::gear, &S::carRelease, &S::flagPopUp,
                      &S::waterSplash, &S::booster, &S::success, &S::coinCollect, &S::slider, &S::skid,
                      &S::partsBreaking, &S::upgradeButton, &S::slingRelease, &S::coinSingle, &S::hoopCollect,
                      &S::boostCollect})
    EXPECT_TRUE(sm->*member) << "a clip field the table leaves empty";
  EXPECT_EQ(sm->uiClick->name(), game::C_ButtonSound::kClickClip) << "the button sound falls back to the click";
}

TEST_F(GameSounds, EngineHumIsASteadyLowToneForThePitchToMove) {
  auto c = clip(sounds::kEngineHum);
  ASSERT_TRUE(c);
  const auto& s = c->samples();
  // The strongest frequency between 20 and 400 Hz has to fall within 52 to 58 Hz.
  EXPECT_NEAR(dominantFrequency(slice(s, 0, 16384), c->sampleRate(), 20.f, 400.f), 55.f, 3.f);
  EXPECT_NEAR(rms(slice(s, 0, s.size() / 2)), rms(slice(s, s.size() / 2, s.size() / 2)), 0.15f * rms(s));
}

TEST_F(GameSounds, MusicIsALongSongOfDistinctSectionsThatLoops) {
  auto c = clip(sounds::kMusic);
  ASSERT_TRUE(c);
  const auto& s = c->samples();
  EXPECT_EQ(c->sampleRate(), content::kMusicSampleRate);
  // 32 bars of 4 beats, each 60 / bpm seconds: 120 bpm would give 64 s. The one-minute minimum
  // below therefore rules out tempos above 128 bpm.
  EXPECT_NEAR(c->length(), 32 * 4 * 60.f / content::kMusicBpm, 1e-3f);
  EXPECT_GE(c->length(), 60.f) << "a minute before it repeats";

  // Four eight-bar sections, each audible; and the song does not repeat any shorter stretch.
  const std::size_t section = s.size() / 4;
  for (std::size_t a = 0; a < 4; ++a) EXPECT_GT(rms(slice(s, a * section, section)), 0.3f * rms(s)) << "section " << a;
  const std::size_t bar = s.size() / 32;
  for (std::size_t bars : {1, 2, 4, 8, 16}) {
    std::vector<float> diff(s.size());
    // Subtracts the song from itself shifted by some bars, wrapping at the end as the loop does.
    // An exact repeat at that distance would leave silence, so a loud difference proves the
    // stretches differ. The 16-bar shift compares the two halves.
    for (std::size_t i = 0; i < s.size(); ++i) diff[i] = s[i] - s[(i + bars * bar) % s.size()];
    EXPECT_GT(rms(diff), 0.5f * rms(s)) << "it repeats every " << bars << " bars";
  }
  // The music sits under the effects.
  EXPECT_LT(rms(s), engine::dbToGain(-18.f));
}
