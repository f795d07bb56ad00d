// The haptics facility: every kind is recorded, patterns reach the rumble sink pulse by pulse as
// time passes, and a disabled facility does nothing.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Haptics.h"

using namespace engine;

namespace {

// Compared exactly, floats included, which works as long as the sink receives the pattern's values
// unchanged.
struct Pulse {
  float low, high;
  int ms;
  bool operator==(const Pulse&) const = default;
};

class HapticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Haptics::setRumbleSink(nullptr);
    Haptics::setEnabled(true);
    Haptics::clearHistory();
  }
  // Haptics is reached through static calls, so its state outlives a test. Resetting here also
  // drops the sink, whose lambda holds `this`, before the fixture is destroyed.
  void TearDown() override { SetUp(); }
  void connectPad() {
    Haptics::setRumbleSink([this](float low, float high, int ms) { pulses.push_back({low, high, ms}); });
  }
  // Pulses a pattern sends: the non-silent steps.
  static std::vector<Pulse> expected(HapticKind kind) {
    std::vector<Pulse> out;
    for (const HapticPulse& p : Haptics::pattern(kind))
      if (p.low > 0 || p.high > 0) out.push_back({p.low, p.high, p.ms});
    return out;
  }
  std::vector<Pulse> pulses;
};

constexpr HapticKind kAll[] = {HapticKind::Selection,   HapticKind::Success,      HapticKind::Warning,
                               HapticKind::Failure,     HapticKind::LightImpact,  HapticKind::MediumImpact,
                               HapticKind::HeavyImpact};

}  // namespace

TEST_F(HapticsTest, EveryKindIsRecordedWithoutAPad) {
  for (HapticKind k : kAll) Haptics::play(k);
  ASSERT_EQ(Haptics::history().size(), std::size(kAll));
  for (std::size_t i = 0; i < std::size(kAll); ++i) EXPECT_EQ(Haptics::history()[i].kind, kAll[i]);
  // With no sink there is nothing to pump, so a recorded kind must not leave a pattern running.
  EXPECT_FALSE(Haptics::busy());
}

TEST_F(HapticsTest, KindsHaveDistinctPatternsAndNames) {
  for (HapticKind a : kAll) {
    EXPECT_FALSE(Haptics::pattern(a).empty());
    HapticKind parsed{};
    ASSERT_TRUE(parseHapticKind(toString(a), parsed));
    EXPECT_EQ(parsed, a);
    for (HapticKind b : kAll)
      if (a != b) {
        EXPECT_NE(expected(a), expected(b)) << toString(a) << " vs " << toString(b);
      }
  }
  HapticKind k{};
  EXPECT_TRUE(parseHapticKind("heavyimpact", k));
  EXPECT_EQ(k, HapticKind::HeavyImpact);
  EXPECT_FALSE(parseHapticKind("Explosion", k));
  // Pins the numeric value as well as the name, so reordering the enum shows up here.
  EXPECT_EQ(static_cast<int>(HapticKind::HeavyImpact), 6);
}

TEST_F(HapticsTest, WholePatternReachesTheSinkOverTime) {
  connectPad();
  for (HapticKind k : kAll) {
    SCOPED_TRACE(toString(k));
    pulses.clear();
    Haptics::play(k);
    ASSERT_FALSE(pulses.empty());  // the first pulse starts at once
    EXPECT_EQ(pulses.front(), expected(k).front());
    // At most 60 steps of 10 ms: a pattern that does not finish within 0.6 s fails the test
    // instead of hanging it.
    for (int i = 0; i < 60 && Haptics::busy(); ++i) Haptics::update(0.01f);
    EXPECT_FALSE(Haptics::busy());
    EXPECT_EQ(pulses, expected(k));
  }
}

TEST_F(HapticsTest, LaterPulsesWaitForTheirTime) {
  connectPad();
  Haptics::play(HapticKind::Success);  // 40 ms pulse, 70 ms pause, then the second pulse
  ASSERT_EQ(pulses.size(), 1u);
  // The second pulse is due at 40 + 70 = 110 ms. At 100 ms it must still wait; the next update
  // reaches 120 ms and releases it.
  Haptics::update(0.1f);
  EXPECT_EQ(pulses.size(), 1u);
  Haptics::update(0.02f);
  EXPECT_EQ(pulses.size(), 2u);
}

TEST_F(HapticsTest, ANewKindReplacesTheRunningPattern) {
  connectPad();
  Haptics::play(HapticKind::Failure);
  Haptics::play(HapticKind::Selection);
  for (int i = 0; i < 50; ++i) Haptics::update(0.01f);
  // One pulse from Failure, sent at once by play(), and one from Selection. Half a second of
  // updates gives leftover Failure pulses time to show up, which would raise the count.
  ASSERT_EQ(pulses.size(), 2u);
  EXPECT_EQ(pulses[1], expected(HapticKind::Selection).front());
}

TEST_F(HapticsTest, PadRemovedMidPatternStopsIt) {
  connectPad();
  Haptics::play(HapticKind::Warning);
  Haptics::setRumbleSink(nullptr);
  EXPECT_FALSE(Haptics::busy());
  Haptics::update(1.f);
  // The one pulse is the one play() sent before the sink was removed; a long update must add
  // nothing.
  EXPECT_EQ(pulses.size(), 1u);
}

TEST_F(HapticsTest, DisabledDoesNothing) {
  connectPad();
  Haptics::setEnabled(false);
  Haptics::play(HapticKind::HeavyImpact);
  EXPECT_TRUE(pulses.empty());
  EXPECT_TRUE(Haptics::history().empty());
}

TEST_F(HapticsTest, HistoryIsBoundedAndTimedByTheEngine) {
  for (std::size_t i = 0; i < Haptics::kHistorySize + 10; ++i) Haptics::play(HapticKind::LightImpact);
  EXPECT_EQ(Haptics::history().size(), Haptics::kHistorySize);

  Haptics::clearHistory();
  Engine engine;
  HapticsSystem system;
  engine.addSystem(&system);
  connectPad();
  // 30 * 0.02 s = 0.6 s on the engine's clock, so a time above 0.5 cannot come from a clock still
  // at 0.
  for (int i = 0; i < 30; ++i) engine.frame(0.02f);
  Haptics::play(HapticKind::Success);
  EXPECT_NEAR(Haptics::history().back().time, Time::unscaledTime(), 1e-9);
  EXPECT_GT(Haptics::history().back().time, 0.5);
  // 0.2 s, enough for the second Success pulse at 110 ms.
  for (int i = 0; i < 10; ++i) engine.frame(0.02f);  // the engine pumps the pattern
  EXPECT_EQ(pulses, expected(HapticKind::Success));
  // `system` is declared after `engine` and so destroyed first; removing it keeps the engine from
  // holding a pointer to a dead object.
  engine.removeSystem(&system);
}
