/*
 * Tells the game its local date and time, either from the system clock or from a pinned start that
 * `advance` moves on. One process-wide state decides which, so pinning affects every caller. Times
 * travel as seconds since 1970-01-01 00:00 on the local wall clock, not UTC, and the civil-date
 * helpers turn them into dates and back.
 */
#include "engine/runtime/GameClock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

struct ClockState {
  bool pinned = false;
  std::int64_t startSeconds = 0;
  double elapsed = 0;  // s advanced since pinning
};
ClockState& state() {
  static ClockState s;
  return s;
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last.
  // 1970-01-01 becomes year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
  // - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: day 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence 1 January,
// and the last line adds the year back.
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// `m` must be 1..12, as it indexes the table; parse tests the month before calling.
int daysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// Reads exactly `digits` decimal digits at `pos`.
bool digitsAt(std::string_view s, std::size_t pos, std::size_t digits, int& out) {
  if (pos + digits > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

// Accepts exactly 10 or 16 characters, so the output of format, which has seconds, does not read
// back. `out` changes only on success.
bool GameClock::parse(std::string_view s, LocalDateTime& out) {
  LocalDateTime t;
  t.hour = 12;
  if (s.size() != 10 && s.size() != 16) return false;
  if (!digitsAt(s, 0, 4, t.year) || s[4] != '-' || !digitsAt(s, 5, 2, t.month) || s[7] != '-' ||
      !digitsAt(s, 8, 2, t.day))
    return false;
  if (s.size() == 16 && (s[10] != 'T' || !digitsAt(s, 11, 2, t.hour) || s[13] != ':' || !digitsAt(s, 14, 2, t.minute)))
    return false;
  if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59)
    return false;
  out = t;
  return true;
}

std::string GameClock::format(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

void GameClock::pin(const LocalDateTime& start) {
  state().pinned = true;
  state().startSeconds = toSeconds(start);
  state().elapsed = 0;
}

void GameClock::useSystemTime() { state() = ClockState{}; }
bool GameClock::pinned() { return state().pinned; }

// Zero, negative and NaN steps are ignored. Time added while unpinned has no effect, because pin
// starts again from 0.
void GameClock::advance(double realSeconds) {
  if (realSeconds > 0) state().elapsed += realSeconds;
}

// Pinned, sixty frames of 1/60 s may sum to slightly under 1, and still read as one second.
std::int64_t GameClock::nowSeconds() {
  // The epsilon keeps a sum of frame times that is a hair short of a whole second from reading low.
  if (state().pinned) return state().startSeconds + static_cast<std::int64_t>(std::floor(state().elapsed + 1e-6));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0; a leap second (60) is held at 59.
  return toSeconds({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    std::min(local.tm_sec, 59)});
}

LocalDateTime GameClock::now() { return fromSeconds(nowSeconds()); }

std::int64_t GameClock::toSeconds(const LocalDateTime& t) {
  return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime GameClock::fromSeconds(std::int64_t seconds) {
  // Rounds down for times before 1970 too: -1 gives day -1 and rest 86399, which is 23:59:59,
  // where plain division would give day 0 and a negative rest.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace engine
