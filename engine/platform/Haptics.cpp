/*
 * Turns a haptic kind into a timed series of motor pulses and hands them to an installed callback.
 * The tables hold each kind's steps, and one process-wide state keeps the sink, the history and
 * the position in the current pattern. play() records the kind and sends the first pulse at once;
 * later calls to update() count down real time and send the rest. Without regular updates, a
 * pattern of several pulses stops after its first.
 */
#include "engine/platform/Haptics.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/core/Time.h"

namespace engine {

namespace {

// Light kinds are single short taps on the high motor; impacts grow in strength, length and low
// motor share; outcomes are rhythms so they can be told apart without looking.
constexpr HapticPulse kSelection[] = {{0.f, 0.35f, 18}};
constexpr HapticPulse kSuccess[] = {{0.15f, 0.5f, 40}, {0.f, 0.f, 70}, {0.3f, 0.85f, 70}};
constexpr HapticPulse kWarning[] = {{0.45f, 0.6f, 70}, {0.f, 0.f, 90}, {0.45f, 0.6f, 70}};
constexpr HapticPulse kFailure[] = {{0.6f, 0.7f, 60}, {0.f, 0.f, 50}, {0.6f, 0.7f, 60}, {0.f, 0.f, 50}, {0.85f, 0.9f, 110}};
constexpr HapticPulse kLight[] = {{0.15f, 0.4f, 25}};
constexpr HapticPulse kMedium[] = {{0.45f, 0.6f, 45}};
constexpr HapticPulse kHeavy[] = {{1.f, 0.8f, 80}};

// Indexed by the numeric value of HapticKind, so the order here and in kNames must match the enum.
constexpr std::array<std::span<const HapticPulse>, 7> kPatterns = {
    std::span<const HapticPulse>(kSelection), std::span<const HapticPulse>(kSuccess),
    std::span<const HapticPulse>(kWarning),   std::span<const HapticPulse>(kFailure),
    std::span<const HapticPulse>(kLight),     std::span<const HapticPulse>(kMedium),
    std::span<const HapticPulse>(kHeavy)};

constexpr const char* kNames[] = {"Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact", "HeavyImpact"};

struct State {
  bool enabled = true;
  Haptics::RumbleSink sink;
  std::deque<Haptics::Entry> history;
  std::span<const HapticPulse> playing;  // pattern being played
  std::size_t next = 0;                  // index of the next pulse to send
  double untilNext = 0;                  // s until it is due
};

State& state() {
  static State s;
  return s;
}

// Sends every pulse that is due now, stopping at the first one still in the future.
void sendDue(State& s) {
  // The wait is added to, not reset, so frame overshoot carries over and the rhythm does not
  // drift. For Success, the first pulse leaves 0.04 s; an update of 0.05 s brings that to -0.01,
  // the pause step then makes it 0.06, and the loop stops.
  while (s.next < s.playing.size() && s.untilNext <= 1e-9) {
    const HapticPulse& p = s.playing[s.next++];
    // A pause reaches no sink but still adds its length to the wait below.
    if (s.sink && (p.low > 0.f || p.high > 0.f)) s.sink(p.low, p.high, p.ms);
    s.untilNext += p.ms / 1000.0;
  }
  // Cleared once the last pulse is handed over, so busy() turns false while that pulse's duration
  // is still running.
  if (s.next >= s.playing.size()) s.playing = {};
}

}  // namespace

const char* toString(HapticKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kNames) ? kNames[i] : "Selection";
}

bool parseHapticKind(std::string_view text, HapticKind& out) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    std::string_view name = kNames[i];
    // Comparing sizes first keeps std::equal from reading past the end of text.
    if (name.size() == text.size() &&
        std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      out = static_cast<HapticKind>(i);
      return true;
    }
  }
  return false;
}

std::span<const HapticPulse> Haptics::pattern(HapticKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kPatterns.size() ? kPatterns[i] : kPatterns[0];
}

void Haptics::play(HapticKind kind) {
  State& s = state();
  if (!s.enabled) return;
  s.history.push_back({kind, Engine::exists() ? Time::unscaledTime() : 0.0});
  while (s.history.size() > kHistorySize) s.history.pop_front();
  // The history entry is already stored, so kinds played without a sink still show up there.
  if (!s.sink) return;
  s.playing = pattern(kind);
  s.next = 0;
  s.untilNext = 0;
  sendDue(s);
}

void Haptics::update(float realSeconds) {
  State& s = state();
  if (s.playing.empty()) return;
  if (!s.sink) {  // the pad went away mid-pattern
    s.playing = {};
    return;
  }
  // A negative frame time counts as zero and cannot lengthen the wait.
  s.untilNext -= std::max(realSeconds, 0.f);
  sendDue(s);
}

void Haptics::setRumbleSink(RumbleSink sink) {
  State& s = state();
  s.sink = std::move(sink);
  if (!s.sink) s.playing = {};
}

bool Haptics::hasRumbleSink() { return static_cast<bool>(state().sink); }

void Haptics::setEnabled(bool enabled) {
  State& s = state();
  s.enabled = enabled;
  // Drops only the pulses not yet sent; the sink gets no stop call, and enabling again does not
  // resume the pattern.
  if (!enabled) s.playing = {};
}

bool Haptics::enabled() { return state().enabled; }

const std::deque<Haptics::Entry>& Haptics::history() { return state().history; }

void Haptics::clearHistory() { state().history.clear(); }

bool Haptics::busy() { return !state().playing.empty(); }

void HapticsSystem::lateFrame() { Haptics::update(Time::unscaledDeltaTime()); }

}  // namespace engine
