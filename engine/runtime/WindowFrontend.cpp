#include "engine/runtime/WindowFrontend.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/Window.h"
#include "engine/render/FramePacer.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds since the kernel started this process (its exec, before the loader and static set-up), from
// /proc; resolution one clock tick (10 ms). Negative when /proc cannot say.
double secondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat"), uptime("/proc/uptime");
  std::string line;
  double up = 0;
  if (!std::getline(stat, line) || !(uptime >> up)) return -1;
  // Field 22 (starttime); the command name (field 2) may hold spaces, so count from its ')'.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  const double ticks = std::strtod(field.c_str(), nullptr);
  return up - ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Peak resident memory of the process (VmHWM), MiB; negative when /proc cannot say.
double peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

// What a windowed run cost, logged when the window closes (bench/window_cpu reads the line): frames
// from the third second on, so that start-up and the first loads stay out of the figures.
struct FrameCost {
  static constexpr int kWarmupFrames = 120;
  long frames = 0;  // since the window opened
  long presented = 0;
  double wall0 = 0, process0 = 0, thread0 = 0;
  double longestGap = 0;  // s between two frames after the warm-up

  void beginFrame(float dt) {
    if (frames == kWarmupFrames) {
      wall0 = cpuSeconds(CLOCK_MONOTONIC);
      process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
      thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    } else if (frames > kWarmupFrames) {
      longestGap = std::max(longestGap, static_cast<double>(dt));
    }
    ++frames;
  }
  void report() const {
    const long measured = frames - kWarmupFrames - 1;
    if (measured < 60) return;
    const double wall = cpuSeconds(CLOCK_MONOTONIC) - wall0;
    const double perFrame = 1e3 / static_cast<double>(measured);
    log::info("frame cost: {} frames in {:.2f} s ({:.1f} fps), CPU per frame {:.2f} ms all threads, "
              "{:.2f} ms main thread, longest frame {:.1f} ms, {} of {} frames presented, peak resident "
              "memory {:.0f} MiB",
              measured, wall, static_cast<double>(measured) / wall,
              (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * perFrame,
              (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) * perFrame, longestGap * 1e3, presented, frames,
              peakResidentMiB());
  }
};

// The longest frame of each scene load, from the frame that starts it to the first frame of the
// new scene presented (which uploads its meshes and textures; the frame after the load may be held
// while the physics builds its colliders), logged when it is over (bench/window_cpu --from-startup
// reads the line).
struct LoadGaps {
  bool active = false;
  bool afterLoad = false;  // the load is done: waiting for the new scene's first picture
  bool presented = false;  // and it was presented
  long frames = 0;
  double longest = 0;

  // dt: the seconds the previous frame took.
  void beginFrame(bool loading, double dt) {
    if (loading && !active) {
      active = true;
      frames = 0;
      longest = 0;
    }
    if (!active) return;
    ++frames;
    longest = std::max(longest, dt);
    if (loading) {
      afterLoad = presented = false;
      return;
    }
    afterLoad = true;
    if (!presented) return;
    active = afterLoad = presented = false;
    log::info("scene load: longest frame {:.1f} ms over {} frames", longest * 1e3, frames);
  }
  void framePresented() { presented = presented || afterLoad; }
};

}  // namespace

struct WindowFrontend::Impl {
  Window window;
  FramePacer pacer;
  FrameCost cost;
  LoadGaps loads;
};

WindowFrontend::WindowFrontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // Haptic patterns rumble the gamepad; without one Window::rumble does nothing.
  Window* window = &impl_->window;
  Haptics::setRumbleSink([window](float low, float high, int ms) { window->rumble(low, high, ms); });
  // A desktop session opens the store and privacy pages in its browser.
  UrlOpener::setLauncher(&UrlOpener::launchWithDesktop);
}

WindowFrontend::~WindowFrontend() {
  Haptics::setRumbleSink(nullptr);
  UrlOpener::setLauncher(nullptr);
  impl_->cost.report();
}

int WindowFrontend::softwareRasterizerThreads(int width, int height, int cores) {
  // Past a few threads the split costs more CPU in binning and waiting than it gains in frames at
  // phone-sized windows (4 keep 60 fps at 540x960 where 2 drop frames on a busy machine); a large
  // window needs more of them to keep its rate.
  const long pixels = static_cast<long>(width) * height;
  const int wanted = pixels > 1'200'000 ? 8 : 4;
  return std::max(1, std::min(wanted, cores - 1));
}

std::unique_ptr<WindowFrontend> WindowFrontend::open(const std::string& title, int width, int height, bool hidden) {
  // Mesa's llvmpipe reads its thread count when the context is made; an explicit LP_NUM_THREADS wins.
  if (!std::getenv("LP_NUM_THREADS")) {
    const int threads = softwareRasterizerThreads(width, height, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
  }
  auto impl = std::make_unique<Impl>();
  WindowSettings settings;
  settings.title = title;
  settings.width = width;
  settings.height = height;
  settings.hidden = hidden;
  if (!impl->window.open(settings)) return nullptr;
  return std::unique_ptr<WindowFrontend>(new WindowFrontend(std::move(impl)));
}

bool WindowFrontend::pumpEvents() { return impl_->window.pumpEvents(); }

void WindowFrontend::present() {
  // A frame the renderer found unchanged was not drawn: the window keeps showing the last one.
  if (RenderSystem* rs = RenderSystem::current(); rs && !rs->renderer().drewLastFrame()) return;
  impl_->window.swap();
  impl_->loads.framePresented();
  if (impl_->cost.presented++ == 0)
    log::info("first frame: presented {:.2f} s after the process started", secondsSinceProcessStart());
}

float WindowFrontend::beginFrame() {
  const float dt = impl_->pacer.beginFrame(impl_->window.vsyncRefreshRate());
  impl_->cost.beginFrame(dt);
  impl_->loads.beginFrame(Engine::exists() && SceneManager::get().isLoading(), dt);
  return dt;
}

}  // namespace engine
