// The play vehicle in a real engine: the game's CarRed template spawned by the game manager on a
// tilted ramp with a launcher trigger near its foot, and the run UI for the steering wheel.
#include <cmath>
#include <fstream>
#include <string>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/core/Fields.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneData.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/ui/Button.h"
#include "engine/ui/SteeringWheel.h"
#include "engine/core/Layers.h"
#include "game/GameComponents.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Finisher.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Settings.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::test::LogWatch;
using engine::log::Level;

// A 15° ramp falling toward +z; the vehicle spawns near its top, the launcher stands near its foot.
constexpr const char* kLevel = R"({
  "objects": [
    {"name": "Managers", "components": [
      {"PlayerPrefManager": {}},
      {"ReferenceManger": {"uiManager": "RunUi", "playerPrefManager": "Managers", "c_GameManager": "Managers",
                           "carSpawnPoint": "Ramp/Spawn", "type": "CarRed"}},
      {"C_GameManager": {}}]},
    {"name": "Ramp", "tag": "Ramp", "transform": {"localEulerAngles": [15, 0, 0]},
     "components": [{"BoxCollider": {"size": [10, 0.5, 60]}}],
     "children": [
       {"name": "Spawn", "transform": {"localPosition": [0, 0.3, -25]}},
       {"name": "Launcher", "transform": {"localPosition": [0, 0.25, 10]},
        "components": [{"BoxCollider": {"isTrigger": true, "size": [12, 4, 1], "center": [0, 2, 0]}}, {"C_Launcher": {}}]},
       {"name": "Finish", "transform": {"localPosition": [0, 0.25, 20]},
        "components": [{"BoxCollider": {"isTrigger": true, "size": [12, 4, 1], "center": [0, 2, 0]}}, {"C_Finisher": {}}]}]},
    {"template": "RunUi"}
  ]
})";

// Fixture that owns the physics world and counts the two launch events. A test calls loadLevel()
// first, because car(), body(), release() and downhill() all reach through objects that exist only
// once the level is loaded.
class VehicleTest : public test::FreshStore {
 protected:
  // Built on the base fixture's engine, so it is created after FreshStore::SetUp and destroyed
  // before FreshStore::TearDown.
  std::unique_ptr<engine::PhysicsWorld> world;
  int jumps = 0;
  int launches = 0;

  void SetUp() override {
    FreshStore::SetUp();
    world = std::make_unique<engine::PhysicsWorld>(&engine);
    engine::registerEngineComponents();
    registerGameComponents();
    // The events are static and outlive a single test, so they are emptied before this test's
    // counters subscribe. Handlers left over from an earlier fixture would otherwise still be
    // called.
    EventManager::clearAll();
    C_GameManager::OnPlayerLaunched = {};
    engine::Time::setTimeScale(1.f);
    // A fatal failure here keeps GoogleTest from running the test body, so no test goes on without
    // its settings or templates.
    ASSERT_TRUE(C_Settings::registerFromFile(content::dataPath("settings/C_Settings.json")));
    ASSERT_GT(engine::SceneData::registerTemplates(content::dataPath("templates")), 0);
    engine::SceneManager& scenes = engine::SceneManager::get();
    // The order of registration matters: loadLevel() and TearDown() load scenes by number, 0 for
    // the empty one and 1 for the ramp.
    scenes.addScene("Empty", [](engine::Scene&) {});
    scenes.addScene("Level", [](engine::Scene&) { engine::SceneData::loadSceneText(kLevel, "Level.json"); });
    // Both handlers capture this fixture, which is why TearDown clears the events before the
    // object goes away.
    EventManager::OnJump.add([this] { ++jumps; });
    C_GameManager::OnPlayerLaunched.add([this] { ++launches; });
  }
  // The order counts. The handlers go first, so that nothing raised while unloading reaches the
  // counters. The empty scene then replaces the level and gets a frame while the physics world
  // still exists, and only after that is the world destroyed.
  void TearDown() override {
    EventManager::clearAll();
    C_GameManager::OnPlayerLaunched = {};
    engine::Resources::clear();
    engine::SceneManager::get().loadScene(0);
    frames(1);
    world.reset();
    FreshStore::TearDown();
  }

  void loadLevel() {
    engine::SceneManager::get().loadScene(1);
    frames(2);
  }
  // Steps the engine by a fixed 1/60 s per frame, so the simulated time does not depend on how
  // fast the machine runs.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // The cast truncates, and the extra frame makes up for it, so the wait is never shorter than
  // asked. For 0.5 s it runs 30 + 1 = 31 frames, about 0.517 s.
  void seconds(float s) { frames(static_cast<int>(s * 60.f) + 1); }

  // Dereferences the manager's handle without a check, so it is only for use while the vehicle
  // exists. The removal test reads the handle itself instead.
  C_CarController& car() { return *C_GameManager::Instance()->playerVehicle; }
  engine::Rigidbody& body() { return *car().rigid; }
  // The vehicle rests kinematic where it is created (on the slingshot) until a release frees it
  // and sets its speed (here none: the placement at the spawn point is no motion).
  void release() {
    // The body becomes dynamic first, so the zero velocities are given to a body that the
    // simulation now moves.
    body().setIsKinematic(false);
    body().setVelocity(Vec3(0.f));
    body().setAngularVelocity(Vec3(0.f));
  }
  // Distance travelled along the ramp's downhill direction since `from`.
  float downhill(const Vec3& from) {
    // Projects the displacement on the ramp's forward axis, which at 15° is about (0, -0.26,
    // 0.97). A move of (0, -0.52, 1.93) gives about 2.0, while a sideways move adds nothing.
    Vec3 axis = engine::SceneManager::get().findWithTag("Ramp")->transform().forward();
    return glm::dot(car().transform().position() - from, axis);
  }
};

TEST_F(VehicleTest, TheTemplateIsWiredWhenTheVehicleIsCreated) {
  loadLevel();
  C_CarController& c = car();
  // Fatal on purpose: the loop below proves something about four wheels only if four are there.
  ASSERT_EQ(c.wheels.size(), 4u);
  for (const auto& w : c.wheels) {
    ASSERT_TRUE(w.wheelCollider && w.wheelModel);
    EXPECT_FLOAT_EQ(w.wheelCollider->mass, 100.f);
    // Compares two truths, so a right wheel marked as left fails just as a left wheel marked as
    // right does.
    EXPECT_EQ(w.isLeftWheel, w.wheelModel->name().find("Left") != std::string::npos) << w.wheelModel->name();
    EXPECT_TRUE(w.particles) << "each wheel has its own dust copy";
    EXPECT_EQ(w.wheelCollider->gameObject().layer(), engine::Layers::nameToLayer("WheelCollider"));
  }
  EXPECT_EQ(c.gameObject().layer(), engine::Layers::nameToLayer("PlayerVehicle"));
  EXPECT_EQ(c.gameObject().tag(), "Player");
  // The COM marker gives a world position, whereas the body is compared in the vehicle's own
  // space, so the marker is converted before the two are subtracted.
  Vec3 com = c.transform().inverseTransformPoint(c.COM->position());
  EXPECT_NEAR(glm::length(body().centerOfMass() - com), 0.f, 1e-4f);
  // Flight handling and steering start disabled. The launcher test below finds both enabled after
  // take-off.
  EXPECT_FALSE(c.getComponent<FlyHandler>()->enabled());
  EXPECT_FALSE(c.getComponent<InputManagerCar>()->enabled());

  // The reference holder writes the vehicle into the registry 0.05 s after enabling.
  seconds(0.1f);
  ReferenceManger& registry = *ReferenceManger::Instance;
  EXPECT_EQ(registry.flyHandler.get(), c.getComponent<FlyHandler>());
  EXPECT_EQ(registry.dragAndLaunch3.get(), c.getComponent<DragAndLaunch3D>());
  CarRefrences& refs = *CarRefrences::Instance;
  EXPECT_EQ(refs.c_CarController.get(), &c);
  EXPECT_EQ(refs.steeringWheel.get(), registry.uiManager->steeringWheel->getComponent<engine::SteeringWheel>());
  // Needed beside the comparison above, which would also hold if both sides were null.
  EXPECT_TRUE(refs.steeringWheel) << "the run UI's steeringWheel is an engine SteeringWheel";
}

// Follows one run through its phases in order: held at the spawn point, braked, driven, launched
// and airborne. Each phase starts from the state the previous one left, so the steps can't be
// reordered.
TEST_F(VehicleTest, TheVehicleRollsDownTheRampOnItsWheelsAndTakesOffOnceAtTheLauncher) {
  loadLevel();
  C_CarController& c = car();
  const Vec3 spawned = c.transform().position();
  EXPECT_FLOAT_EQ(c.motorInput, 1.f) << "the template drives down the ramp: no brakes";
  seconds(0.5f);
  EXPECT_TRUE(body().isKinematic());
  EXPECT_LT(glm::length(c.transform().position() - spawned), 1e-4f) << "held where it was created";

  // Zero input means full brakes, so it is set before the release. With the template's input of 1
  // the vehicle would drive off at once.
  c.motorInput = 0.f;
  release();
  seconds(0.5f);  // settle on the wheels, braked
  Vec3 start = c.transform().position();
  EXPECT_LT(std::fabs(downhill(start)), 0.3f) << "full brakes hold the vehicle at rest";

  c.motorInput = 1.f;
  frames(3);
  for (const auto& w : c.wheels) {
    // The wheel torque is the input times the vehicle's motorTorque times ten, and at full input
    // the brake term is zero.
    EXPECT_FLOAT_EQ(w.wheelCollider->motorTorque, c.motorTorque * 10.f);
    EXPECT_FLOAT_EQ(w.wheelCollider->brakeTorque, 0.f);
    EXPECT_TRUE(w.wheelCollider->isGrounded());
  }
  seconds(1.f);
  EXPECT_GT(downhill(start), 2.f);
  // Read at the last physics step, before that step moved the body.
  EXPECT_NEAR(c.speed, glm::length(body().velocity()) * 3.6f, 0.05f * c.speed);
  // The reading is in km/h, so 10 here is only about 2.8 m/s.
  EXPECT_GT(c.speed, 10.f);
  EXPECT_EQ(jumps, 0);

  // The skid lines are found 2 s after the vehicle's first frame; they emit until take-off.
  seconds(1.f);
  ASSERT_TRUE(c.skidLineLeft && c.skidLineRight);
  // Switched on by hand, so that finding the lines and the particles off after take-off shows that
  // the launch stopped them.
  c.skidLineLeft->emitting = c.skidLineRight->emitting = true;
  c.skidParticleLeft->play();

  // On to the launcher.
  for (int i = 0; i < 600 && jumps == 0; ++i) frames(1);
  // The loop gives up after 600 frames, or ten seconds, so a vehicle that never arrives fails here
  // instead of hanging. The checks below depend on having stopped in the frame of the jump.
  ASSERT_EQ(jumps, 1);
  EXPECT_EQ(launches, 1);
  C_GameManager& gm = *C_GameManager::Instance();
  EXPECT_GT(gm.launchSpeed, 10.f) << "the launch records the km/h reading";
  EXPECT_TRUE(c.getComponent<FlyHandler>()->enabled());
  EXPECT_TRUE(c.getComponent<InputManagerCar>()->enabled());
  EXPECT_TRUE(c.getComponent<InputManagerCar>()->canTakeInput);
  // With its collider disabled the launcher can't trigger again. The jump count at the end of the
  // test confirms this some three seconds later.
  auto* launcher = engine::SceneManager::get().findObjectOfType<C_Launcher>()->getComponent<engine::Collider>();
  EXPECT_FALSE(launcher->enabled()) << "the sequence runs once per run";
  EXPECT_FALSE(ReferenceManger::Instance->uiManager->back->gameObject().activeSelf());
  EXPECT_TRUE(ReferenceManger::Instance->uiManager->steeringWheel->activeSelf());
  EXPECT_FALSE(c.skidLineLeft->emitting || c.skidLineRight->emitting);
  EXPECT_FALSE(c.skidParticleLeft->isPlaying());

  // The suspension shortens half a second after the jump, over a quarter second.
  float before = c.wheels[0].wheelCollider->suspensionDistance;
  // Makes sure the suspension has not shortened yet, otherwise the equality checked after the wait
  // would prove nothing.
  EXPECT_GT(before, C_CarController::kSuspensionInAir);
  EXPECT_FLOAT_EQ(c.motorInput, 1.f) << "the throttle holds through the lip";
  // The half-second delay and the quarter-second change end at 0.75 s, and this wait runs past 0.9
  // s, which leaves some margin.
  seconds(0.9f);
  for (const auto& w : c.wheels) EXPECT_FLOAT_EQ(w.wheelCollider->suspensionDistance, C_CarController::kSuspensionInAir);
  // Clear of the lip the throttle is off: a landing on the wheels brakes instead of driving on.
  EXPECT_FLOAT_EQ(c.motorInput, 0.f);
  for (const auto& w : c.wheels) EXPECT_FLOAT_EQ(w.wheelCollider->brakeTorque, c.brakeTorque);
  seconds(2.f);
  EXPECT_EQ(jumps, 1);
}

TEST_F(VehicleTest, TakeOffShowsThePowerUpsOnlyToAPlayerWithBoostsPastTheShopTutorial) {
  // The unready case comes first, because completing the tutorial is recorded in the preferences.
  // The level is loaded anew on each pass, so the vehicle is back at the top.
  for (bool ready : {false, true}) {
    loadLevel();
    UserPrefs& prefs = *engine::GenericSingletonClass<UserPrefs>::Instance();
    if (ready) prefs.ShopTutorialCompleted();
    prefs.setBoostCount(ready ? 2 : 0);
    UiManager& ui = *ReferenceManger::Instance->uiManager;
    // Hidden beforehand, so a visible button in the ready pass must have been shown during the
    // run.
    ui.boostButton->gameObject().setActive(false);
    release();
    // A launch speed other than zero marks the take-off, with the same limit of 600 frames.
    for (int i = 0; i < 600 && C_GameManager::Instance()->launchSpeed == 0.f; ++i) frames(1);
    EXPECT_EQ(ui.boostButton->gameObject().activeSelf(), ready);
  }
}

TEST_F(VehicleTest, WheelModelsSitOnTheGroundAndHangAtFullTravelOverNothingOrATrigger) {
  loadLevel();
  C_CarController& c = car();
  seconds(0.5f);
  // Measures how far the model lies below the collider's centre along the wheel's own up axis, so
  // it also holds on the tilted ramp. With up at (0, 1, 0), a centre at height 1.0 and a model at
  // 0.8 give 0.2.
  auto modelDrop = [&](const C_CarController::Wheel& w) {
    engine::Transform& wt = w.wheelCollider->transform();
    return glm::dot(wt.transformPoint(w.wheelCollider->center) - w.wheelModel->position(), wt.up());
  };
  // On the ramp: the model touches the deck, inside the travel.
  for (const auto& w : c.wheels) {
    float drop = modelDrop(w);
    // A drop strictly between zero and the full travel means that the ground holds the wheel
    // partly compressed.
    EXPECT_GT(drop, 0.f);
    EXPECT_LT(drop, w.wheelCollider->suspensionDistance);
  }
  // Held high above everything, and then inside a trigger volume: full extension.
  for (Vec3 at : {Vec3(0, 80, 0), Vec3(0, 0, 0)}) {
    body().setIsKinematic(true);
    // The zero height only marks the second pass. It is replaced by (0, 101, 0), inside a trigger
    // box centred at height 100 and 6 high, so spanning 97 to 103. A wheel that took the trigger
    // for ground would not hang at full travel.
    if (at.y == 0.f) {
      GameObject* volume = GameObject::create("Volume");
      volume->transform().setPosition(Vec3(0, 100, 0));
      auto* box = volume->addComponent<engine::BoxCollider>();
      box->setSize(Vec3(20, 6, 20));
      box->setIsTrigger(true);
      at = Vec3(0, 101, 0);
    }
    c.transform().setPosition(at);
    frames(2);
    for (const auto& w : c.wheels) EXPECT_NEAR(modelDrop(w), w.wheelCollider->suspensionDistance, 1e-3f) << at.y;
  }
}

TEST_F(VehicleTest, WheelTorquesFollowTheInputAndStopWhenNotControllable) {
  loadLevel();
  C_CarController& c = car();
  // Round values make the expected results readable: an input of 0.5 gives 0.5 × 1000 × 10 = 5000
  // of motor torque and half the brake torque, 500.
  c.motorTorque = c.brakeTorque = 1000.f;  // the rule, not the template's tuning
  // Wheel 1 may not drive and wheel 2 may not brake, while wheel 0 keeps both abilities and serves
  // as the reference.
  c.wheels[1].canTorque = false;
  c.wheels[2].canBrake = false;
  struct Case {
    float input;
    bool controllable;
    float motor, brake;  // of a wheel that may both drive and brake
  };
  // A negative input drives backwards with the brake at its full 1000 and no more. An
  // uncontrollable vehicle gets no motor torque and full brakes, even at full input.
  for (Case k : {Case{0.5f, true, 5000.f, 500.f}, Case{-0.5f, true, -5000.f, 1000.f}, Case{1.f, false, 0.f, 1000.f},
                 Case{0.f, true, 0.f, 1000.f}}) {
    c.motorInput = k.input;
    c.isControllable = k.controllable;
    frames(2);
    EXPECT_FLOAT_EQ(c.wheels[0].wheelCollider->motorTorque, k.motor) << k.input;
    EXPECT_FLOAT_EQ(c.wheels[0].wheelCollider->brakeTorque, k.brake) << k.input;
    EXPECT_FLOAT_EQ(c.wheels[1].wheelCollider->motorTorque, 0.f);
    EXPECT_FLOAT_EQ(c.wheels[2].wheelCollider->brakeTorque, 0.f);
  }
}

TEST_F(VehicleTest, TheFinishLineCompletesTheRun) {
  loadLevel();
  release();
  C_GameManager& gm = *C_GameManager::Instance();
  // Allows 900 frames, or 15 s, for the 45 units along the ramp from the spawn point to the finish
  // trigger.
  for (int i = 0; i < 900 && !gm.gameCompleted; ++i) frames(1);
  EXPECT_TRUE(gm.gameCompleted);
}

TEST_F(VehicleTest, TheRemovalIsDelayed) {
  loadLevel();
  C_GameManager& gm = *C_GameManager::Instance();
  car().DelayedDestroy();
  // The two waits bracket the delay: the vehicle still exists after 31 frames, about 0.52 s, and
  // is gone after 56, about 0.93 s.
  seconds(0.5f);
  EXPECT_TRUE(gm.playerVehicle);
  seconds(0.4f);
  EXPECT_FALSE(gm.playerVehicle);
}

TEST_F(VehicleTest, AMissingSettingsAssetIsLoggedAndTheVehicleStillRuns) {
  // Clearing drops the settings that SetUp registered along with the templates. Only the templates
  // are put back, since the vehicle is created from one.
  engine::Resources::clear();
  ASSERT_GT(engine::SceneData::registerTemplates(content::dataPath("templates")), 0);
  LogWatch log;
  EXPECT_FALSE(C_Settings::Get());
  loadLevel();
  EXPECT_GE(log.count(Level::Error, "ScriptableObjects/C_Settings"), 1);
  // Fatal, because release() and car() dereference this handle.
  ASSERT_TRUE(C_GameManager::Instance()->playerVehicle);
  release();
  seconds(0.5f);
  EXPECT_GT(car().speed, 1.f);

  // A malformed file registers nothing; a wrong field type keeps that field's default.
  engine::test::ScratchDir scratch;
  std::ofstream(scratch / "bad.json") << "{ not json";
  EXPECT_FALSE(C_Settings::registerFromFile(scratch / "bad.json"));
  EXPECT_FALSE(C_Settings::registerFromFile(scratch / "none.json"));
  // The wrongly typed frame rate falls back to 60, while the valid tag beside it is still taken
  // over, so one bad field does not reject the file.
  std::ofstream(scratch / "typed.json") << R"({"targetFrameRate": "fast", "playerTag": "Hero"})";
  ASSERT_TRUE(C_Settings::registerFromFile(scratch / "typed.json"));
  EXPECT_EQ(C_Settings::Get()->targetFrameRate, 60);
  EXPECT_EQ(C_Settings::Get()->playerTag, "Hero");
}

// Steering in flight, on a bare body.
class SteeringTest : public VehicleTest {};

TEST_F(SteeringTest, ThePitchLimitKeepsTheNoseBetween35UpAnd20Down) {
  struct Case {
    float in, out;
  };
  // Angles run from 0 to 360, so 35 up is 360 - 35 = 325. Values out of range go to the limit on
  // their own side of 180: 179 becomes 20 and 181 becomes 325.
  for (Case k : {Case{10, 10}, Case{20, 20}, Case{20.5f, 20}, Case{179, 20}, Case{181, 325}, Case{325, 325},
                 Case{300, 325}, Case{340, 340}, Case{0, 0}})
    EXPECT_FLOAT_EQ(InputManagerCar::limitPitch(Vec3(k.in, 5, 7)).x, k.out) << k.in;
}

TEST_F(SteeringTest, TheSteeringWheelDriftsAndRollsTheVehicleAndEachEnablingDoublesTheSpeeds) {
  loadLevel();
  C_CarController& c = car();
  auto* input = c.getComponent<InputManagerCar>();
  // Read before the component is enabled, since enabling changes these very fields.
  float side = input->sideMoveSpeedJoystick, roll = input->rotationSpeedJoystick, tilt = input->sideTilt;
  // Without gravity and with a kinematic body, neither falling nor contacts can add to the
  // measured drift.
  body().setUseGravity(false);
  body().setIsKinematic(true);
  input->setEnabled(true);
  seconds(0.6f);
  EXPECT_FLOAT_EQ(input->sideMoveSpeedJoystick, side * 2.f);
  EXPECT_FLOAT_EQ(input->rotationSpeedJoystick, roll * 2.f);
  EXPECT_FLOAT_EQ(input->sideTilt, tilt * 2.f);
  EXPECT_NEAR(input->maxY, c.transform().position().y + 110.f, 0.5f);

  // Steering right: the vehicle drifts toward +x.
  engine::SteeringWheel& wheel = *ReferenceManger::Instance->uiManager->steeringWheel->getComponent<engine::SteeringWheel>();
  // Checks the link before it is cut below, as the test then feeds the input directly.
  ASSERT_TRUE(input->_steering.get() == &wheel);
  float x0 = c.transform().position().x;
  input->_steering = nullptr;  // hold the value steady instead of the wheel's own return
  input->inputH = 1.f;
  seconds(0.5f);
  // The bound comes to 4.8 units, measured over 31 frames of full input.
  EXPECT_GT(c.transform().position().x - x0, 0.5f * 10.f * 1.2f * 0.8f);
  float pitch = c.transform().eulerAngles().x;
  // Euler angles wrap, so a nose 10 up reads as 350. The allowed range is therefore two bands, up
  // to 20 or from 325.
  EXPECT_TRUE(pitch <= 20.f + 1e-3f || pitch >= 325.f - 1e-3f) << pitch;

  // Disabling does not restore the speeds, so the second enabling doubles values that are already
  // doubled: 3 would become 6 and then 12, four times the start.
  input->setEnabled(false);
  input->setEnabled(true);
  seconds(0.6f);
  EXPECT_FLOAT_EQ(input->sideMoveSpeedJoystick, side * 4.f);
}

}  // namespace
}  // namespace game
