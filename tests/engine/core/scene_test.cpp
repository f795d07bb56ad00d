/*
 * Checks how scenes replace each other, which objects live through a load and what the lookups
 * find. Each test starts from a new engine with two scenes, Startup at index 0, already loaded,
 * and Level1 at index 1. When a plain load takes effect depends on where it is asked for: at once
 * outside a frame, but at the end of a frame when called from an update or while another load
 * runs. The small components cause or record these events.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"

using namespace engine;

namespace {

struct Marker : Behaviour {
  ENGINE_COMPONENT(Marker)
 public:
  // Shared by all instances and by all tests of the process, so SetUp resets it; the engine of the
  // test before is already gone by then.
  static inline int destroyed = 0;
  void onDestroy() override { ++destroyed; }
};

struct Loader : Behaviour {
  ENGINE_COMPONENT(Loader)
 public:
  void update() override { SceneManager::get().loadScene(1); }
};
struct NeedsChild : Behaviour {
  ENGINE_COMPONENT(NeedsChild)
 public:
  bool sawChild = false;
  // find gives null while the wheel is missing, so sawChild tells whether awake waited for the
  // rest of the template.
  void awake() override { sawChild = transform().find("wheel") != nullptr; }
};
struct SceneTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    Marker::destroyed = 0;
    auto& sm = SceneManager::get();
    sm.addScene("Startup", [](Scene&) { GameObject::create("startupThing")->addComponent<Marker>(); });
    sm.addScene("Level1", [](Scene&) {
      GameObject* root = GameObject::create("Canvas");
      GameObject::create("tapToStart", &root->transform());
    });
    sm.loadScene(0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1 / 60.f);
  }
};

}  // namespace

TEST_F(SceneTest, SynchronousLoadReplacesTheSceneAtTheEndOfTheFrame) {
  auto& sm = SceneManager::get();
  EXPECT_EQ(sm.activeScene().buildIndex(), 0);
  EXPECT_EQ(sm.sceneCountInBuildSettings(), 2);
  // Loader asks for the load from update, so it has to be deferred: its own object belongs to the
  // scene that is to be freed.
  GameObject::create("loader")->addComponent<Loader>();
  frames(1);
  EXPECT_EQ(sm.activeScene().buildIndex(), 1);
  EXPECT_EQ(sm.activeScene().name(), "Level1");
  EXPECT_EQ(Marker::destroyed, 1);
  EXPECT_EQ(sm.findByName("startupThing"), nullptr);
  GameObject* tap = sm.findByPath("Canvas/tapToStart");
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(tap->path(), "Canvas/tapToStart");
  EXPECT_EQ(sm.findByName("tapToStart"), tap);
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  auto& sm = SceneManager::get();
  // 5 frames are 0.083 s, a third of the load; 60 more go far beyond 0.25 s, so only the missing
  // permission holds progress at 0.9.
  sm.setAsyncLoadSeconds(0.25f);
  auto op = sm.loadSceneAsync(1);
  ASSERT_TRUE(op);
  op->allowSceneActivation = false;
  bool completed = false;
  op->completed = [&] { completed = true; };
  frames(5);
  EXPECT_GT(op->progress(), 0.f);
  EXPECT_LT(op->progress(), 0.9f);
  frames(60);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(sm.activeScene().buildIndex(), 0);
  op->allowSceneActivation = true;
  frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.f);
  EXPECT_TRUE(completed);
  EXPECT_EQ(sm.activeScene().buildIndex(), 1);
}

TEST_F(SceneTest, PersistentObjectsSurviveLoads) {
  auto& sm = SceneManager::get();
  GameObject* keeper = GameObject::create("UserPrefs");
  keeper->addComponent<Marker>();
  GameObject::create("child", &keeper->transform());
  GameObject::dontDestroyOnLoad(keeper);
  Ref<GameObject> ref(keeper);
  // No frame is running, so both loads are done on return. The second builds a new startup object
  // with its own Marker, which is still alive when destroyed is compared.
  sm.loadScene(1);
  sm.loadScene(0);
  EXPECT_TRUE(ref);
  EXPECT_EQ(sm.findByPath("UserPrefs/child")->name(), "child");
  EXPECT_EQ(Marker::destroyed, 1);  // only the first startup scene's marker
}

TEST_F(SceneTest, OutOfRangeLoadsAreRefused) {
  auto& sm = SceneManager::get();
  sm.loadScene(7);
  EXPECT_EQ(sm.loadSceneAsync(-1), nullptr);
  EXPECT_EQ(sm.activeScene().buildIndex(), 0);
}

TEST_F(SceneTest, TemplatesBuildWholeBeforeWaking) {
  Resources::registerTemplate("CarRed", [](GameObject& root) {
    // The component is added before the child it looks for: were it woken at once, sawChild would
    // stay false.
    root.addComponent<NeedsChild>();
    GameObject::create("wheel", &root.transform());
  });
  GameObject* car = Resources::instantiate("CarRed");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "CarRed");
  EXPECT_TRUE(car->getComponent<NeedsChild>()->sawChild);
  EXPECT_EQ(Resources::instantiate("NoSuchThing"), nullptr);
  Resources::registerAsset<int>("ScriptableObjects/Answer", std::make_shared<int>(42));
  EXPECT_EQ(*Resources::load<int>("ScriptableObjects/Answer"), 42);
  EXPECT_EQ(Resources::load<float>("ScriptableObjects/Answer"), nullptr);
}

namespace {
struct LoadsInAwake : Behaviour {
  ENGINE_COMPONENT(LoadsInAwake)
 public:
  void awake() override { SceneManager::get().loadScene(1); }
};
}  // namespace

// A load asked for while a load runs (here from awake, outside any frame) must not free the scene
// being built; it happens at the end of the next frame.
TEST_F(SceneTest, LoadFromAwakeOfALoadingSceneWaitsForTheFrameEnd) {
  auto& sm = SceneManager::get();
  int boot = sm.addScene("Boot", [](Scene&) {
    GameObject::create("boot")->addComponent<LoadsInAwake>();
    // Created after the request for Level1, while Boot is still being built and has to stay alive.
    GameObject::create("after")->addComponent<Marker>();
  });
  sm.loadScene(boot);
  EXPECT_EQ(sm.activeScene().buildIndex(), boot);
  EXPECT_TRUE(sm.isLoading());
  frames(1);
  EXPECT_EQ(sm.activeScene().buildIndex(), 1);
  EXPECT_FALSE(sm.isLoading());
}

TEST_F(SceneTest, FindsByTypeAndTagOverEveryLoadedScene) {
  GameObject* kept = GameObject::create("kept");
  kept->setTag("Player");
  kept->addComponent<Marker>();
  GameObject::dontDestroyOnLoad(kept);
  GameObject* a = GameObject::create("a");
  a->setTag("Player");
  GameObject* hidden = GameObject::create("hidden", &a->transform());
  hidden->setTag("Player");
  hidden->addComponent<Marker>();
  hidden->setActive(false);
  GameObject::create("b")->setTag("Enemy");

  auto& sm = SceneManager::get();
  // The active scene first (its start-up object, then a), the persistent scene last.
  EXPECT_EQ(sm.findObjectsOfType<Marker>().size(), 2u);
  EXPECT_EQ(sm.findObjectsOfType<Marker>().back(), kept->getComponent<Marker>());
  EXPECT_EQ(sm.findObjectsOfType<Marker>(true).size(), 3u);
  EXPECT_EQ(sm.findWithTag("Player"), a);
  EXPECT_EQ(sm.findGameObjectsWithTag("Player"), (std::vector<GameObject*>{a, kept}));
  EXPECT_EQ(sm.findWithTag("Nobody"), nullptr);
  EXPECT_TRUE(sm.findGameObjectsWithTag("Nobody").empty());
}
