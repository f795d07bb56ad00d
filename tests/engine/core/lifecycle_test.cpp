/*
 * Drives components through Engine::frame and checks when their callbacks run and in what order.
 * Probe appends a tagged entry to the shared g_log for each callback, and the tests compare that
 * log or its tail; the fixture clears it before each test. Creation goes to the current engine, so
 * an Engine has to exist before GameObject::create is called. Destruction is only requested by
 * destroy and carried out by a later point in a frame, which is why tests run a frame before
 * checking that a Ref has gone empty. The last test manages its own engines instead of using the
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"

using namespace engine;

namespace {

// Global, so entries outlive the test that made them; exact comparisons rely on SetUp having
// cleared it.
std::vector<std::string> g_log;

class Probe : public Behaviour {
  ENGINE_COMPONENT(Probe)
 public:
  // Read at the moment of each callback. A tag assigned after addComponent is therefore too late
  // for the awake entry, unless awake is deferred.
  std::string tag = "p";
  int updates = 0;
  std::function<void()> onUpdate;
 protected:
  void awake() override { g_log.push_back(tag + ":awake"); }
  void onEnable() override { g_log.push_back(tag + ":enable"); }
  void start() override { g_log.push_back(tag + ":start"); }
  void update() override {
    ++updates;
    g_log.push_back(tag + ":update");
    // Runs after the count and the log entry, so a hook sees updates == 1 in its first frame.
    // Calling an empty std::function would throw, hence the test.
    if (onUpdate) onUpdate();
  }
  void onDisable() override { g_log.push_back(tag + ":disable"); }
  void onDestroy() override { g_log.push_back(tag + ":destroy"); }
};

struct Fixed : Behaviour {
  ENGINE_COMPONENT(Fixed)
 public:
  int steps = 0;
  void fixedUpdate() override { ++steps; }
};

struct Haptic : GenericSingletonClass<Haptic> {
  ENGINE_COMPONENT(Haptic)
};

struct LifecycleTest : ::testing::Test {
  Engine engine;
  void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(LifecycleTest, AwakeEnableOnCreationStartBeforeFirstUpdate) {
  GameObject* go = GameObject::create("a");
  go->addComponent<Probe>();
  // Both callbacks ran inside addComponent, before any frame. start waits for the first frame and
  // comes directly ahead of the first update, and the second frame adds only another update.
  EXPECT_EQ(g_log, (std::vector<std::string>{"p:awake", "p:enable"}));
  engine.frame(1 / 60.f);
  engine.frame(1 / 60.f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update", "p:update"}));
}

TEST_F(LifecycleTest, StartOnlyAfterEnableAndInactiveObjectsWaitForActivation) {
  GameObject* go = GameObject::create("a");
  go->setActive(false);
  Probe* p = go->addComponent<Probe>();
  EXPECT_TRUE(g_log.empty());  // no awake while inactive
  engine.frame(1 / 60.f);
  go->setActive(true);
  // Disabled after activation but before a frame runs, so the component has been awake and enabled
  // without ever starting. The next frame must add nothing to the log.
  p->setEnabled(false);
  engine.frame(1 / 60.f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"p:awake", "p:enable", "p:disable"}));
  p->setEnabled(true);
  engine.frame(1 / 60.f);
  EXPECT_EQ(g_log.back(), "p:update");
  // start was held back, not lost: it runs in the first frame in which the component is enabled,
  // just before update.
  EXPECT_EQ(g_log[g_log.size() - 2], "p:start");
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
  GameObject* go = GameObject::create("a");
  Probe* p = go->addComponent<Probe>();
  Ref<GameObject> ref(go);
  Probe* other = GameObject::create("b")->addComponent<Probe>();
  other->tag = "q";
  bool seenDuringFrame = false;
  other->onUpdate = [&] {
    if (other->updates == 1) {
      GameObject::destroy(go);
      // Halfway through the frame the object still exists and the Ref still resolves; only the
      // request flag has changed.
      seenDuringFrame = static_cast<bool>(ref) && ref->destroyRequested();
    }
  };
  (void)p;
  engine.frame(1 / 60.f);
  EXPECT_TRUE(seenDuringFrame);
  // The object is freed by now, so go and p dangle and only the Ref may be used to ask about it.
  EXPECT_FALSE(ref);
  EXPECT_EQ(g_log.back(), "p:destroy");
  EXPECT_EQ(g_log[g_log.size() - 2], "p:disable");
  EXPECT_EQ(SceneManager::get().findByName("a"), nullptr);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  GameObject* go = GameObject::create("a");
  Probe* p = go->addComponent<Probe>();
  Probe* added = nullptr;
  p->onUpdate = [&] {
    if (!added) {
      added = go->addComponent<Probe>();
      added->tag = "n";
    }
  };
  engine.frame(1 / 60.f);
  EXPECT_EQ(added->updates, 0);
  // Both components log "p:awake", because the added one had already woken with its default tag
  // when "n" was assigned.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "p:awake"), 2);  // the added one woke at once
  engine.frame(1 / 60.f);
  EXPECT_EQ(added->updates, 1);
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesChildrenAndDestroyingFreesThem) {
  GameObject* parent = GameObject::create("parent");
  GameObject* child = GameObject::create("child", &parent->transform());
  Probe* c = child->addComponent<Probe>();
  c->tag = "c";
  parent->setActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // Deactivating the parent leaves the child's own flag alone. That is how reactivating the parent
  // brings the child back without touching it.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(g_log.back(), "c:disable");
  EXPECT_EQ(parent->getComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(parent->getComponentInChildren<Probe>(true), c);
  parent->setActive(true);
  EXPECT_EQ(g_log.back(), "c:enable");
  Ref<GameObject> childRef(child);
  GameObject::destroy(parent);
  // The request on the parent covers its children too, but they stay alive until the frame is run.
  EXPECT_TRUE(childRef);
  engine.frame(1 / 60.f);
  EXPECT_FALSE(childRef);
}

TEST_F(LifecycleTest, ConstructionScopeWakesAllBeforeEnablingAny) {
  {
    // The surrounding block matters: the held-back callbacks run when the scope ends. Tags set
    // after addComponent therefore reach the awake entries here, unlike outside a scope.
    ConstructionScope scope;
    GameObject* a = GameObject::create("a");
    a->addComponent<Probe>()->tag = "a";
    GameObject* b = GameObject::create("b");
    b->addComponent<Probe>()->tag = "b";
    EXPECT_TRUE(g_log.empty());
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:awake", "b:awake", "a:enable", "b:enable"}));
}

TEST_F(LifecycleTest, TimeScaleZeroFreezesScaledTimeAndFixedSteps) {
  Fixed* f = GameObject::create("f")->addComponent<Fixed>();
  for (int i = 0; i < 60; ++i) engine.frame(1 / 60.f);
  EXPECT_NEAR(Time::time(), 1.0, 1e-6);
  // Sixty frames of 1/60 s make 1 s, which is 50 steps of 0.02 s. The tolerance of one step allows
  // for rounding in the summed frame times.
  EXPECT_NEAR(f->steps, 50, 1);  // 1 s / 0.02 s
  Time::setTimeScale(0);
  int before = f->steps;
  for (int i = 0; i < 60; ++i) engine.frame(1 / 60.f);
  EXPECT_EQ(f->steps, before);
  EXPECT_NEAR(Time::time(), 1.0, 1e-6);
  // Unscaled time keeps running: 1 s before the scale was set to zero plus 1 s after it.
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-6);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.f);
}

TEST_F(LifecycleTest, FixedStepsPerFrameAreBounded) {
  Fixed* f = GameObject::create("f")->addComponent<Fixed>();
  engine.frame(0.f);  // start
  Time::setMaxFixedStepsPerFrame(4);
  // 0.3 s would call for 15 steps of 0.02 s, so it is the limit of 4 that decides the count.
  engine.frame(0.3f);
  EXPECT_EQ(f->steps, 4);
}

TEST_F(LifecycleTest, GenericSingletonKeepsTheFirstInstance) {
  // The pointer is static and not tied to one engine, so it is cleared to make Instance() create a
  // new object in this one.
  Haptic::instance = nullptr;
  Haptic* first = Haptic::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name(), "Haptic");
  GameObject* dup = GameObject::create("dup");
  Ref<GameObject> dupRef(dup);
  dup->addComponent<Haptic>();
  engine.frame(1 / 60.f);
  // The whole object holding the second Haptic is destroyed, not just the component, so a
  // singleton should not share an object with anything that must survive.
  EXPECT_FALSE(dupRef);
  EXPECT_EQ(Haptic::Instance(), first);
  GameObject::destroy(&first->gameObject());
  engine.frame(1 / 60.f);
  // Destroying the kept instance also clears the static pointer, so it does not dangle.
  EXPECT_EQ(Haptic::instance, nullptr);
}

namespace {
// Reads its field in awake, as a gameplay component reading its tuning would.
class Tuned : public Behaviour {
  ENGINE_COMPONENT(Tuned)
 public:
  float speed = 1.f;
  // Holds the speed that awake found. It stays 0 until awake has run, which tells "not woken yet"
  // apart from "woke with the default", which gives 1.
  float seenInAwake = 0.f;
  bool hadTransformInConfigure = false;
 protected:
  void awake() override { seenInAwake = speed; }
};
}  // namespace

// Outside scene building awake runs inside addComponent, so a field set afterwards comes too late;
// the configure callback lands before awake in both cases, and a construction scope defers awake.
TEST_F(LifecycleTest, ConfigureRunsBeforeAwakeInsideAndOutsideSceneBuilding) {
  GameObject* go = GameObject::create("a");
  Tuned* late = go->addComponent<Tuned>();
  late->speed = 5.f;
  EXPECT_EQ(late->seenInAwake, 1.f);

  Tuned* outside = go->addComponent<Tuned>([](Tuned& t) {
    t.speed = 5.f;
    // The component is already attached when the callback runs, so its transform and object can be
    // used there.
    t.hadTransformInConfigure = t.transform().gameObject().name() == "a";
  });
  EXPECT_EQ(outside->seenInAwake, 5.f);
  EXPECT_TRUE(outside->hadTransformInConfigure);

  Tuned *inside = nullptr, *insideConfigured = nullptr;
  {
    ConstructionScope scope;
    inside = GameObject::create("b")->addComponent<Tuned>();
    inside->speed = 7.f;
    insideConfigured = GameObject::create("c")->addComponent<Tuned>([](Tuned& t) { t.speed = 7.f; });
  }
  // Set directly after addComponent, yet seen by awake, because the scope held awake back until
  // its end.
  EXPECT_EQ(inside->seenInAwake, 7.f);
  EXPECT_EQ(insideConfigured->seenInAwake, 7.f);

  // On an inactive object awake waits for activation either way.
  GameObject* off = GameObject::create("off");
  off->setActive(false);
  Tuned* waiting = off->addComponent<Tuned>([](Tuned& t) { t.speed = 9.f; });
  // The callback has already set speed to 9, but awake has not run, so this is still the initial
  // 0.
  EXPECT_EQ(waiting->seenInAwake, 0.f);
  off->setActive(true);
  EXPECT_EQ(waiting->seenInAwake, 9.f);
}

TEST_F(LifecycleTest, ComponentQueriesThroughParentsAndGetOrAdd) {
  GameObject* root = GameObject::create("root");
  GameObject* mid = GameObject::create("mid", &root->transform());
  GameObject* leaf = GameObject::create("leaf", &mid->transform());
  Probe* r1 = root->addComponent<Probe>();
  Probe* r2 = root->addComponent<Probe>();
  Probe* l1 = leaf->addComponent<Probe>();
  // Results start at the object itself and go up to the root; within one object they follow the
  // order of adding, so r1 comes before r2.
  EXPECT_EQ(leaf->getComponentsInParent<Probe>(), (std::vector<Probe*>{l1, r1, r2}));
  EXPECT_EQ(l1->getComponentsInParent<Probe>(), (std::vector<Probe*>{l1, r1, r2}));
  EXPECT_EQ(l1->getComponentInParent<Probe>(), l1);
  EXPECT_EQ(r1->getComponents<Probe>(), (std::vector<Probe*>{r1, r2}));
  mid->setActive(false);
  // Switching off mid makes leaf inactive as well, so l1 drops out, while root above it is
  // unaffected.
  EXPECT_EQ(leaf->getComponentsInParent<Probe>(), (std::vector<Probe*>{r1, r2}));  // inactive ones are skipped
  EXPECT_EQ(leaf->getComponentsInParent<Probe>(true), (std::vector<Probe*>{l1, r1, r2}));
  mid->setActive(true);

  // An existing component is returned, the first one if there are several, and no third Probe is
  // added.
  EXPECT_EQ(root->getOrAddComponent<Probe>(), r1);
  EXPECT_EQ(mid->getComponent<Fixed>(), nullptr);
  Fixed* added = mid->getOrAddComponent<Fixed>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(l1->getComponentInParent<Fixed>(), added);
  EXPECT_EQ(mid->getOrAddComponent<Fixed>(), added);
}

// Engines created and destroyed in any order: objects are destroyed by their own engine, and the
// current engine is always a live one.
TEST(Engines, DestroyGoesToTheObjectsEngineAndCurrentStaysLive) {
  auto a = std::make_unique<Engine>();
  GameObject* inA = GameObject::create("inA");
  auto b = std::make_unique<Engine>();
  GameObject::destroy(inA);  // asked between frames, while b is the newest
  b->frame(1.f / 60);
  // A frame of b leaves the request alone, since inA belongs to a; it is carried out by a's own
  // next frame.
  EXPECT_NE(a->scenes().findByName("inA"), nullptr);
  a->frame(1.f / 60);
  EXPECT_EQ(a->scenes().findByName("inA"), nullptr);

  a.reset();  // the older one dies first
  // Destroying the older engine must not disturb which one is current. Once b is gone too, there
  // is none.
  EXPECT_EQ(&Engine::current(), b.get());
  b.reset();
  EXPECT_FALSE(Engine::exists());
}
