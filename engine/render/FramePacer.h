#pragma once
// Paces the main loop to Time::targetFrameRate(). When vsync already holds frames to the display's
// rate (at or below the target), it does not sleep on top of it.
//
//   FramePacer pacer;
//   while (!engine.quitRequested()) {
//     window.pumpEvents();
//     engine.frame(pacer.beginFrame(window.vsyncRefreshRate()));
//     window.swap();
//   }
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/Time.h"

namespace engine {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Waits out the rest of the target interval since the previous call and returns the real seconds
  // since then (the first call returns the target interval, or 1/60 s when unbounded).
  // vsyncHz: the rate swaps are held to (0: no vsync).
  float beginFrame(int vsyncHz = 0) {
    const int target = Time::targetFrameRate();
    const double interval = target > 0 ? 1.0 / target : 0.0;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    Clock::time_point now = Clock::now();
    if (!started_) {
      started_ = true;
      last_ = deadline_ = now;
      return static_cast<float>(interval > 0 ? interval : 1.0 / 60.0);
    }
    double elapsed = std::chrono::duration<double>(now - last_).count();
    // Vsync at or above the target paces already, unless frames come back much faster than the
    // display (vsync not honoured, e.g. under Xvfb).
    const bool vsyncPaces = vsyncHz > 0 && vsyncHz <= target + 1 && elapsed > interval * 0.5;
    // Frames are due on a fixed grid, so that waking a little late does not add up to a lower rate;
    // a loop that fell more than a frame behind starts the grid afresh instead of rushing.
    deadline_ += step;
    if (deadline_ < now - step || vsyncPaces || interval <= 0) deadline_ = now;
    if (now < deadline_) {
      sleepUntil(deadline_);
      now = Clock::now();
      elapsed = std::chrono::duration<double>(now - last_).count();
    }
    last_ = now;
    return static_cast<float>(std::max(0.0, elapsed));
  }

  void reset() { started_ = false; }

 private:
  // Sleeps the whole wait: spinning the last stretch would burn a core for a few tenths of a
  // millisecond of precision that the frame time (measured, not assumed) does not need.
  static void sleepUntil(Clock::time_point t) { std::this_thread::sleep_until(t); }

  bool started_ = false;
  Clock::time_point last_, deadline_;
};

}  // namespace engine
