#pragma once
// What the automation protocol needs from the running app: advancing frames, the quit path, and
// (windowed) screenshots and keeping the window alive while no command arrives.
#include <filesystem>
#include <string>

namespace engine::automation {

// Frames advanced by the protocol are 1/60 s long, headless or windowed, so a run is repeatable.
inline constexpr int kFramesPerSecond = 60;
inline constexpr float kFrameSeconds = 1.f / kFramesPerSecond;

class AutomationHost {
 public:
  virtual ~AutomationHost() = default;

  virtual void advanceFrame() = 0;     // one frame of kFrameSeconds
  virtual bool quitting() const = 0;   // the app is on its way out: no more frames
  virtual void quit() = 0;             // the app's normal quit path (the store is flushed)

  virtual bool hasRenderer() const { return false; }
  // Writes a PNG of the last frame; false with a reason when it cannot.
  virtual bool screenshot(const std::filesystem::path& /*pngFile*/, std::string& error) {
    error = "no renderer";
    return false;
  }

  // How long to wait for an input line before calling idle() (-1: wait without idling).
  virtual int idleMilliseconds() const { return -1; }
  virtual void idle() {}
};

}  // namespace engine::automation
