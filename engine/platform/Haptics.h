#pragma once
// Haptic feedback: the game asks for a kind (a tap on a selection, a heavy impact, ...), and the
// facility plays that kind's rumble pattern on a gamepad through the rumble sink the window code
// installs, or only records it when there is none (desktop without a pad, headless runs).
//
// The runtime must pump Haptics::update(realSeconds) once a frame (or add a HapticsSystem to the
// engine) so that patterns of several pulses play out; the first pulse starts inside play().
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string_view>

#include "engine/core/Engine.h"

namespace engine {

enum class HapticKind { Selection = 0, Success = 1, Warning = 2, Failure = 3, LightImpact = 4, MediumImpact = 5, HeavyImpact = 6 };

const char* toString(HapticKind kind);
bool parseHapticKind(std::string_view text, HapticKind& out);  // case-insensitive

// One step of a pattern: both motors for `ms`; a step with both strengths 0 is a pause.
struct HapticPulse {
  float low = 0.f;   // 0..1 strength of the low-frequency (heavy) motor
  float high = 0.f;  // 0..1 strength of the high-frequency (light) motor
  int ms = 0;        // duration, ms
};

class Haptics {
 public:
  using RumbleSink = std::function<void(float low, float high, int ms)>;

  struct Entry {
    HapticKind kind;
    double time;  // s of the engine's real time when played (0 without an engine)
  };
  static constexpr std::size_t kHistorySize = 64;

  // Records the kind and starts its pattern (replacing one still playing). Nothing at all while
  // disabled.
  static void play(HapticKind kind);
  // Advances a playing pattern by `realSeconds` and sends the pulses that became due.
  static void update(float realSeconds);

  // The window code sets this while a gamepad with rumble is connected, and clears it (nullptr)
  // when the pad goes away.
  static void setRumbleSink(RumbleSink sink);
  static bool hasRumbleSink();

  static void setEnabled(bool enabled);
  static bool enabled();

  // The most recent kinds played, oldest first (at most kHistorySize).
  static const std::deque<Entry>& history();
  static void clearHistory();
  // A pattern is still sending pulses.
  static bool busy();

  static std::span<const HapticPulse> pattern(HapticKind kind);
};

// Pumps Haptics::update with the real frame time after lateUpdate. Add it to the engine (it does
// not add itself).
class HapticsSystem final : public EngineSystem {
 public:
  void lateFrame() override;
};

}  // namespace engine
