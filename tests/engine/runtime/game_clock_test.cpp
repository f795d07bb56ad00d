/*
 * Checks how GameClock turns text into calendar time, calendar time into seconds and back, and
 * frame time into a moving date. The pin is static state shared by the whole test process, so the
 * pinned test ends with useSystemTime; otherwise later tests would still see the pinned date.
 */
#include <gtest/gtest.h>

#include "engine/runtime/GameClock.h"

using engine::GameClock;
using engine::LocalDateTime;

namespace {

TEST(GameClockTest, ParsesDatesAndOptionalTimesOfDay) {
  LocalDateTime t;
  ASSERT_TRUE(GameClock::parse("2024-02-29", t));
  // A date without a time of day reads as noon.
  EXPECT_EQ(t, (LocalDateTime{2024, 2, 29, 12, 0, 0}));
  ASSERT_TRUE(GameClock::parse("2000-02-29T23:59", t));
  EXPECT_EQ(t, (LocalDateTime{2000, 2, 29, 23, 59, 0}));
  // 1900 divides by 100 but not by 400, so it has no leap day, unlike 2000 above.
  for (const char* bad : {"2023-02-29", "1900-02-29", "2024-04-31", "2024-00-10", "2024-13-01", "2024-1-01",
                          "2024-01-01T24:00", "2024-01-01T12:60", "2024-01-01 12:00", "2024-01-01T12", "1969-12-31",
                          "", "tomorrow", "2024-01-01T12:00:00"}) {
    LocalDateTime u;
    EXPECT_FALSE(GameClock::parse(bad, u)) << bad;
  }
}

TEST(GameClockTest, SecondsRoundTripAcrossMonthsYearsAndLeapDays) {
  for (LocalDateTime t : {LocalDateTime{1970, 1, 1, 0, 0, 0}, LocalDateTime{2024, 2, 29, 23, 59, 59},
                          LocalDateTime{2024, 3, 1, 0, 0, 0}, LocalDateTime{2099, 12, 31, 12, 30, 5}})
    EXPECT_EQ(GameClock::fromSeconds(GameClock::toSeconds(t)), t) << GameClock::format(t);
  EXPECT_EQ(GameClock::toSeconds({2024, 3, 1, 0, 0, 0}) - GameClock::toSeconds({2024, 2, 28, 0, 0, 0}), 2 * 86400);
  EXPECT_EQ(GameClock::toSeconds({1970, 1, 2, 0, 0, 0}), 86400);
}

TEST(GameClockTest, APinnedClockAdvancesWithFrameTimeOnly) {
  GameClock::pin({2024, 12, 31, 23, 59, 0});
  EXPECT_TRUE(GameClock::pinned());
  EXPECT_EQ(GameClock::now(), (LocalDateTime{2024, 12, 31, 23, 59, 0}));
  // 3660 steps of 1/60 s make 61 s, taking 23:59:00 to 00:00:01 of the next year; rounding in the
  // sum must not cost a second.
  for (int i = 0; i < 61 * 60; ++i) GameClock::advance(1.0 / 60.0);
  GameClock::advance(-5);  // ignored
  EXPECT_EQ(GameClock::now(), (LocalDateTime{2025, 1, 1, 0, 0, 1}));
  EXPECT_EQ(GameClock::format(GameClock::now()), "2025-01-01T00:00:01");
  GameClock::useSystemTime();
  EXPECT_FALSE(GameClock::pinned());
  EXPECT_GE(GameClock::now().year, 2024);
}

}  // namespace
