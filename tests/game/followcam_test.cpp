// The follow camera of the launched vehicle: its field of view against the vehicle's speed in a real
// level (the CameraRig template and the CarRed vehicle spawned by the game manager), and its offset
// moves (distance, height, shake, boost swing, finish orbit) on a bare virtual camera.
#include <cmath>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneData.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CarFollowCam.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Settings.h"
#include "game/vehicle/CarRefrences.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Time;
using engine::Vec3;
using engine::VirtualCamera;
using engine::test::LogWatch;
using engine::log::Level;

constexpr float kDt = 1 / 60.f;

void expectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The vehicle on flat ground below the level's camera rig.
constexpr const char* kLevel = R"({
  "objects": [
    {"name": "Managers", "components": [
      {"PlayerPrefManager": {}},
      {"ReferenceManger": {"uiManager": "RunUi", "playerPrefManager": "Managers", "c_GameManager": "Managers",
                           "cameraManager": "CameraRig", "carFollowCam": "CameraRig/cameraMain",
                           "carSpawnPoint": "Ground/Spawn", "type": "CarRed"}},
      {"C_GameManager": {}}]},
    {"name": "Ground", "components": [{"BoxCollider": {"size": [40, 1, 200]}}],
     "children": [{"name": "Spawn", "transform": {"localPosition": [0, 1, 0]}}]},
    {"template": "CameraRig"},
    {"template": "RunUi"}
  ]
})";

class FollowCamLevelTest : public test::FreshStore {
 protected:
  std::unique_ptr<engine::PhysicsWorld> world;
  engine::ScopedCameraRig rig{engine};

  void SetUp() override {
    FreshStore::SetUp();
    world = std::make_unique<engine::PhysicsWorld>(&engine);
    engine::registerEngineComponents();
    registerGameComponents();
    EventManager::clearAll();
    Time::setTimeScale(1.f);
    ASSERT_TRUE(C_Settings::registerFromFile(content::dataPath("settings/C_Settings.json")));
    ASSERT_GT(engine::SceneData::registerTemplates(content::dataPath("templates")), 0);
    engine::SceneManager& scenes = engine::SceneManager::get();
    scenes.addScene("Empty", [](engine::Scene&) {});
    scenes.addScene("Level", [](engine::Scene&) { engine::SceneData::loadSceneText(kLevel, "Level.json"); });
    scenes.loadScene(1);
    frames(2);
  }
  void TearDown() override {
    EventManager::clearAll();
    engine::Resources::clear();
    engine::SceneManager::get().loadScene(0);
    frames(1);
    world.reset();
    FreshStore::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  CameraManager& cameras() { return *ReferenceManger::Instance->cameraManager; }
  CarFollowCam& follow() { return *ReferenceManger::Instance->carFollowCam; }
  VirtualCamera& vcam() { return *follow().virtualCamera; }
  C_CarController& car() { return *C_GameManager::Instance()->playerVehicle; }
  // Tap to start: the rig's move hands over to the follow camera after 1.45 s.
  void armSlingshot() {
    cameras().TapToPlayRoutine(nullptr);
    frames(90);
    ASSERT_TRUE(follow().gameObject().activeInHierarchy());
  }
};

TEST_F(FollowCamLevelTest, TakesOverFromTheAimingViewAndWidensWithSpeedUpToMaxCamFov) {
  EXPECT_FALSE(follow().gameObject().activeSelf()) << "off in the menu";
  armSlingshot();
  CarFollowCam& f = follow();
  VirtualCamera& back = *cameras().backCam;
  EXPECT_EQ(vcam().follow.get(), &car().transform());
  EXPECT_EQ(vcam().follow, back.follow);
  EXPECT_EQ(vcam().lookAt, back.lookAt);
  EXPECT_EQ(f.player.get(), &CarRefrences::Instance->transform());
  EXPECT_EQ(f.transposer.get(), &vcam());
  EXPECT_EQ(f.rotationSpeed, 15);
  EXPECT_GT(f.originalFov, 1.f);

  // Aiming: the view holds on the rest point (the drag reads the pointer through it); from the
  // release it follows the vehicle again.
  for (RunState aiming : {RunState::Armed, RunState::Dragging, RunState::Returning}) {
    ReferenceManger::SetRunState(aiming);
    frames(1);
    EXPECT_EQ(vcam().follow.get(), ReferenceManger::Instance->carSpawnPoint.get());
    EXPECT_EQ(vcam().lookAt.get(), ReferenceManger::Instance->carSpawnPoint.get());
  }
  ReferenceManger::SetRunState(RunState::Released);
  frames(1);
  EXPECT_EQ(vcam().follow.get(), &car().transform());
  EXPECT_EQ(vcam().lookAt.get(), &car().transform());
  ReferenceManger::SetRunState(RunState::Menu);

  // At rest on the slingshot: the field of view stays at the authored one.
  frames(60);
  EXPECT_NEAR(car().speed, 0.f, 1.f);
  EXPECT_NEAR(vcam().fieldOfView, f.originalFov * (1.f + car().speed / 700.f), 0.05f);

  // A readable speed widens it by speed / 700.
  engine::Rigidbody& body = *car().getComponent<engine::Rigidbody>();
  body.setConstraints(engine::RigidbodyConstraints::None);
  body.setUseGravity(false);
  car().transform().setPosition(Vec3(0, 60, 0));
  auto drive = [&](float metresPerSecond, int n, float bound) {
    float widest = 0.f;
    for (int i = 0; i < n; ++i) {
      body.setVelocity(Vec3(0, 0, metresPerSecond));
      frames(1);
      widest = std::max(widest, vcam().fieldOfView);
      EXPECT_LE(vcam().fieldOfView, bound + 1e-4f) << i;
    }
    return widest;
  };
  drive(35.f, 120, f.maxCamFov);
  EXPECT_NEAR(vcam().fieldOfView, f.originalFov * (1.f + 126.f / 700.f), 0.5f);

  // Far faster: capped at maxCamFov, also while maxCamFov itself falls (the take-off's 90 → 70).
  EXPECT_FLOAT_EQ(f.maxCamFov, 90.f);
  EXPECT_NEAR(drive(400.f, 120, 90.f), 90.f, 0.1f);
  for (int i = 1; i <= 180; ++i) {  // 90 → 70 over 3 s, as the take-off animates it
    const float max = 90.f - 20.f * static_cast<float>(i) / 180.f;
    f.setMaxCamFov(max);
    drive(400.f, 1, max);
  }
  EXPECT_NEAR(drive(400.f, 60, 70.f), 70.f, 0.1f);

  // Stopped again: back down to the original.
  body.setVelocity(Vec3(0));
  body.setIsKinematic(true);
  frames(240);
  EXPECT_NEAR(vcam().fieldOfView, f.originalFov, 0.05f);
}

// The follow camera on its own object with a virtual camera following a bare target.
class FollowCamTest : public testing::Test {
 protected:
  engine::Engine engine;
  CarFollowCam* f = nullptr;
  VirtualCamera* cam = nullptr;
  GameObject* target = nullptr;
  const Vec3 start{0, 4, -10};

  void SetUp() override {
    engine::Random::seed(7);
    engine::ConstructionScope scope;
    target = GameObject::create("Vehicle");
    GameObject* go = GameObject::create("cameraMain");
    cam = go->addComponent<VirtualCamera>();
    cam->followOffset = start;
    f = go->addComponent<CarFollowCam>();
    f->virtualCamera = cam;
    f->player = &target->transform();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kDt);
  }
  // Steps until `pred` holds or `limit` seconds passed; answers the seconds it took.
  template <typename Pred>
  double secondsUntil(Pred pred, double limit = 10.0) {
    const double from = Time::time();
    while (!pred() && Time::time() - from < limit) frames(1);
    return Time::time() - from;
  }
  Vec3& offset() { return cam->followOffset; }
};

TEST_F(FollowCamTest, StartFindsTheFollowComponentOrReportsWhatIsMissing) {
  frames(1);
  EXPECT_EQ(f->transposer.get(), cam);
  EXPECT_TRUE(f->enabled());

  // No vehicle: the error line, and every move that needs the follow component refuses.
  {
    LogWatch watch;
    engine::ConstructionScope scope;
    GameObject* go = GameObject::create("NoPlayer");
    auto* c = go->addComponent<VirtualCamera>();
    auto* lone = go->addComponent<CarFollowCam>();
    lone->virtualCamera = c;
    frames(1);
    EXPECT_EQ(watch.count(Level::Error, "Player not assigned!"), 1);
    EXPECT_FALSE(lone->transposer);
    EXPECT_TRUE(lone->enabled());
    const Vec3 before = c->followOffset;
    lone->LerpHeight(4.f, 0.5f);
    lone->OrbitCameraLeft(25.f, 1.1f);
    lone->StartLerpDistance(-19.f, 0.5f);
    lone->Shake(0.25f, 0.1f);
    EXPECT_FALSE(lone->isOrbiting);
    lone->isRotating = true;
    frames(30);
    expectVec(c->followOffset, before);
    EXPECT_EQ(watch.count(Level::Error, "follow component was not found on the virtual camera"), 5)
        << "one line for each refused move, the orbit's only once";
  }
  // A vehicle but no virtual camera: the follow camera switches itself off.
  {
    LogWatch watch;
    engine::ConstructionScope scope;
    GameObject* go = GameObject::create("NoCamera");
    auto* lone = go->addComponent<CarFollowCam>();
    lone->player = &target->transform();
    frames(1);
    EXPECT_EQ(watch.count(Level::Error, "follow component was not found on the virtual camera"), 1);
    EXPECT_FALSE(lone->enabled());
    lone->OrbitCameraLeft(25.f, 1.1f);
    EXPECT_FALSE(lone->isOrbiting);
  }
}

TEST_F(FollowCamTest, ABoostSwingOutAndBackTakesTwoSixtyFiveAndEndsExactlyWhereItStarted) {
  frames(1);
  const Vec3 o = start;
  Vec3 t = engine::angleAxis(25.f, engine::Vectors::up) * o;
  t.z -= 11.f;
  const double t0 = Time::time();
  f->OrbitCameraLeft(25.f, 1.1f);
  EXPECT_TRUE(f->isOrbiting);
  EXPECT_FLOAT_EQ(f->orbitAngleOffset, 25.f);

  // A second boost during the swing is ignored.
  frames(30);
  const Vec3 mid = offset();
  f->OrbitCameraLeft(40.f, 0.2f);
  EXPECT_FLOAT_EQ(f->orbitAngleOffset, 25.f);
  frames(1);
  // Half-way out: on the chord from O to T, pushed outward along itself.
  const float s = static_cast<float>((Time::time() - t0) / 1.1);
  const Vec3 p = o + (t - o) * s;
  expectVec(offset(), p + glm::normalize(p) * (2.f * s), 0.05f);
  EXPECT_NE(offset(), mid);

  // Out at T after 1.1 s, held there 0.45 s.
  secondsUntil([&] { return Time::time() - t0 >= 1.1 + 2 * kDt; });
  expectVec(offset(), t);
  frames(20);
  expectVec(offset(), t);

  secondsUntil([&] { return !f->isOrbiting; });
  EXPECT_NEAR(Time::time() - t0, 1.1 + 0.45 + 1.1, 1.5 * kDt);
  EXPECT_EQ(offset(), o) << "exactly, not nearly";

  // A new boost swings again, by its own angle.
  f->OrbitCameraLeft(40.f, 0.2f);
  EXPECT_TRUE(f->isOrbiting);
  EXPECT_FLOAT_EQ(f->orbitAngleOffset, 40.f);
}

TEST_F(FollowCamTest, DistanceChangesReplaceEachOtherAndEndAtTheirAbsoluteTarget) {
  frames(1);
  f->StartLerpDistance(-19.f, 0.5f);
  EXPECT_TRUE(f->isLerpingDistance);
  frames(15);
  const float left = offset().z;
  EXPECT_LT(left, -12.f);
  EXPECT_GT(left, -17.f);

  // The second starts from where the first left it and alone writes z from then on.
  f->StartLerpDistance(-5.f, 1.f);
  EXPECT_TRUE(f->isLerpingDistance);
  frames(1);
  EXPECT_NEAR(offset().z, left + (-5.f - left) * kDt, 1e-4f);
  frames(29);
  EXPECT_NEAR(offset().z, left + (-5.f - left) * 30 * kDt, 1e-3f);
  EXPECT_EQ(offset().x, start.x);
  EXPECT_EQ(offset().y, start.y);
  const double took = secondsUntil([&] { return !f->isLerpingDistance; });
  EXPECT_NEAR(took + 30 * kDt, 1.0, 1.5 * kDt);
  EXPECT_EQ(offset().z, -5.f);
  frames(30);
  EXPECT_EQ(offset().z, -5.f) << "the first change never comes back";
}

TEST_F(FollowCamTest, HeightChangesStackAndAShakeRestoresTheOffsetExactly) {
  frames(1);
  // Two height changes at once: each writes its own blend, the later one last.
  f->LerpHeight(4.f, 0.5f);
  frames(10);
  const float partial = offset().y;
  EXPECT_NEAR(partial, start.y + 4.f / 3.f, 1e-4f);
  f->LerpHeight(8.f, 1.f);
  frames(30);
  EXPECT_NEAR(offset().y, partial + 8.f / 2.f, 1e-4f) << "the first one's end is overwritten in its own frame";
  frames(40);
  EXPECT_EQ(offset().y, partial + 8.f);

  // A shake jitters x and y within its magnitude, never z, then puts back x and y exactly.
  const Vec3 rest = offset();
  f->Shake(0.25f, 0.1f);
  bool moved = false;
  for (int i = 0; i < 12; ++i) {
    frames(1);
    EXPECT_LE(std::fabs(offset().x - rest.x), 0.1f + 1e-6f);
    EXPECT_LE(std::fabs(offset().y - rest.y), 0.1f + 1e-6f);
    EXPECT_EQ(offset().z, rest.z);
    moved = moved || offset() != rest;
  }
  EXPECT_TRUE(moved);
  frames(6);
  EXPECT_EQ(offset(), rest);

  // A shake over a distance change: the change keeps its z and the restore puts back x and y only.
  f->StartLerpDistance(-19.f, 0.5f);
  f->Shake(0.25f, 0.1f);
  float lastZ = offset().z;
  for (int i = 0; i < 40; ++i) {
    frames(1);
    EXPECT_LE(offset().z, lastZ) << "z never jumps back toward the shake's start (" << i << ")";
    lastZ = offset().z;
  }
  EXPECT_EQ(offset(), Vec3(rest.x, rest.y, -19.f));

  // A height change under a shake is overwritten each frame; the restore keeps the shake's height.
  f->Shake(0.25f, 0.1f);
  f->LerpHeight(5.f, 0.1f);
  frames(30);
  EXPECT_EQ(offset().y, rest.y);
}

TEST_F(FollowCamTest, TheFinishOrbitTurnsTheOffsetTenDegreesASecondAboutWorldUp) {
  frames(1);
  cam->lookAt = nullptr;
  f->isRotating = true;
  const double from = Time::fixedTime();
  frames(180);
  const float turned = static_cast<float>((Time::fixedTime() - from) * 10.0);
  ASSERT_NEAR(turned, 30.f, 0.5f);
  expectVec(offset(), engine::angleAxis(turned, engine::Vectors::up) * start, 1e-3f);
  EXPECT_EQ(cam->lookAt.get(), &target->transform()) << "the orbit aims at the vehicle";

  f->isRotating = false;
  const Vec3 stopped = offset();
  frames(30);
  EXPECT_EQ(offset(), stopped);
}

}  // namespace
}  // namespace game
