#pragma once
// A real engine with one empty scene and a physics world, advanced in fixed steps of 0.02 s.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/physics/All.h"

namespace physics_test {

using namespace engine;

struct PhysicsFixture : ::testing::Test {
  Engine engine;
  std::unique_ptr<PhysicsWorld> world;

  void SetUp() override {
    SceneManager::get().addScene("Physics", [](Scene&) {});
    SceneManager::get().loadScene(0);
    world = std::make_unique<PhysicsWorld>(&engine);
  }
  void TearDown() override { world.reset(); }

  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.frame(0.02f);
  }

  // A static box whose top face is at y = top.
  GameObject* ground(float top = 0.f, Vec3 size = Vec3(400, 2, 400)) {
    GameObject* g = GameObject::create("Ground");
    g->transform().setPosition(Vec3(0, top - size.y * 0.5f, 0));
    g->addComponent<BoxCollider>()->setSize(size);
    return g;
  }
  GameObject* ball(Vec3 at, float radius = 0.5f, float mass = 1.f) {
    GameObject* b = GameObject::create("Ball");
    b->transform().setPosition(at);
    b->addComponent<SphereCollider>()->setRadius(radius);
    b->addComponent<Rigidbody>()->setMass(mass);
    return b;
  }
  GameObject* box(Vec3 at, Vec3 size = Vec3(1), float mass = 1.f) {
    GameObject* b = GameObject::create("Box");
    b->transform().setPosition(at);
    b->addComponent<BoxCollider>()->setSize(size);
    b->addComponent<Rigidbody>()->setMass(mass);
    return b;
  }
};

}  // namespace physics_test
