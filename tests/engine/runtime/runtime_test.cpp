// The runtime in process, headless with a frame budget: its scenes run, the quit path flushes what
// the game wrote, and a start scene outside the build list is refused.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PrefsStore.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/SystemStack.h"
#include "engine/runtime/WindowFrontend.h"

using namespace engine;

namespace {

class FrameCounter final : public Behaviour {
  ENGINE_COMPONENT(FrameCounter)
 protected:
  void update() override { PlayerPrefs::setInt("updates", PlayerPrefs::getInt("updates") + 1); }
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sling-runtime-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  RuntimeOptions headless(std::int64_t frames) {
    RuntimeOptions o;
    o.headless = true;
    o.frames = frames;
    o.dataDir = root / "nested" / "data";
    o.seed = 3;
    o.logLevel = log::Level::Warn;
    return o;
  }
  static void scenes() {
    SceneManager::get().addScene("Only", [](Scene&) { GameObject::create("Counter")->addComponent<FrameCounter>(); });
  }

  std::filesystem::path root;
};

TEST_F(RuntimeTest, RunsTheFrameBudgetAndFlushesOnQuit) {
  RuntimeOptions o = headless(90);
  o.width = 320;
  o.height = 200;
  Runtime runtime(o);
  EXPECT_EQ(runtime.run(scenes), 0);
  EXPECT_EQ(runtime.dataDirectory(), o.dataDir);
  EXPECT_EQ(Screen::width(), 320);
  EXPECT_EQ(Screen::height(), 200);

  // What the game wrote (never flushed by itself) is in the file.
  PrefsStore store;
  ASSERT_TRUE(store.open(o.dataDir / "prefs.db"));
  EXPECT_EQ(store.getInt("updates"), 90);
}

// A game's own systems run every frame after the engine's and go before the engine does; its
// services exist before its content registers.
struct Tally {
  int frames = 0;
  int lateFrames = 0;
  bool destroyed = false;
  bool serviceSeenByContent = false;
};
class TallySystem final : public EngineSystem {
 public:
  explicit TallySystem(Tally& t) : t_(t) {}
  ~TallySystem() override { t_.destroyed = Engine::exists(); }
  void lateFrame() override { ++t_.lateFrames; }
  void endOfFrame() override { ++t_.frames; }

 private:
  Tally& t_;
};
struct Economy {
  int coins = 7;
};

TEST_F(RuntimeTest, RunsTheGamesSystemsAndServices) {
  Tally tally;
  Game game;
  game.name = "runtime-test";
  game.addSystems = [&](SystemStack& systems) {
    systems.engine().service<Economy>().coins = 11;
    systems.add(std::make_unique<TallySystem>(tally), "tally");
    EXPECT_EQ(systems.names().back(), "tally");
  };
  // Content registers before the systems start; its scenes are built after, and see the services.
  game.registerContent = [&] {
    SceneManager::get().addScene("Only", [&](Scene&) {
      tally.serviceSeenByContent = Engine::current().service<Economy>().coins == 11;
      GameObject::create("Counter")->addComponent<FrameCounter>();
    });
  };
  EXPECT_EQ(Runtime(headless(12)).run(game), 0);
  EXPECT_TRUE(tally.serviceSeenByContent);
  EXPECT_EQ(tally.frames, 12);
  EXPECT_EQ(tally.lateFrames, 12);
  EXPECT_TRUE(tally.destroyed);  // torn down while the engine still existed
}

TEST_F(RuntimeTest, RefusesAStartSceneOutsideTheBuildList) {
  RuntimeOptions o = headless(10);
  o.startScene = 1;
  EXPECT_EQ(Runtime(o).run(scenes), 2);
}

}  // namespace

TEST(WindowFrontendTest, SoftwareRasterizerThreadsFollowWindowSizeAndCores) {
  struct Case {
    int width, height, cores, want;
  };
  const Case cases[] = {
      {540, 960, 15, 4},    // a phone-sized window: a few threads
      {1080, 1920, 15, 8},  // a large one: more, to keep its rate
      {540, 960, 3, 2},     // one core left to the main thread
      {540, 960, 1, 1},
      {1080, 1920, 0, 1},   // unknown core count
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine::WindowFrontend::softwareRasterizerThreads(c.width, c.height, c.cores), c.want)
        << c.width << "x" << c.height << " on " << c.cores << " cores";
}
