#include "engine/runtime/Runtime.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "engine/automation/AutomationSession.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/RenderQuality.h"
#include "engine/runtime/DataDirectory.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/runtime/GameClock.h"
#include "engine/runtime/SystemStack.h"
#include "engine/runtime/WindowFrontend.h"

namespace engine {

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void onStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT, SIGTERM and SIGHUP (the terminal was closed) end the app through its quit path, so the
// store is flushed.
void installStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
}

}  // namespace

struct Runtime::Impl final : automation::AutomationHost {
  RuntimeOptions o;
  Game game;
  std::filesystem::path dataDir;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<WindowFrontend> window;  // null headless (or when this build has no window)
  std::unique_ptr<SystemStack> systems;
  std::int64_t framesRun = 0;
  SteadyClock::time_point lastTick = SteadyClock::now();
  int exitCode = 0;

  explicit Impl(RuntimeOptions options) : o(std::move(options)) {}

  // ---- AutomationHost
  void advanceFrame() override { frame(automation::kFrameSeconds); }
  bool quitting() const override { return !engine || engine->quitRequested(); }
  void quit() override {
    if (engine && !engine->quitRequested()) engine->requestQuit();
  }
  bool hasRenderer() const override { return systems && systems->drawsPixels(); }
  bool screenshot(const std::filesystem::path& file, std::string& error) override {
    return systems->screenshot(file, error);
  }
  int idleMilliseconds() const override { return window ? 10 : 200; }
  void idle() override {
    checkSignals();
    if (window && !window->pumpEvents()) quit();
    tickRealTime();  // the periodic flush keeps real time while no frame runs
  }

  void tickRealTime() {
    const auto now = SteadyClock::now();
    PlayerPrefs::tick(Seconds(now - lastTick).count());
    lastTick = now;
  }

  void checkSignals() {
    if (g_stopSignal != 0 && !quitting()) {
      log::info("signal {}: quitting", static_cast<int>(g_stopSignal));
      quit();
    }
  }

  // One frame of `dt` real seconds, with the window's events before it and its swap after.
  void frame(float dt) {
    checkSignals();
    if (o.frames >= 0 && framesRun >= o.frames) quit();
    if (window && !window->pumpEvents()) quit();
    if (quitting()) return;
    engine->frame(dt);
    tickRealTime();
    GameClock::advance(Time::unscaledDeltaTime());
    if (window) window->present();
    ++framesRun;
    if (!o.screenshot.empty() && framesRun == kScreenshotFrames) takeScreenshot();
  }

  void takeScreenshot() {
    std::string error;
    if (systems->screenshot(o.screenshot, error)) {
      log::info("screenshot written to {}", o.screenshot.string());
    } else {
      log::error("screenshot {} failed: {}", o.screenshot.string(), error);
      exitCode = 1;
    }
    quit();
  }

  void runHeadless() {
    // With a frame budget (or asked to) the run goes as fast as it can; otherwise it keeps real time.
    const bool paced = o.frames < 0 && !o.unpaced;
    const auto step = std::chrono::duration_cast<SteadyClock::duration>(Seconds(automation::kFrameSeconds));
    auto next = SteadyClock::now();
    while (!quitting()) {
      frame(automation::kFrameSeconds);
      if (!paced) continue;
      next += step;
      auto now = SteadyClock::now();
      if (next < now - std::chrono::milliseconds(250)) next = now;  // fell far behind: do not catch up
      std::this_thread::sleep_until(next);
    }
  }

  void runWindowed() {
    while (!quitting()) frame(window->beginFrame());
  }

  void prepare() {
    // Data directory and the store.
    dataDir = o.dataDir.empty() ? defaultDataDirectory(game.dataDirectoryName()) : o.dataDir;
    std::string error;
    if (ensureDirectory(dataDir, error)) {
      PlayerPrefs::open(dataDir / "prefs.db");
    } else {
      log::error("data directory {} unusable ({}); settings and progress stay in memory", dataDir.string(), error);
    }
    log::info("data directory: {}", dataDir.string());

    std::uint64_t seed = o.seed ? *o.seed : o.headless ? 1 : std::random_device{}();
    Random::seed(seed);
    if (o.date)
      GameClock::pin(*o.date);
    else
      GameClock::useSystemTime();
    Screen::set(o.width, o.height);
    log::info("seed {}, date {}{}, screen {}x{}", seed, GameClock::format(GameClock::now()), o.date ? "" : " (system)",
              o.width, o.height);

    chooseQuality();
    engine = std::make_unique<Engine>();
    engine->quitting.add([] { PlayerPrefs::onQuit(); });
    engine->paused.add([] { PlayerPrefs::onPause(); });
  }

  // The window and the systems, once the content is registered and the start scene known to exist.
  void startSystems() {
    if (!o.headless) {
      window = WindowFrontend::open(game.title, o.width, o.height, !o.screenshot.empty());
      if (!window) log::warn("no window available; running without one (null renderer)");
    }
    systems = std::make_unique<SystemStack>(*engine, o.headless || !window, window != nullptr, o.unwatched);
    std::string names;
    for (const auto& n : systems->names()) names += (names.empty() ? "" : ", ") + n;
    log::info("systems: {}", names.empty() ? "none" : names);
  }

  // The flag wins over the setting; neither (or "auto") leaves the choice to RenderQuality.
  void chooseQuality() {
    std::string choice = o.quality.empty() ? PlayerPrefs::getString(kQualitySetting, "auto") : o.quality;
    auto level = RenderQuality::parse(choice);
    if (!level && choice != "auto")
      log::warn("setting '{}' is '{}', not low, medium, high or auto: choosing automatically", kQualitySetting, choice);
    RenderQuality::request(level);
  }

  void shutdown() {
    quit();  // the quit path runs exactly once, whatever ended the loop
    if (engine) engine->scenes().shutdown();
    systems.reset();
    window.reset();
    engine.reset();
    PlayerPrefs::close();
  }
};

Runtime::Runtime(RuntimeOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
Runtime::~Runtime() = default;

const RuntimeOptions& Runtime::options() const { return impl_->o; }
const std::filesystem::path& Runtime::dataDirectory() const { return impl_->dataDir; }

int Runtime::run(const std::function<void()>& registerScenes) {
  Game game;
  game.registerContent = registerScenes;
  return run(game);
}

int Runtime::run(const Game& game) {
  Impl& s = *impl_;
  s.game = game;
  // First, before any library could print: standard output belongs to the protocol.
  int protocolOut = STDOUT_FILENO;
  if (s.o.automation)
    if (int fd = automation::AutomationSession::takeOverStdout(); fd >= 0) protocolOut = fd;

  log::init(s.o.logLevel, game.name);
  log::info("{} {} starting ({}{})", game.name, game.version, s.o.headless ? "headless" : "windowed",
            s.o.automation ? ", automation" : "");
  installStopSignals();
  s.prepare();

  registerEngineComponents();
  if (game.registerContent) game.registerContent();
  // The build list is known only now: a start scene outside it ends the run before any window,
  // device or system starts.
  SceneManager& scenes = s.engine->scenes();
  if (s.o.startScene >= scenes.sceneCountInBuildSettings()) {
    const int count = scenes.sceneCountInBuildSettings();
    log::error("--scene {}: no such scene; the build list has {} (0..{})", s.o.startScene, count, count - 1);
    s.shutdown();
    return 2;
  }
  s.startSystems();
  if (game.addSystems) game.addSystems(*s.systems);
  scenes.loadScene(s.o.startScene);

  if (s.o.automation)
    automation::AutomationSession(s, STDIN_FILENO, protocolOut).run(game.version);
  else if (s.window)
    s.runWindowed();
  else
    s.runHeadless();

  log::info("quitting after {} frames", s.framesRun);
  s.shutdown();
  return s.exitCode;
}

}  // namespace engine
