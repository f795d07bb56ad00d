/*
 * Brings up an engine with the registered content, physics and a camera rig, and advances it by
 * fixed frames. SetUp opens the store first, then puts the shared static state back, so one test's
 * time scale or event handlers don't reach the next. TearDown goes backwards: rig, physics,
 * resources, store.
 */
#pragma once
// The game's real level scenes in a bare engine: content, scenes, physics, a camera rig and input,
// stepped at a fixed 1/60 s like a headless run.
#include <cmath>
#include <memory>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"

namespace game::test {

class LevelScene : public FreshStore {
 protected:
  std::unique_ptr<engine::PhysicsWorld> physics;
  std::unique_ptr<engine::ScopedCameraRig> rig;
  engine::InputSystem input;

  void SetUp() override {
    FreshStore::SetUp();
    content::registerContentData();
    content::registerScenes();
    EventManager::clearAll();
    ReferenceManger::runState = RunState::Menu;
    engine::Time::setTimeScale(1.f);
    engine::Screen::set(540, 960);
    engine::Input::reset();
    engine.addSystem(&input);
    physics = std::make_unique<engine::PhysicsWorld>(&engine);
    rig = std::make_unique<engine::ScopedCameraRig>(engine);
  }
  void TearDown() override {
    engine::Time::setTimeScale(1.f);
    EventManager::clearAll();
    rig.reset();
    physics.reset();
    engine::Resources::clear();
    FreshStore::TearDown();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // Rounds to the nearest whole frame: 0.99 s is 59.4 frames and runs 59.
  void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.f))); }
  // Instance must be set before this is called, since it is dereferenced here.
  ReferenceManger& registry() { return *ReferenceManger::Instance; }
};

}  // namespace game::test
