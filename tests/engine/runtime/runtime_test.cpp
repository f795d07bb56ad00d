// The runtime in process, headless with a frame budget: its scenes run, the quit path flushes what
// the game wrote, and a start scene outside the build list is refused.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PrefsStore.h"
#include "engine/runtime/Runtime.h"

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

TEST_F(RuntimeTest, RefusesAStartSceneOutsideTheBuildList) {
  RuntimeOptions o = headless(10);
  o.startScene = 1;
  EXPECT_EQ(Runtime(o).run(scenes), 2);
}

}  // namespace
