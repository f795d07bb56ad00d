// Two engines in one process each own their physics: bodies, worlds and queries never cross.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/physics/All.h"

using namespace engine;

namespace {

// Casts down onto x = ±10 from inside its engine's frame, where Physics:: queries that engine.
struct Probe : Behaviour {
  ENGINE_COMPONENT(Probe)
 public:
  bool hitsLeft = false, hitsRight = false;
  int overlaps = 0;
  void update() override {
    RaycastHit hit;
    hitsLeft = Physics::raycast(Ray{Vec3(-10, 50, 0), Vec3(0, -1, 0)}, hit);
    hitsRight = Physics::raycast(Ray{Vec3(10, 50, 0), Vec3(0, -1, 0)}, hit);
    overlaps = static_cast<int>(Physics::overlapSphere(Vec3(0), 100.f).size());
  }
};

// An engine with one scene: a falling ball at the origin, a static slab at x = wallX and a probe.
struct World {
  Rigidbody* ball = nullptr;
  Probe* probe = nullptr;
  void build(float wallX) {
    SceneManager::get().addScene("Engines", [](Scene&) {});
    SceneManager::get().loadScene(0);
    GameObject* b = GameObject::create("Ball");
    b->transform().setPosition(Vec3(0, 5, 0));
    b->addComponent<SphereCollider>();
    ball = b->addComponent<Rigidbody>();
    GameObject* wall = GameObject::create("Slab");
    wall->transform().setPosition(Vec3(wallX, 0, 0));
    wall->addComponent<BoxCollider>()->setSize(Vec3(2, 1, 2));
    probe = GameObject::create("Probe")->addComponent<Probe>();
  }
};

TEST(PhysicsEngines, EachEngineSimulatesAndQueriesOnlyItsOwnBodies) {
  Engine engineA;
  World a;
  a.build(-10);
  PhysicsWorld worldA(&engineA);

  Engine engineB;
  World b;
  b.build(10);
  EXPECT_EQ(PhysicsWorld::current(), nullptr);  // B has no world yet; A's is not B's
  EXPECT_EQ(worldA.bodyCount(), 1);
  EXPECT_EQ(worldA.colliderCount(), 2);
  PhysicsWorld worldB(&engineB);
  EXPECT_EQ(worldB.bodyCount(), 1);  // B's waiting components joined B's world only
  EXPECT_EQ(worldB.colliderCount(), 2);
  EXPECT_EQ(PhysicsWorld::current(), &worldB);

  // Stepping B moves only B's ball.
  for (int i = 0; i < 10; ++i) engineB.frame(0.02f);
  EXPECT_LT(b.ball->transform().position().y, 5.f);
  EXPECT_FLOAT_EQ(a.ball->transform().position().y, 5.f);
  EXPECT_EQ(worldA.stepCount(), 0u);
  float bAfter = b.ball->transform().position().y;
  for (int i = 0; i < 10; ++i) engineA.frame(0.02f);
  EXPECT_LT(a.ball->transform().position().y, 5.f);
  EXPECT_FLOAT_EQ(b.ball->transform().position().y, bAfter);

  // Queries answer from the engine whose frame runs.
  EXPECT_TRUE(a.probe->hitsLeft);
  EXPECT_FALSE(a.probe->hitsRight);
  EXPECT_EQ(a.probe->overlaps, 2);
  EXPECT_FALSE(b.probe->hitsLeft);
  EXPECT_TRUE(b.probe->hitsRight);
  EXPECT_EQ(b.probe->overlaps, 2);

  // Taking one engine's body out leaves the other's world untouched.
  a.ball->gameObject().setActive(false);
  EXPECT_EQ(worldA.bodyCount(), 0);
  EXPECT_EQ(worldB.bodyCount(), 1);
}

}  // namespace
