// The slingshot in the real level 1 scene: a pointer drag on the vehicle through the main camera,
// the release speed, a failed release sliding back, the first-release tutorial mark, the band held
// by the vehicle, the retirement of the rig and the stall watchdog.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "LevelSceneFixture.h"
#include "content/audio/SoundRecipes.h"
#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/SceneData.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/All.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/AddForceCoroutine.h"
#include "game/launch/DirectionPointer.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/RopePatch.h"
#include "game/launch/Slingshot.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/FlyHandler.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Vec2;
using engine::Vec3;
using engine::test::LogWatch;
using engine::log::Level;

class LaunchTest : public test::LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    startGameServices(dir.path());
  }

  // Level 1, tapped to start and armed behind the vehicle.
  void armLevel(float releaseForce = 1.f) {
    engine::SceneManager::get().loadScene(1);
    frames(2);
    registry().releaseForceMultiplyer = releaseForce;
    seconds(0.5f);  // the band takes hold of the vehicle
    registry().uiManager->TapToStart();
    seconds(3.f);  // armed, and the camera settled behind the vehicle
    ASSERT_EQ(ReferenceManger::runState, RunState::Armed);
    ASSERT_TRUE(drag().enabled());
  }

  Slingshot& slingshot() { return *registry().slingshot; }
  GameObject& vehicle() { return C_GameManager::Instance()->playerVehicle->gameObject(); }
  DragAndLaunch3D& drag() { return *vehicle().getComponent<DragAndLaunch3D>(); }
  engine::Rigidbody& body() { return *vehicle().getComponent<engine::Rigidbody>(); }

  Vec2 screenOf(const Vec3& world) {
    engine::Camera* cam = engine::Camera::main();
    EXPECT_NE(cam, nullptr);
    Vec3 p = cam->worldToScreenPoint(world);
    EXPECT_GT(p.z, 0.f) << "behind the camera";
    return {p.x, p.y};
  }
  // Presses on the vehicle's body, moves the pointer to where `to` says (given where the press met
  // the drag plane) over `steps` frames, holds it there a second, then lets go.
  template <typename To>
  void dragTo(To to, int steps = 30) {
    const Vec3 from = vehicle().transform().position() + Vec3(0, 0.8f, 0);
    engine::Input::queuePointer(engine::PointerAction::Down, screenOf(from));
    frames(1);
    ASSERT_TRUE(drag().isDragging);
    const Vec3 start = drag().startPoint, end = to(start);
    for (int i = 1; i <= steps; ++i) {
      engine::Input::queuePointer(engine::PointerAction::Move,
                                  screenOf(start + (end - start) * (static_cast<float>(i) / steps)));
      frames(1);
    }
    frames(60);
    engine::Input::queuePointer(engine::PointerAction::Up, screenOf(end));
    frames(1);
  }
  void dragTo(Vec3 to) {
    dragTo([to](Vec3) { return to; });
  }
};

TEST_F(LaunchTest, AFullPullLaunchesAtTheSlingshotsStrengthAndRetiresTheRig) {
  armLevel();
  const Vec3 rest = drag().originalPosition;
  EXPECT_FLOAT_EQ(drag().dragLimitX, 1.f);  // the registry's
  EXPECT_FLOAT_EQ(drag().dragLimitZ, 5.f);
  EXPECT_NEAR(glm::length(rest - slingshot().transform().position()), 0.05f, 0.1f);

  // Held on the slingshot: kinematic until the release, however its wheels are driven.
  EXPECT_TRUE(body().isKinematic());
  EXPECT_LT(glm::length(vehicle().transform().position() - rest), 1e-3f);
  // The band holds the vehicle at its rope attachment point.
  EXPECT_EQ(slingshot().center->parent(), vehicle().transform().find("ropeCenter"));
  EXPECT_EQ(slingshot().obiSolver->substeps, Slingshot::kBandSubsteps);

  LogWatch log;
  const Vec3 press = vehicle().transform().position() + Vec3(0, 0.8f, 0);
  engine::Input::queuePointer(engine::PointerAction::Down, screenOf(press));
  frames(1);
  ASSERT_TRUE(drag().isDragging);
  EXPECT_EQ(ReferenceManger::runState, RunState::Dragging);
  EXPECT_FALSE(registry().uiManager->back->gameObject().activeSelf());
  engine::AudioSource& engineSound = *SoundManager::Instance->carEngineSource;
  EXPECT_FLOAT_EQ(engineSound.pitch, 1.f);  // at rest
  const Vec3 behind = rest + Vec3(0, 0, -7.f);  // past the limit
  for (int i = 1; i <= 30; ++i) {
    engine::Input::queuePointer(engine::PointerAction::Move, screenOf(rest + (behind - rest) * (i / 30.f)));
    frames(1);
  }
  frames(60);
  // Mid-drag: held at the limit, the band stretched back with it, the arrow shown.
  EXPECT_NEAR(vehicle().transform().position().z, rest.z - 5.f, 0.05f);
  EXPECT_NEAR(vehicle().transform().position().x, rest.x, 0.05f);
  EXPECT_FLOAT_EQ(drag().normalizedVal, 0.f);
  EXPECT_FLOAT_EQ(engineSound.pitch, 2.5f);  // at full pull
  EXPECT_TRUE(slingshot().directionPointer->gameObject().activeSelf());
  EXPECT_TRUE(slingshot().gearSparkLeft->gameObject().activeSelf());
  auto* band = slingshot().stringObjectsLeft[0]->getComponent<engine::Rope>();
  ASSERT_GT(band->activeParticleCount(), 2);
  EXPECT_NEAR(band->worldPosition(band->activeParticleCount() - 1).z, slingshot().center->position().z, 0.05f);
  EXPECT_LT(slingshot().center->position().z, rest.z - 5.f);

  engine::Input::queuePointer(engine::PointerAction::Up, screenOf(behind));
  frames(1);
  EXPECT_TRUE(drag().isReleased);
  EXPECT_EQ(ReferenceManger::runState, RunState::Released);
  EXPECT_NEAR(glm::length(body().velocity()), 15.f, 0.3f);  // 10 × 1.5 × 1 × 1
  EXPECT_GT(body().velocity().z, 14.5f);
  EXPECT_EQ(body().constraints(), -31);
  EXPECT_FALSE(body().isKinematic());
  EXPECT_FALSE(slingshot().directionPointer->gameObject().activeSelf());
  EXPECT_EQ(PlayerPrefs::getInt("Tutorial", 0), 1);

  seconds(0.4f);
  EXPECT_FALSE(slingshot().enabled());
  EXPECT_TRUE(C_GameManager::Instance()->gameStarted);
  EXPECT_EQ(ReferenceManger::runState, RunState::OnRamp);
  EXPECT_TRUE(registry().uiManager->meter->activeSelf());
  EXPECT_EQ(slingshot().center->parent(), slingshot().resetCenter.get());
  seconds(1.1f);
  EXPECT_NEAR(glm::length(slingshot().center->localPosition()), 0.f, 1e-4f);
  EXPECT_EQ(log.count(Level::Info, "run state: Dragging -> Released"), 1);

  // Released is final: another press on the vehicle does nothing.
  engine::Input::queuePointer(engine::PointerAction::Down, screenOf(vehicle().transform().position()));
  frames(1);
  EXPECT_FALSE(drag().isDragging);
}

TEST_F(LaunchTest, AHigherSlingshotLevelPullsFartherBackAndLaunchesFaster) {
  struct Case {
    int level;
    float pulled, speed;  // m behind the rest point at full pull; m/s at the release
  };
  for (Case c : {Case{0, 5.f, 15.f}, Case{5, 5.75f, 17.25f}, Case{15, 7.25f, 21.75f}}) {
    SCOPED_TRACE(c.level);
    PlayerPrefs::setInt("MinDraglevel1", c.level);
    armLevel();
    const Vec3 rest = drag().originalPosition;
    EXPECT_FLOAT_EQ(drag().dragLimitZ, 5.f * SlingShotUpgradeManager::DragScale(c.level));
    const Vec3 behind = rest + Vec3(0, 0, -10.f);
    const Vec3 press = vehicle().transform().position() + Vec3(0, 0.8f, 0);
    engine::Input::queuePointer(engine::PointerAction::Down, screenOf(press));
    frames(1);
    for (int i = 1; i <= 30; ++i) {
      engine::Input::queuePointer(engine::PointerAction::Move, screenOf(rest + (behind - rest) * (i / 30.f)));
      frames(1);
    }
    frames(60);
    EXPECT_NEAR(rest.z - vehicle().transform().position().z, c.pulled, 0.05f);
    EXPECT_EQ(registry().slingShotUpgradeManager->slingPercentText->text, "100%");
    EXPECT_TRUE(registry().slingShotUpgradeManager->slingTextPercentParent->activeSelf());
    engine::Input::queuePointer(engine::PointerAction::Up, screenOf(behind));
    frames(1);
    EXPECT_NEAR(glm::length(body().velocity()), c.speed, 0.3f);
    EXPECT_FALSE(registry().slingShotUpgradeManager->slingTextPercentParent->activeSelf());
  }
}

TEST_F(LaunchTest, OnEveryLevelTheTopSlingshotLevelsLongerPullStaysOnTheRampAndTakesOff) {
  for (int level = 1; level <= content::kLevelScenes; ++level) {
    SCOPED_TRACE("Level " + std::to_string(level));
    PlayerPrefs::deleteAll();
    PlayerPrefs::setInt("MinDraglevel1", 15);  // the slingshot track's one slot (carNameForSling)
    engine::SceneManager::get().loadScene(level);
    frames(2);
    seconds(0.5f);
    registry().uiManager->TapToStart();
    seconds(3.f);
    ASSERT_EQ(ReferenceManger::runState, RunState::Armed);
    const Vec3 rest = drag().originalPosition;
    int jumps = 0;
    auto token = EventManager::OnJump.add([&jumps] { ++jumps; });
    dragTo(rest + Vec3(0, 0, -9.f));  // past the 7.25 m limit, short of the camera
    ASSERT_TRUE(drag().isReleased);
    EXPECT_NEAR(glm::length(body().velocity()),
                15.f * registry().releaseForceMultiplyer * SlingShotUpgradeManager::DragScale(15), 0.4f);
    for (int i = 0; i < 10 * 60 && jumps == 0; ++i) frames(1);
    EXPECT_EQ(jumps, 1) << "no take-off 10 s after the release";
    EventManager::OnJump.remove(token);
  }
}

TEST_F(LaunchTest, TheBandTakesHoldThroughTheReferenceHolderAlone) {
  // 0.45 s after the vehicle is enabled its reference holder parents the band's centre under
  // roperCenter; nothing else does, so a holder without roperCenter leaves the band at rest.
  for (bool attachPoint : {true, false}) {
    SCOPED_TRACE(attachPoint ? "with roperCenter" : "without roperCenter");
    engine::SceneManager::get().loadScene(1);
    frames(2);
    CarRefrences& refs = *vehicle().getComponent<CarRefrences>();
    if (!attachPoint) refs.roperCenter = nullptr;
    slingshot().obiSolver->substeps = 1;
    LogWatch log;
    seconds(0.35f);
    EXPECT_EQ(slingshot().center->parent(), slingshot().resetCenter.get());
    seconds(0.15f);
    if (attachPoint) {
      EXPECT_EQ(slingshot().center->parent(), vehicle().transform().find("ropeCenter"));
      EXPECT_LT(glm::length(slingshot().center->localPosition()), 1e-5f);
      EXPECT_EQ(slingshot().obiSolver->substeps, Slingshot::kBandSubsteps);
    } else {
      EXPECT_EQ(slingshot().center->parent(), slingshot().resetCenter.get());
      EXPECT_EQ(slingshot().obiSolver->substeps, 1);
      EXPECT_EQ(log.count(Level::Error, "roperCenter"), 1);
    }
  }
}

TEST_F(LaunchTest, EveryVehicleRacesDownTheRampAndTakesOffFromAFullPull) {
  // A fresh install's level 1 with each of the ten vehicles: the full pull's 15 m/s, more speed
  // down the ramp, and the take-off at the lip.
  for (int type = 0; type < 10; ++type) {
    const std::string name = nameOf(static_cast<CarType>(type));
    SCOPED_TRACE(name);
    PlayerPrefs::deleteAll();
    PlayerPrefs::setString("ActiveCar1", name);
    armLevel();
    ASSERT_EQ(vehicle().name(), name);
    int jumps = 0;
    EventManager::OnJump.add([&jumps] { ++jumps; });
    dragTo(drag().originalPosition + Vec3(0, 0, -7.f));
    ASSERT_TRUE(drag().isReleased);
    EXPECT_NEAR(glm::length(body().velocity()), 15.f, 0.3f);
    for (int i = 0; i < 10 * 60 && jumps == 0; ++i) frames(1);
    EXPECT_EQ(jumps, 1) << "no take-off 10 s after the release";
    EXPECT_GT(glm::length(body().velocity()), 18.f) << "the ramp adds speed";
    EXPECT_GT(body().velocity().y, 5.f) << "leaves the lip climbing";
    EXPECT_TRUE(vehicle().getComponent<FlyHandler>()->enabled());
    EventManager::clearAll();
  }
}

TEST_F(LaunchTest, AFailedReleaseSlidesBackInHalfASecondAndStaysArmed) {
  struct Case {
    const char* what;
    Vec3 offset;      // of the pointer's end, on the drag plane
    bool fromStart;   // from where the press met the plane; else from the rest point
  };
  const Case cases[] = {
      {"a short pull", {0, 0, -0.9f}, true},
      {"straight sideways", {2.f, 0, 0}, false},
      {"straight sideways, the other way", {-2.f, 0, 0}, false},
      {"forward past the start", {0, 0, 3.f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::setInt("Tutorial", 1);
    armLevel();
    const Vec3 rest = drag().originalPosition;
    dragTo([&](Vec3 start) { return (c.fromStart ? start : rest) + c.offset; });
    EXPECT_FALSE(drag().isReleased);
    EXPECT_EQ(ReferenceManger::runState, RunState::Returning);
    EXPECT_FALSE(registry().uiManager->back->gameObject().activeSelf());
    EXPECT_LT(glm::length(body().velocity()), 0.5f);
    seconds(0.25f);
    EXPECT_EQ(ReferenceManger::runState, RunState::Returning);
    seconds(0.3f);
    EXPECT_LT(glm::length(vehicle().transform().position() - rest), 0.05f);
    EXPECT_EQ(ReferenceManger::runState, RunState::Armed);
    EXPECT_TRUE(registry().uiManager->back->gameObject().activeSelf());
    EXPECT_TRUE(drag().enabled());
    EXPECT_TRUE(slingshot().enabled());
    EXPECT_FALSE(slingshot().gearSparkLeft->gameObject().activeSelf());
    // The aim target keeps the sideways pull of the last drag frame, so the vehicle keeps that heading.
    const float aside = std::clamp(c.offset.x, -drag().dragLimitX, drag().dragLimitX);
    EXPECT_NEAR(slingshot().target->localPosition().x, -aside * 0.45f - 1.8f, 0.02f);
  }
}

TEST_F(LaunchTest, OnlyTheFirstValidReleaseMarksTheTutorial) {
  // A failed release leaves the counter at 0; the first launch stores 1; later runs keep theirs.
  armLevel();
  dragTo([](Vec3 start) { return start + Vec3(0, 0, -0.5f); });
  seconds(0.6f);
  EXPECT_EQ(PlayerPrefs::getInt("Tutorial", 0), 0);
  dragTo(drag().originalPosition + Vec3(0, 0, -6.f));
  EXPECT_EQ(PlayerPrefs::getInt("Tutorial", 0), 1);

  PlayerPrefs::setInt("Tutorial", 3);
  armLevel();
  dragTo(drag().originalPosition + Vec3(0, 0, -6.f));
  EXPECT_TRUE(drag().isReleased);
  EXPECT_EQ(PlayerPrefs::getInt("Tutorial", 0), 3);
}

TEST_F(LaunchTest, AHalfPullGivesHalfTheSpeed) {
  armLevel();
  dragTo(drag().originalPosition + Vec3(0, 0, -1.5f));  // 30 % of the limit: the minimum
  ASSERT_TRUE(drag().isReleased);
  EXPECT_NEAR(glm::length(body().velocity()), 7.5f, 0.3f);
}

TEST_F(LaunchTest, AVehicleThatStallsBeforeTakeOffGetsItsEndOfRunPanelOnce) {
  engine::SceneData::registerTemplateText("FlightComplete", R"({"name": "FlightComplete"})", "FlightComplete.json");
  armLevel(0.f);  // a release with no strength, and the brakes on: the motor would drive it down
  vehicle().getComponent<C_CarController>()->motorInput = 0.f;
  dragTo(drag().originalPosition + Vec3(0, 0, -6.f));
  ASSERT_TRUE(drag().isReleased);
  auto panels = [&] {
    int n = 0;
    engine::Transform& parent = *registry().uiManager->allUiParent;
    for (int i = 0; i < parent.childCount(); ++i) n += parent.child(i)->gameObject().name() == "FlightComplete";
    return n;
  };
  seconds(2.8f);
  EXPECT_EQ(panels(), 0);
  seconds(0.5f);
  EXPECT_EQ(panels(), 1);
  EXPECT_EQ(ReferenceManger::runState, RunState::Ended);
  seconds(2.f);
  EXPECT_EQ(panels(), 1);
}

// After take-off the landing ends the run; a vehicle that took off and then came to rest without
// touching anything that ends it (caught on the lip) still gets its panel from the watchdog.
TEST_F(LaunchTest, TheWatchdogOutlastsTheTakeOffOnlyForAVehicleThatNeverLands) {
  struct Case {
    const char* what;
    bool landed;
  };
  for (const Case c : {Case{"caught after take-off", false}, Case{"landed", true}}) {
    SCOPED_TRACE(c.what);
    armLevel(0.f);
    vehicle().getComponent<C_CarController>()->motorInput = 0.f;
    dragTo(drag().originalPosition + Vec3(0, 0, -6.f));
    ASSERT_TRUE(drag().isReleased);
    auto* fly = vehicle().getComponent<FlyHandler>();
    ASSERT_TRUE(fly);
    fly->setEnabled(true);  // as the launcher does at take-off
    fly->hitByGround = c.landed;
    seconds(3.5f);
    EXPECT_EQ(fly->isLevelCompleteLoaded, !c.landed);
    EXPECT_EQ(ReferenceManger::runState == RunState::Ended, !c.landed);
  }
}

TEST_F(LaunchTest, TheArrowScrollsAndShiftsItsHueAndThePatchRidesTheBandsMiddle) {
  armLevel();
  DirectionPointer& arrow = *slingshot().directionPointer;
  arrow.gameObject().setActive(true);
  frames(3);
  ASSERT_TRUE(arrow.initialized);
  auto st = arrow.pointer->propertyBlock().getVector("_MainTex_ST");
  ASSERT_TRUE(st.has_value());
  EXPECT_NEAR(st->z, static_cast<float>(engine::Time::time()) * -5.f, 0.2f);
  arrow.SetColorDeviation(0.f);
  engine::Color base = arrow.pointer->material()->getColor("_EmissionColor");
  EXPECT_NEAR(base.r, arrow.originalColor.r, 1e-4f);
  EXPECT_NEAR(base.g, arrow.originalColor.g, 1e-4f);
  arrow.SetColorDeviation(1.f);  // a tenth of the hue circle
  EXPECT_GT(glm::length(Vec3(arrow.pointer->material()->getColor("_EmissionColor").r - base.r,
                             arrow.pointer->material()->getColor("_EmissionColor").g - base.g, 0)),
            0.05f);

  GameObject* patch = GameObject::create("Patch");
  auto* rp = patch->addComponent<RopePatch>();
  auto* band = slingshot().stringObjectsLeft[0]->getComponent<engine::Rope>();
  rp->rope = band;
  rp->offset = {0, 0.1f, 0};
  frames(2);
  EXPECT_LT(glm::length(patch->transform().position() -
                        (band->worldPosition(band->activeParticleCount() / 2) + Vec3(0, 0.1f, 0))),
            0.05f);
}

TEST_F(LaunchTest, TheBandsOfEveryReachedSlingshotLevelShowOnceArmed) {
  PlayerPrefs::setInt("StringTextureReached" + std::string("level1"), 2);
  armLevel();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(slingshot().stringObjectsLeft[i]->activeSelf(), i <= 2) << i;
    EXPECT_EQ(slingshot().stringObjectsRight[i]->activeSelf(), i <= 2) << i;
  }
}

TEST_F(LaunchTest, EveryLevelsRigIsWiredForTheDrag) {
  for (int level = 1; level <= content::kLevelScenes; ++level) {
    SCOPED_TRACE("Level " + std::to_string(level));
    engine::SceneManager::get().addScene("Level" + std::to_string(level), [level](engine::Scene&) {
      engine::SceneData::loadScene(content::dataPath("scenes/Level" + std::to_string(level) + ".json"));
    });
  }
  for (int level = 1; level <= content::kLevelScenes; ++level) {
    SCOPED_TRACE("Level " + std::to_string(level));
    engine::SceneManager::get().loadScene(level + 1);  // after "Empty" and the fixture's "Level1"
    frames(1);
    Slingshot& s = slingshot();
    EXPECT_TRUE(s.center && s.resetCenter && s.poolLeft && s.poolRight && s.secondGearLeft && s.secondGearRight &&
                s.gearSparkLeft && s.gearSparkRight && s.obiSolver && s.target && s.directionPointer);
    ASSERT_EQ(s.stringObjectsLeft.size(), 5u);
    ASSERT_EQ(s.stringObjectsRight.size(), 5u);
    for (auto* side : {&s.stringObjectsLeft, &s.stringObjectsRight})
      for (const auto& band : *side) {
        auto* rope = band->getComponent<engine::Rope>();
        ASSERT_NE(rope, nullptr);
        EXPECT_EQ(rope->end.get(), s.center.get());
        EXPECT_EQ(rope->start->parent(), side == &s.stringObjectsLeft ? s.poolLeft.get() : s.poolRight.get());
        if (band->activeSelf()) EXPECT_EQ(rope->solver(), s.obiSolver.get());
      }
    EXPECT_FALSE(s.gearSparkLeft->gameObject().activeSelf());
    EXPECT_FALSE(s.directionPointer->gameObject().activeSelf());
    EXPECT_GT(registry().dragLimitX, 0.f);
    EXPECT_GT(registry().dragLimitZ, 0.f);
  }
}

}  // namespace
}  // namespace game
