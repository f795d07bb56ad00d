#pragma once
// The engine systems in frame order: input, UI, physics, audio, rendering. Headless, the renderer is
// the null one and audio never opens a device. Built after the Engine, torn down before it, in
// reverse order.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class SystemStack {
 public:
  // `glContext`: a GL context is current (windowed), so the GL renderer can be used.
  // `unwatched` (headless only): the renderer exists but frames never ask it to draw, and the UI
  // skips its work on frames without pointer activity.
  SystemStack(Engine& engine, bool headless, bool glContext, bool unwatched = false);
  ~SystemStack();
  SystemStack(const SystemStack&) = delete;
  SystemStack& operator=(const SystemStack&) = delete;

  // A renderer that draws pixels (not the null renderer).
  bool drawsPixels() const { return drawsPixels_; }
  bool screenshot(const std::filesystem::path& pngFile, std::string& error);
  // Names of the composed systems in frame order, for the start-up log.
  const std::vector<std::string>& names() const { return names_; }

  // A game system, run after those already added in every phase and torn down before them.
  void add(std::unique_ptr<EngineSystem> system, std::string name) { add(std::move(system), false, std::move(name)); }
  Engine& engine() { return engine_; }

 private:
  struct Slot {
    std::unique_ptr<EngineSystem> system;
    bool addedHere;  // false for systems that add themselves to the engine
  };
  void add(std::unique_ptr<EngineSystem> system, bool addsItself, std::string name);

  Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::string> names_;
  bool drawsPixels_ = false;
};

}  // namespace engine
