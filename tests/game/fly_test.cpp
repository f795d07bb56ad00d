// The flight in the real level scenes: a full pull on the slingshot, the take-off at the ramp's lip,
// and what the first contact does: a ground landing, a water landing (the vehicle put over the lake
// once it flies), the finish zone; the best distance, the vehicle's own contact handling and the
// shedding of loose parts.
#include <cmath>
#include <memory>
#include <string>

#include "LevelSceneFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/All.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/GameComponents.h"
#include "game/camera/CarFollowCam.h"
#include "game/damage/Breakable.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/pickups/Interactables.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"
#include "game/vehicle/LevelCompleteTrigger.h"
#include "game/vehicle/PlaneController.h"
#include "game/vehicle/characterEnabling.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Vec2;
using engine::Vec3;
using engine::test::LogWatch;
using engine::log::Level;

constexpr Vec3 kLipVelocity{0, 6.f, 20.f};  // m/s at the ramp's lip

// The helpers build on one another: armLevel() brings a level to the Armed state, launch() needs
// that state and ends with the flight handler enabled, and the tests then steer the body by hand.
// The accessors look their object up on every call, so they follow the vehicle and UI of the scene
// loaded last.
class FlyTest : public test::LevelScene {
 protected:
  // Counts OnJump events over the whole test, across scene loads, so a test that loops over cases
  // has to zero it for each case.
  int jumps = 0;

  void SetUp() override {
    LevelScene::SetUp();
    EventManager::OnJump.add([this] { ++jumps; });
  }

  // Advances until `done` or `limit` seconds; true when done.
  template <typename F>
  bool until(F done, float limit) {
    // Counts 60 frames to the second, so a limit of 3 s is 180 steps. The condition is tested
    // before each step, so one that already holds costs no frame and leaves the scene as it was.
    for (int i = 0; i < static_cast<int>(limit * 60.f); ++i) {
      if (done()) return true;
      frames(1);
    }
    // The outcome of the last frame is seen only here; without this test a condition met on the
    // final step would count as a timeout.
    return done();
  }

  // These accessors dereference without a check, so a level must be loaded before the first of
  // them is used.
  UiManager& ui() { return *registry().uiManager; }
  C_CarController& car() { return *C_GameManager::Instance()->playerVehicle; }
  GameObject& vehicle() { return car().gameObject(); }
  FlyHandler& fly() { return *vehicle().getComponent<FlyHandler>(); }
  engine::Rigidbody& body() { return *car().rigid; }
  DragAndLaunch3D& drag() { return *vehicle().getComponent<DragAndLaunch3D>(); }

  // Level `level` loaded, tapped to start and armed behind the vehicle.
  void armLevel(int level = 1) {
    engine::SceneManager::get().loadScene(level);
    frames(2);
    seconds(0.5f);
    ui().TapToStart();
    seconds(3.f);
    // A fatal assertion leaves only this helper, not the test that called it, so a level that
    // failed to arm also shows up as later failures in the test.
    ASSERT_EQ(ReferenceManger::runState, RunState::Armed);
  }
  Vec2 screenOf(const Vec3& world) {
    // The result holds only for the camera's pose at this moment, which is why launch() projects
    // its target again for every pointer event instead of keeping screen points.
    Vec3 p = engine::Camera::main()->worldToScreenPoint(world);
    return {p.x, p.y};
  }
  // A full pull straight back; the take-off at the lip.
  void launch(Vec3 lipVelocity = kLipVelocity) {
    // The anchor is the slingshot's stored rest position, not the vehicle's current one, because
    // the vehicle moves with the pull and would drag the target along with it.
    const Vec3 rest = drag().originalPosition;
    const Vec3 behind = rest + Vec3(0, 0, -7.f);
    // The press is aimed 0.8 above the vehicle's origin, and the assertion after the next frame
    // confirms that it took hold. Without a hold the moves that follow would pull nothing.
    engine::Input::queuePointer(engine::PointerAction::Down, screenOf(vehicle().transform().position() + Vec3(0, 0.8f, 0)));
    frames(1);
    ASSERT_TRUE(drag().isDragging);
    // One move per frame for 30 frames. The float divisor keeps the fraction: at i = 15 the target
    // is 3.5 units behind the rest position, and at i = 30 the full 7.
    for (int i = 1; i <= 30; ++i) {
      engine::Input::queuePointer(engine::PointerAction::Move, screenOf(rest + (behind - rest) * (i / 30.f)));
      frames(1);
    }
    frames(30);
    engine::Input::queuePointer(engine::PointerAction::Up, screenOf(behind));
    frames(1);
    ASSERT_TRUE(drag().isReleased);
    // The ramp's run is the tuning's business: the vehicle meets the lip at a known speed instead.
    seconds(0.5f);
    engine::Transform& lip = engine::SceneManager::get().findByName("Launcher")->transform();
    // Placed 3 units short of the launcher's position with no rotation. At the default 20 m/s that
    // gap takes 0.15 s, about 9 frames, and at 12 m/s 0.25 s, so the one-second limit for the
    // take-off below is ample.
    vehicle().transform().setPositionAndRotation(lip.position() + Vec3(0, 0.6f, -3.f), engine::Quat(1, 0, 0, 0));
    body().setVelocity(lipVelocity);
    // Spin left over from the real run up the ramp would tilt the vehicle before it reaches the
    // lip and make the flights differ.
    body().setAngularVelocity(Vec3(0.f));
    ASSERT_TRUE(until([&] { return fly().enabled(); }, 1.f)) << "no take-off";
  }
  // The panels under the run UI's panel parent with this name.
  int panels(const std::string& name) {
    int n = 0;
    engine::Transform& parent = *ui().allUiParent;
    // The comparison adds 1 or 0. Inactive children count too, so a panel that was opened and then
    // hidden would still be found.
    for (int i = 0; i < parent.childCount(); ++i) n += parent.child(i)->gameObject().name() == name;
    return n;
  }
  // Counts both kinds of end panel, so a test for "one panel only" also catches one of each kind.
  int allPanels() { return panels("FlightComplete") + panels("RateUsPanel"); }
  // Loose parts on every DeAttachAbles/* child (as the vehicles carry them), disabled.
  int addLooseParts() {
    engine::Transform* group = vehicle().transform().find("DeAttachAbles");
    // A vehicle without the group yields 0, which callers compare with the handler's own list, so
    // the check holds for such a vehicle as well.
    if (!group) return 0;
    int n = 0;
    for (int i = 0; i < group->childCount(); ++i) {
      GameObject& part = group->child(i)->gameObject();
      DeAttachAbles* d = part.getComponent<DeAttachAbles>();
      // Added only where the part has none, so calling this twice gives no part a second
      // component.
      if (!d) d = part.addComponent<DeAttachAbles>();
      // Shedding a part shows as its component becoming enabled, so each one has to start disabled
      // for the tests to see the change.
      d->setEnabled(false);
      ++n;
    }
    return n;
  }
};

TEST_F(FlyTest, TakeOffPaysTheJumpRewardOnceAndHandsTheFlightToTheHandler) {
  struct Case {
    int slingshotLevel, reward;
  };
  // Both cases fit 10 × (level + 1): level 0 pays 10 and level 4 pays 50.
  for (Case c : {Case{0, 10}, Case{4, 50}}) {
    SCOPED_TRACE(c.slingshotLevel);
    jumps = 0;
    PlayerPrefs::setInt("MinDraglevel1", c.slingshotLevel);
    // Cash goes back to 100 for each case; otherwise the second would start from the 110 the first
    // one left. The preferences are written before the level loads, so its objects find them from
    // the start.
    PlayerPrefs::setInt("Cash", 100);
    armLevel();
    // The vehicle's references reach the follow camera.
    ASSERT_TRUE(registry().carFollowCam);
    EXPECT_EQ(registry().carFollowCam->player.get(), &vehicle().transform());
    const float fov = registry().carFollowCam->maxCamFov;
    EXPECT_FALSE(fly().startedFlying);
    launch();

    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(ReferenceManger::runState, RunState::Flying);
    // Despite its name, notflying is true once the vehicle has taken off; the breakable parts
    // depend on it.
    EXPECT_TRUE(fly().startedFlying && fly().checkGround && fly().notflying);
    EXPECT_EQ(body().constraints(), engine::RigidbodyConstraints::None);
    EXPECT_EQ(PlayerPrefs::getInt("Cash", 0), 100 + c.reward);
    EXPECT_TRUE(ui().jumpRewardObject->activeSelf());
    EXPECT_EQ(ui().jumpRewardText->text, "+" + std::to_string(c.reward));
    EXPECT_TRUE(vehicle().getComponent<InputManagerCar>()->enabled());

    // The follow camera's ceiling eases to 70° from 3 s after take-off, over 3 s.
    seconds(2.9f);
    // At 2.9 s the easing has not begun, so the ceiling must still equal the value read before the
    // launch. The 3.3 s that follow make 6.2 s, just past the end of the easing at 6 s.
    EXPECT_FLOAT_EQ(registry().carFollowCam->maxCamFov, fov);
    EXPECT_FALSE(ui().jumpRewardObject->activeSelf()) << "the reward's label pops up, then goes";
    seconds(3.3f);
    EXPECT_FLOAT_EQ(registry().carFollowCam->maxCamFov, 70.f);
    // Jumps and cash are checked again after six seconds in the air, so an event or reward
    // repeated during the flight would show.
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(PlayerPrefs::getInt("Cash", 0), 100 + c.reward);
  }
}

TEST_F(FlyTest, AGroundLandingCrashesFlipsOnceShedsPlantsTheFlagAndOpensOnePanel) {
  armLevel(2);
  // The crash throws the vehicle a long way; without the finish zone the flight ends on the ground.
  engine::SceneManager::get().findWithTag("LevelComplete")->setActive(false);
  // Has to come before launch(): the handler gathers its list of loose parts when it is enabled at
  // take-off, and parts added later would not be in it.
  const int loose = addLooseParts();
  launch({0, 4.f, 12.f});  // short of the finish
  ASSERT_EQ(static_cast<int>(fly().deAttachAbles.size()), loose);
  LogWatch log;
  // Either flag ends the wait, since a landing may show first as a ground hit or as the ground
  // check being switched off.
  ASSERT_TRUE(until([&] { return fly().hitByGround || !fly().checkGround; }, 15.f)) << "no landing";
  EXPECT_EQ(ReferenceManger::runState, RunState::Down);
  frames(2);
  EXPECT_TRUE(fly().isFlipDone);
  EXPECT_TRUE(car().isCrashed);
  EXPECT_FALSE(car().isControllable);
  EXPECT_FALSE(ui().steeringWheel->activeSelf());
  EXPECT_FALSE(vehicle().getComponent<InputManagerCar>()->enabled());
  for (const auto& w : car().wheels) EXPECT_FLOAT_EQ(w.wheelCollider->forwardFriction.stiffness, 0.5f);
  EXPECT_TRUE(fly().deAttachAbles.empty()) << "loose parts shed at the touchdown";
  engine::Transform* group = vehicle().transform().find("DeAttachAbles");
  // Shed parts are still found under the group here; what marks them as shed is the enabled
  // component and the handler's emptied list.
  if (group)
    for (int i = 0; i < group->childCount(); ++i) EXPECT_TRUE(group->child(i)->gameObject().getComponent<DeAttachAbles>()->enabled());
  int roofs = 0;
  // Sums the active roofs rather than looking for one, so both an uncrushed roof and two roofs
  // shown at once fail.
  for (const auto& r : fly().carRoofmeshDeformers) roofs += r->activeSelf();
  EXPECT_EQ(roofs, 1) << "one crushed roof";
  // A tumbling vehicle may sound its crash more than once, so only a lower bound is checked, while
  // a splash on dry ground must not occur at all.
  EXPECT_GE(log.count(Level::Info, "flight sound: CarCrash"), 1);
  EXPECT_EQ(log.count(Level::Info, "flight sound: WaterSplash"), 0);

  ASSERT_TRUE(until([&] { return allPanels() > 0; }, 30.f)) << "no panel";
  EXPECT_EQ(panels("FlightComplete"), 1);
  EXPECT_EQ(ReferenceManger::runState, RunState::Ended);
  GameObject& flag = *fly().flag;
  EXPECT_TRUE(flag.activeSelf());
  EXPECT_EQ(flag.transform().parent(), nullptr) << "planted in the scene";
  // Takes the nearest multiple of 360 off each angle, so an upright flag read as 359.9999 counts
  // as −0.0001 and passes. An angle of 90 rounds to zero turns, stays 90 and fails.
  EXPECT_NEAR(glm::length(flag.transform().eulerAngles() - glm::round(flag.transform().eulerAngles() / 360.f) * 360.f), 0.f, 1e-3f)
      << "upright";
  EXPECT_EQ(log.count(Level::Info, "flight sound: Flag at"), 1);
  EXPECT_EQ(log.count(Level::Info, "flight sound: FlagPopUp"), 1);
  // A fresh install's first flight is a record.
  const float distance = vehicle().getComponent<DistanceCounter>()->distance;
  EXPECT_GT(distance, 10.f);
  // With no stored record the default is 0, which any positive distance beats, so the stored value
  // must be exactly this flight's distance.
  EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("RecordDistance", 0.f), distance);
  EXPECT_TRUE(fly().isHighRecord);
  EXPECT_FALSE(vehicle().getComponent<DistanceCounter>()->canCalculate);

  // Six more seconds give a completion routine that is still running time to open a second panel,
  // which the count below would catch.
  seconds(6.f);
  EXPECT_EQ(allPanels(), 1) << "one panel only";
  EXPECT_TRUE(fly().isFlipDone);
}

TEST_F(FlyTest, AWaterLandingSplashesWithoutACrashSinksAndPlantsTheFlagOnTheWater) {
  armLevel();
  launch();
  // Over level 1's lake, dropping onto it.
  vehicle().transform().setPosition({-36.f, 4.f, 52.f});
  body().setVelocity({0, -2.f, 3.f});
  body().setAngularVelocity(Vec3(0.f));
  // Created after the vehicle is put over the lake, so only sounds from here on are counted and
  // nothing from the launch adds to them.
  LogWatch log;
  ASSERT_TRUE(until([&] { return fly().hitByWater; }, 5.f)) << "no water contact";
  const float landed = static_cast<float>(engine::Time::time());
  EXPECT_EQ(ReferenceManger::runState, RunState::Down);
  EXPECT_FLOAT_EQ(body().drag(), 5.f);
  EXPECT_FLOAT_EQ(body().angularDrag(), 5.f);
  EXPECT_TRUE(ui().waterSplash->activeSelf());
  // Together with the next check this puts the recorded contact height between −1.3 and −0.5, with
  // 0.001 of slack at either end.
  EXPECT_LE(fly()._waterHit.y, -0.5f + 1e-3f) << "on the lake's surface";
  EXPECT_GE(fly()._waterHit.y, -1.3f - 1e-3f);
  EXPECT_TRUE(fly().isCompletionRoutineCalled);

  // The panel does not wait for the vehicle to come to rest.
  ASSERT_TRUE(until([&] { return allPanels() > 0; }, 6.f));
  // Measured from the water contact, not from the start of the wait, so it bounds the whole delay
  // between splash and panel.
  EXPECT_LT(static_cast<float>(engine::Time::time()) - landed, 4.f);
  EXPECT_EQ(log.count(Level::Info, "flight sound: WaterSplash"), 1);
  EXPECT_EQ(log.count(Level::Info, "flight sound: CarCrash"), 0);
  GameObject& flag = *fly().flag;
  EXPECT_NEAR(flag.transform().position().y, fly()._waterHit.y, 1e-3f);
  // The flag goes 10 units back, but the check asks for only 7, which leaves 3 for the vehicle's
  // own movement since the flag was placed.
  EXPECT_LT(flag.transform().position().z, vehicle().transform().position().z - 7.f) << "10 units toward −z";

  // Frozen after 3 s, then sunk to the surface's height over 6 s from 3.5 s.
  seconds(10.f);
  EXPECT_EQ(body().constraints(), engine::RigidbodyConstraints::FreezeAll);
  EXPECT_NEAR(vehicle().transform().position().y, fly()._waterHit.y, 0.05f);
  EXPECT_EQ(log.count(Level::Info, "flight sound: CarCrash"), 0);
  EXPECT_EQ(allPanels(), 1);
}

TEST_F(FlyTest, ASolidWaterBodyHitFirstStillEndsTheRunWithoutAFlip) {
  armLevel();
  launch();
  // With gravity off and no speed the vehicle hangs where it is put, so the only contacts are the
  // ones the test hands in.
  body().setUseGravity(false);
  vehicle().transform().setPosition({0, 80.f, 0});  // clear of everything
  body().setVelocity(Vec3(0.f));
  LogWatch log;
  // Filled with an object and a tag but no contact points, so the handler must take this hit with
  // an empty contact list.
  engine::Collision hit;
  hit.gameObject = GameObject::create("Lake");
  hit.gameObject->setTag("Water");
  fly().onCollisionEnter(hit);
  // Solid water sets both flags: it counts as the ground contact that ends the run, yet with the
  // splash instead of the crash sound.
  EXPECT_TRUE(fly().hitByWater && fly().hitByGround);
  EXPECT_TRUE(car().isCrashed);
  EXPECT_TRUE(body().useGravity());
  EXPECT_EQ(log.count(Level::Info, "flight sound: WaterSplash"), 1);
  fly().onCollisionEnter(hit);
  EXPECT_EQ(log.count(Level::Info, "flight sound: WaterSplash"), 1) << "once";
  // The first hit turned gravity back on. It is switched off again so that the vehicle does not
  // drop onto the terrain and add a real ground landing before the panel opens.
  body().setUseGravity(false);
  ASSERT_TRUE(until([&] { return allPanels() > 0; }, 5.f));
  EXPECT_FALSE(fly().isFlipDone);
  EXPECT_EQ(log.count(Level::Info, "flight sound: CarCrash"), 0);
}

TEST_F(FlyTest, AVehicleThatFallsPastTheLevelsGroundEndsItsRunWithOnePanel) {
  armLevel();
  launch();
  // Far off the side of the terrain, falling: nothing is ever touched again.
  vehicle().transform().setPosition({900.f, -30.f, 400.f});
  body().setVelocity(Vec3(0.f, -20.f, 0.f));
  LogWatch log;
  ASSERT_TRUE(until([&] { return allPanels() > 0; }, 3.f)) << "no panel for a vehicle falling for ever";
  EXPECT_EQ(ReferenceManger::runState, RunState::Ended);
  // Made kinematic, the body stops falling, and the single warning shows that the check does not
  // fire again on later frames.
  EXPECT_TRUE(body().isKinematic());
  EXPECT_EQ(log.count(Level::Warn, "fell below the world"), 1);
  seconds(1.f);
  EXPECT_EQ(allPanels(), 1);
}

TEST_F(FlyTest, TheFinishZoneCompletesTheLevelAndOpensThePanelFiveSecondsLater) {
  struct Case {
    bool rated;
    const char* panel;
  };
  // The rating flag alone picks the panel: a player who has not rated gets the rate-us panel in
  // place of the flight result, a player who has gets the result.
  for (Case c : {Case{false, "RateUsPanel"}, Case{true, "FlightComplete"}}) {
    SCOPED_TRACE(c.panel);
    armLevel();
    // Set after the level is loaded and well before the finish, since the choice of panel shows
    // only when the panel opens.
    engine::GenericSingletonClass<UserPrefs>::Instance()->isRateUsDone = c.rated;
    launch();
    GameObject* zone = engine::SceneManager::get().findWithTag("LevelComplete");
    ASSERT_NE(zone, nullptr);
    auto* finish = zone->getComponent<LevelCompleteTrigger>();
    ASSERT_NE(finish, nullptr);
    ASSERT_EQ(finish->confetti.size(), 2u);
    // Held in the air inside the zone, drifting forward, so that nothing but the zone ends the run.
    body().setUseGravity(false);
    vehicle().transform().setPosition(zone->transform().position() + Vec3(0, 6.f, -3.f));
    body().setVelocity({0, 0, 2.f});
    body().setAngularVelocity(Vec3(0.f));
    ASSERT_TRUE(until([&] { return fly().isLevelCompleted; }, 2.f));
    const float entered = static_cast<float>(engine::Time::time());
    // The wait stops as soon as the handler reports completion; one more frame lets the other
    // effects of entering the zone settle before they are checked.
    frames(1);
    EXPECT_TRUE(registry().loadingNextLevel);
    EXPECT_EQ(ReferenceManger::runState, RunState::Finished);
    EXPECT_FALSE(car().isControllable);
    // The body drifted in at 2 m/s, so half is 1. This braking goes with the zone's confetti,
    // which is why the count of two effects is asserted above.
    EXPECT_NEAR(body().velocity().z, 1.f, 0.05f) << "braked to half its speed";
    for (const auto& fx : finish->confetti) EXPECT_TRUE(fx->isPlaying());
    EXPECT_FLOAT_EQ(ui().progressSlider->value(), ui().progressSlider->maxValue);
    seconds(1.1f);
    EXPECT_TRUE(registry().carFollowCam->isRotating);

    ASSERT_TRUE(until([&] { return allPanels() > 0; }, 6.f));
    // The tolerance of 0.05 s is three frames at 60 per second, enough for the frame on which each
    // event is noticed.
    EXPECT_NEAR(static_cast<float>(engine::Time::time()) - entered, FlyHandler::kFinishPanelDelay, 0.05f);
    EXPECT_EQ(panels(c.panel), 1);
    EXPECT_EQ(ReferenceManger::runState, RunState::Ended);
    // Called directly to stand for a second ending that arrives late; with a panel already open it
    // must leave the count at 1.
    fly().LevelCompletePannel();
    EXPECT_EQ(allPanels(), 1) << "later calls open nothing";
  }
}

TEST_F(FlyTest, AZoneWithoutConfettiLeavesTheVehiclesSpeedAlone) {
  armLevel();
  GameObject* zone = engine::SceneManager::get().findWithTag("LevelComplete");
  // Emptied before the launch, so the zone is entered with no effects to play. The set-up is
  // otherwise that of the finish test, and 2 m/s must stay 2 rather than drop to 1.
  zone->getComponent<LevelCompleteTrigger>()->confetti.clear();
  launch();
  body().setUseGravity(false);
  vehicle().transform().setPosition(zone->transform().position() + Vec3(0, 6.f, -3.f));
  body().setVelocity({0, 0, 2.f});
  ASSERT_TRUE(until([&] { return fly().isLevelCompleted; }, 2.f));
  frames(1);
  EXPECT_NEAR(body().velocity().z, 2.f, 0.05f);
}

TEST_F(FlyTest, TheBestDistanceIsStoredOnlyWhenStrictlyGreater) {
  struct Case {
    float stored;
    bool record;
  };
  // Against a flight of 37: a stored 36 is beaten and replaced, an equal 37 is not a new record,
  // and 80 stays as it is.
  for (Case c : {Case{36.f, true}, Case{37.f, false}, Case{80.f, false}}) {
    SCOPED_TRACE(c.stored);
    PlayerPrefs::setFloat("RecordDistance", c.stored);
    armLevel();
    // The finish would open the rate-us panel instead, which shows no distance.
    engine::SceneManager::get().findByName("FinishZone")->getComponent<engine::BoxCollider>()->setEnabled(false);
    launch();
    // This flight counts 37 m whatever it does.
    DistanceCounter& counter = *vehicle().getComponent<DistanceCounter>();
    // Counting stops before the value is written; otherwise the counter could overwrite the 37 on
    // a later frame.
    counter.canCalculate = false;
    counter.distance = 37.f;
    ASSERT_TRUE(until([&] { return allPanels() > 0; }, 40.f)) << "no panel";
    EXPECT_FLOAT_EQ(PlayerPrefs::getFloat("RecordDistance", 0.f), c.record ? 37.f : c.stored);
    EXPECT_EQ(fly().isHighRecord, c.record);
    EXPECT_EQ(ui().newHighScoreText->activeSelf(), c.record);
    // The record text and the plain distance take each other's place, so exactly one of them is
    // shown.
    EXPECT_EQ(ui().distanceCounter->gameObject().activeSelf(), !c.record);
    GameObject* panel = ui().allUiParent->child(0) ? &ui().allUiParent->child(0)->gameObject() : nullptr;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->name(), "FlightComplete");
  }
}

// A prop that records what the vehicle hands it.
class Prop : public engine::Behaviour, public IVehicleInteractable {
  ENGINE_COMPONENT(Prop)
 public:
  int hits = 0;
  Vec3 force{0}, point{0};
  // Keeps only the last force and point, so the hit count is what tells a single hand-over from a
  // repeated one.
  void Interact(const Vec3& f, const Vec3& p) override {
    ++hits;
    force = f;
    point = p;
  }
};

TEST_F(FlyTest, TheVehiclesContactsSparkDampSidewaysSpeedAndCrashOnceTheRunIsOver) {
  engine::SceneManager::get().loadScene(1);
  frames(2);
  C_CarController& c = car();
  GameObject* other = GameObject::create("Other");
  engine::Collision hit;
  hit.gameObject = other;
  hit.contacts.push_back({Vec3(1, 2, 3), Vec3(0, 1, 0), 0.f, nullptr, nullptr});
  // The constraints are lifted by hand because this test skips the launch, after which they would
  // be None; a held axis could spoil the speeds set below.
  body().setConstraints(engine::RigidbodyConstraints::None);
  body().setUseGravity(false);

  struct Case {
    float vx, after;
  };
  // Sideways speed is cut to 1 with its sign kept, so 3 becomes 1 and −3 becomes −1, while 0.5 and
  // exactly 1 pass unchanged. The forward 4 must survive in each case.
  for (Case k : {Case{3.f, 1.f}, Case{-3.f, -1.f}, Case{0.5f, 0.5f}, Case{1.f, 1.f}}) {
    body().setVelocity({k.vx, 0, 4.f});
    c.onCollisionEnter(hit);
    EXPECT_FLOAT_EQ(body().velocity().x, k.after) << k.vx;
    EXPECT_FLOAT_EQ(body().velocity().z, 4.f);
  }
  for (const auto& spark : c.contactParticles) EXPECT_NEAR(glm::length(spark->transform().position() - Vec3(1, 2, 3)), 0.f, 1e-4f);
  EXPECT_FALSE(c.isCrashed);

  // A prop takes the hit itself: no damping, no crash even when the run is over. The force is the
  // body's velocity as it met the prop, not what the solver left of it.
  other->setTag("Interactable");
  auto* prop = other->addComponent<Prop>();
  // Clearing this flag is how the test says that the run is over; with it still set, the hits
  // above did not crash the vehicle.
  c.isControllable = false;
  body().setVelocity({3.f, 0, 1.f});
  // The two velocities differ in z, 1 on the body and 4 in the collision, so the force the prop
  // receives shows which of them was used.
  hit.relativeVelocity = Vec3(3.f, 0, 4.f);
  c.onCollisionEnter(hit);
  EXPECT_EQ(prop->hits, 1);
  EXPECT_EQ(prop->force, Vec3(3.f, 0, 4.f));
  EXPECT_EQ(prop->point, Vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(body().velocity().x, 3.f);
  EXPECT_FALSE(c.isCrashed);

  // Any other touch once the run is over crashes the vehicle: no input, half grip.
  other->setTag("Untagged");
  auto* input = vehicle().getComponent<InputManagerCar>();
  // Switched on first, so that finding it disabled afterwards can only be the crash's doing.
  input->setEnabled(true);
  c.onCollisionEnter(hit);
  EXPECT_TRUE(c.isCrashed);
  EXPECT_FALSE(input->enabled());
  EXPECT_FALSE(input->canTakeInput);
  for (const auto& w : c.wheels) {
    EXPECT_FLOAT_EQ(w.wheelCollider->forwardFriction.stiffness, 0.5f);
    EXPECT_FLOAT_EQ(w.wheelCollider->sidewaysFriction.stiffness, 0.5f);
  }
}

TEST_F(FlyTest, BreakableJointsAreLockedAtCreationAndLoosenedByTheCrash) {
  // A vehicle with one part on a joint free to swing about x and slide along y.
  engine::SceneManager::get().loadScene(1);
  frames(2);
  GameObject* carObject = GameObject::create("Jointed");
  // Built while inactive, so the controller does not wake until its list of joints is filled in;
  // activating the object is what then locks them.
  carObject->setActive(false);
  carObject->addComponent<engine::Rigidbody>();
  GameObject* part = GameObject::create("Part", &carObject->transform());
  part->addComponent<engine::Rigidbody>();
  auto* joint = part->addComponent<engine::ConfigurableJoint>();
  // Two axes get different motions, so the crash has to bring back each axis's own setting;
  // freeing everything would fail on y.
  joint->setAngularXMotion(engine::ConfigurableJointMotion::Free);
  joint->setYMotion(engine::ConfigurableJointMotion::Limited);
  auto* c = carObject->addComponent<C_CarController>();
  C_CarController::DetachableJoint d;
  d.joint = joint;
  // The empty entry checks that both locking and loosening pass over a slot without a joint.
  c->detachableJoints = {d, C_CarController::DetachableJoint{}};  // the second has no joint
  carObject->setActive(true);
  EXPECT_EQ(joint->angularXMotion(), engine::ConfigurableJointMotion::Locked);
  EXPECT_EQ(joint->yMotion(), engine::ConfigurableJointMotion::Locked);
  EXPECT_FLOAT_EQ(joint->breakForce(), 25000.f);
  EXPECT_FLOAT_EQ(joint->breakTorque(), 25000.f);

  // The crash state is set directly, and the next contact is what loosens the joints.
  c->isCrashed = true;
  engine::Collision hit;
  hit.gameObject = GameObject::create("Ground");
  c->onCollisionEnter(hit);
  EXPECT_EQ(joint->angularXMotion(), engine::ConfigurableJointMotion::Free);
  EXPECT_EQ(joint->yMotion(), engine::ConfigurableJointMotion::Limited);
}

TEST_F(FlyTest, ASecondSheddingWithinHalfASecondDoesNothingAndInactivePartsStay) {
  engine::SceneManager::get().loadScene(1);
  frames(2);
  ASSERT_GE(addLooseParts(), 2);
  engine::Transform& group = *vehicle().transform().find("DeAttachAbles");
  GameObject& hidden = group.child(0)->gameObject();
  // Hidden before the handler is enabled, so the list it gathers is one short of the group's
  // children.
  hidden.setActive(false);
  FlyHandler& f = fly();
  f.setEnabled(true);  // collects the parts of the active objects only
  const std::size_t collected = f.deAttachAbles.size();
  ASSERT_EQ(collected, static_cast<std::size_t>(group.childCount() - 1));
  hidden.setActive(true);
  // Added by hand and then hidden again, which gives a list holding one inactive part, something
  // the handler's own gathering would not produce.
  f.deAttachAbles.emplace_back(hidden.getComponent<DeAttachAbles>());
  hidden.setActive(false);

  body().setVelocity({0, 0, 6.f});
  seconds(1.f);
  f.DetachItems();
  // All the active parts go in this first shedding and the hidden one is kept in the list, so it
  // can still be shed once it is active.
  EXPECT_EQ(f.deAttachAbles.size(), 1u) << "the inactive part stays attached";
  EXPECT_FALSE(hidden.getComponent<DeAttachAbles>()->enabled());
  hidden.setActive(true);
  seconds(0.3f);
  f.DetachItems();
  EXPECT_EQ(f.deAttachAbles.size(), 1u) << "within 0.5 s of the last shedding";
  // Now 0.6 s since the first shedding but only 0.3 s since the refused call, so success here also
  // shows that a refused call does not restart the half-second wait.
  seconds(0.3f);
  f.DetachItems();
  EXPECT_TRUE(f.deAttachAbles.empty());
  EXPECT_TRUE(hidden.getComponent<DeAttachAbles>()->enabled());
}

// A breakable part that records its break.
class CountingPart : public Breakable {
  ENGINE_COMPONENT(CountingPart)
 public:
  int detached = 0;
  // Only counts and does not call the base version, so the part stays where it is and a repeated
  // break would show as a 2.
  void Detach() override { ++detached; }
};

TEST_F(FlyTest, TheFirstSolidGroundContactThrowsTheVehicleWithAllFlipImpulsesAtOnce) {
  engine::SceneManager::get().loadScene(1);
  frames(2);
  // A bare body in the air with the flight handler, past its take-off.
  GameObject* carObject = GameObject::create("Bare");
  carObject->transform().setPosition({0, 60.f, 0});
  auto* rb = carObject->addComponent<engine::Rigidbody>();
  rb->setMass(1000.f);
  rb->setUseGravity(false);
  carObject->addComponent<engine::BoxCollider>();
  // The object carries just a body and a box, with no car controller or UI of its own, so the
  // handler has to get through a landing without those neighbours.
  auto* f = carObject->addComponent<FlyHandler>();
  ASSERT_TRUE(f->checkGround);
  engine::Collision hit;
  hit.gameObject = GameObject::create("Floor");
  hit.gameObject->setTag("Ground");
  f->onCollisionEnter(hit);
  EXPECT_FALSE(f->checkGround);
  EXPECT_TRUE(f->isFlipDone);
  EXPECT_TRUE(f->isCompletionRoutineCalled);
  // The landing adds 750 to the mass of 1000, and the expected speed below has to divide by this
  // heavier value.
  EXPECT_FLOAT_EQ(rb->mass(), 1750.f);
  frames(2);
  // 15 passes of the registry's forwardForce (N·s) along world z on 1750 kg.
  const float forward = ReferenceManger::Instance->forwardForce;
  // An impulse changes speed by impulse over mass. If forwardForce were 1000, the 15 passes would
  // give 15 × 1000 / 1750, about 8.57 m/s. With gravity off and a standing start, nothing else
  // adds to it.
  EXPECT_NEAR(rb->velocity().z, 15.f * forward / 1750.f, 0.05f);
  EXPECT_GT(rb->angularVelocity().x, 1.f);

  // A second ground contact neither flips nor throws again.
  rb->setVelocity(Vec3(0.f));
  rb->setAngularVelocity(Vec3(0.f));
  // The ground check is re-armed by hand, so it cannot be what stops a second throw; the handler
  // has to remember that the flip is done.
  f->checkGround = true;
  f->onCollisionEnter(hit);
  frames(2);
  EXPECT_NEAR(rb->velocity().z, 0.f, 1e-3f);
}

TEST_F(FlyTest, OnlyAHitOnAPartsOwnColliderAfterTakeOffBreaksIt) {
  engine::SceneManager::get().loadScene(1);
  frames(2);
  GameObject& carObject = vehicle();
  GameObject* bumper = GameObject::create("Bumper", &carObject.transform());
  auto* mesh = bumper->addComponent<engine::MeshCollider>();
  auto* part = bumper->addComponent<CountingPart>();
  part->_collider = mesh;
  part->hitsRequired = 1;
  FlyHandler& f = fly();
  // Replaces whatever parts the vehicle came with, so the list being empty later means that this
  // one part was taken out.
  f._breakables = {part};
  engine::Collision hit;
  hit.gameObject = GameObject::create("Rock");
  hit.gameObject->setTag("Interactable");
  hit.contacts.push_back({Vec3(0), Vec3(0, 1, 0), 0.f, mesh, nullptr});
  f.onCollisionEnter(hit);
  EXPECT_EQ(part->detached, 0) << "before take-off";

  // Stands in for the take-off. The same hit was ignored a moment ago, so this flag is what lets
  // parts break.
  f.notflying = true;
  engine::Collision elsewhere = hit;
  // Same object and same contact point, but on the vehicle's own box, so only the collider that
  // was struck can make the difference.
  elsewhere.contacts[0].thisCollider = carObject.getComponent<engine::BoxCollider>();
  f.onCollisionEnter(elsewhere);
  EXPECT_EQ(part->detached, 0) << "the hull's contact";

  f.onCollisionEnter(hit);
  EXPECT_EQ(part->detached, 1);
  EXPECT_EQ(part->car(), &body());
  EXPECT_TRUE(part->canDetach());
  // A broken part leaves the list, and so the repeat of the same hit below finds nothing to break.
  EXPECT_TRUE(f._breakables.empty());
  f.onCollisionEnter(hit);
  EXPECT_EQ(part->detached, 1) << "broken once";
}

TEST_F(FlyTest, TheRiderSitsInAndTheBoosterShowsForAnOwnedBoosterLevel) {
  for (int booster : {1, 0}) {
    SCOPED_TRACE(booster);
    // Written before the scene loads, so the vehicle comes up with this booster level already
    // stored.
    PlayerPrefs::setInt("Boosterlevel1", booster);
    engine::SceneManager::get().loadScene(1);
    frames(2);
    auto& c = *vehicle().getComponent<characterEnabling>();
    EXPECT_TRUE(c.character->activeSelf());
    EXPECT_FALSE(c.boosterObject->activeSelf());
    // The booster appears with a delay: it is still hidden two frames after loading, even when
    // owned, and is checked again just after one second.
    seconds(1.1f);
    EXPECT_EQ(c.boosterObject->activeSelf(), booster > 0);
    // Disabling the component hides the rider again, whether or not a booster is owned.
    c.setEnabled(false);
    EXPECT_FALSE(c.character->activeSelf());
  }
}

TEST_F(FlyTest, TheLandingCheckerStopsAGroundedBodyAndAJumpTriggerThrustsItForThreeSeconds) {
  engine::SceneManager::get().loadScene(1);
  frames(2);
  GameObject* plane = GameObject::create("Plane");
  plane->transform().setPosition({300.f, 80.f, 300.f});  // far above everything
  auto* rb = plane->addComponent<engine::Rigidbody>();
  rb->setUseGravity(false);
  plane->addComponent<engine::SphereCollider>();
  plane->setLayer(engine::Layers::nameToLayer("PlayerVehicle"));
  auto* pc = plane->addComponent<PlaneController>();
  pc->groundMask = 1u << 0;  // the ground is on Default, the plane is not
  frames(1);
  EXPECT_EQ(pc->rb.get(), rb);

  GameObject* ring = GameObject::create("Ring");
  ring->setTag("Jump");
  auto* trigger = ring->addComponent<engine::BoxCollider>();
  trigger->setIsTrigger(true);
  pc->onTriggerEnter(*trigger);
  EXPECT_TRUE(pc->isBoosting && pc->canBoost);
  pc->onTriggerEnter(*trigger);  // no second boost on top
  seconds(1.f);
  // One second of thrust gives a speed equal to thrustForce, so it acts as an acceleration
  // whatever the mass. Had the second trigger stacked another boost, the speed would be twice
  // that.
  EXPECT_NEAR(rb->velocity().z, pc->thrustForce * 1.f, 0.5f);
  seconds(2.1f);
  EXPECT_FALSE(pc->isBoosting || pc->canBoost);
  // After 3.1 s the speed stands at three seconds' worth, so the thrust stopped at 3 s, and with
  // gravity off the body keeps what it gained.
  EXPECT_NEAR(rb->velocity().z, pc->thrustForce * 3.f, 0.6f);

  // Over solid ground it is stopped.
  GameObject* floor = GameObject::create("Floor");
  // The slab is 0.2 thick and centred 1 below the plane, so its top face lies 0.9 under the
  // plane's origin. It stays on the Default layer, the one groundMask selects.
  floor->transform().setPosition(plane->transform().position() + Vec3(0, -1.f, 0));
  floor->addComponent<engine::BoxCollider>()->setSize({50.f, 0.2f, 50.f});
  rb->setIsKinematic(true);
  frames(2);
  EXPECT_TRUE(pc->isGrounded);
  EXPECT_FLOAT_EQ(glm::length(rb->velocity()), 0.f);
}

}  // namespace
}  // namespace game
