#pragma once
// The local date and time the game sees (daily rewards, reminders). By default the system's local
// time; `--date` pins a start instead, from which the clock advances with the game's real (unscaled)
// frame time, so a headless run sees the same dates every time.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  bool operator==(const LocalDateTime&) const = default;
};

class GameClock {
 public:
  // "YYYY-MM-DD" (12:00) or "YYYY-MM-DDTHH:MM"; false for anything else or an impossible date.
  static bool parse(std::string_view text, LocalDateTime& out);
  static std::string format(const LocalDateTime& t);  // "YYYY-MM-DDTHH:MM:SS"

  // Pins the clock: now() reads `start` plus the time advanced since.
  static void pin(const LocalDateTime& start);
  static void useSystemTime();
  static bool pinned();
  // Called by the main loop every frame with the frame's real seconds.
  static void advance(double realSeconds);

  static LocalDateTime now();
  // Seconds since 1970-01-01 00:00 of the local calendar (no time zone), for differences and days.
  static std::int64_t nowSeconds();
  static std::int64_t toSeconds(const LocalDateTime& t);
  static LocalDateTime fromSeconds(std::int64_t seconds);
};

}  // namespace engine
