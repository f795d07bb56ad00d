// Stunts and boosts in the real level scenes: the detector riding on the play vehicle counts its
// spin in the air, the stunt manager's labels stack and pay, hoops turn the vehicle, and the three
// boosts push, show and end as the vehicle flies.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LevelSceneFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/physics/All.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/UiManager.h"
#include "game/stunts/StuntDetector.h"
#include "game/stunts/StuntManager.h"
#include "game/stunts/StuntTextData.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Vec3;
// Used as an angular speed it means half a turn a second, so a spin of t seconds turns the vehicle
// t × 180 degrees.
constexpr float kPi = 3.14159265f;

// Records each raised stunt in order while the real scene runs. Stunts raised by the detector and
// those raised by a test go through the same static event, so both land in the list; a test that
// loads or spins more than once clears the list itself.
class StuntsTest : public test::LevelScene {
 protected:
  std::vector<StuntTypes> stunts;

  void SetUp() override {
    LevelScene::SetUp();
    // The listener captures this fixture, and the event is static and outlives it, so TearDown has
    // to empty the event before the fixture goes.
    StuntDetector::StuntOccurred.add([this](StuntTypes s) { stunts.push_back(s); });
  }
  void TearDown() override {
    StuntDetector::StuntOccurred.clear();
    StuntManager::PerformStuntEvent.clear();
    LevelScene::TearDown();
  }

  // The frames and the half second let the scene's objects start and settle before a test reads
  // them. Stored values that the scene reads at start must be set before this call.
  void load(int level = 1) {
    engine::SceneManager::get().loadScene(level);
    frames(2);
    seconds(0.5f);
  }
  // These accessors look the object up on each call, so they stay right after another load(). A
  // reference taken from them belongs to the scene that was loaded then. None of them checks for
  // null, so they need a loaded level.
  C_CarController& car() { return *C_GameManager::Instance()->playerVehicle; }
  GameObject& vehicle() { return car().gameObject(); }
  engine::Rigidbody& body() { return *car().rigid; }
  StuntDetector& detector() { return *engine::SceneManager::get().findByName("StuntDetector")->getComponent<StuntDetector>(); }
  UiManager& ui() { return *registry().uiManager; }

  // The vehicle hanging high above the level, free to spin.
  void lift() {
    // With no constraints, gravity or angular drag, an angular velocity set by a test stays
    // constant, so the angle turned is simply speed × time. The 50 rad/s cap lies far above the
    // fastest spin used here, 2π ≈ 6.28 rad/s.
    body().setIsKinematic(false);
    body().setConstraints(engine::RigidbodyConstraints::None);
    body().setUseGravity(false);
    body().setAngularDrag(0.f);
    body().setMaxAngularVelocity(50.f);
    vehicle().transform().setPositionAndRotation(vehicle().transform().position() + Vec3(0, 80.f, 0), engine::Quat(1, 0, 0, 0));
    body().setVelocity(Vec3(0.f));
    body().setAngularVelocity(Vec3(0.f));
    frames(2);
    ASSERT_FALSE(detector().isGrounded);
  }
  // Turns by about radPerSecond × s and then stops, so frames run afterwards add nothing to the
  // detector's counters. At π rad/s, 1.05 s gives 189°.
  void spin(Vec3 radPerSecond, float s) {
    body().setAngularVelocity(radPerSecond);
    seconds(s);
    body().setAngularVelocity(Vec3(0.f));
  }
  // The labels under the run UI.
  std::vector<StuntTextData*> labels() {
    // Walks the direct children of the run UI in sibling order. A label that is still sliding away
    // is included until its object is gone, which is why a replaced label and its successor count
    // as two.
    std::vector<StuntTextData*> out;
    engine::Transform& parent = ui().transform();
    for (int i = 0; i < parent.childCount(); ++i)
      if (auto* d = parent.child(i)->gameObject().getComponent<StuntTextData>()) out.push_back(d);
    return out;
  }
};

TEST_F(StuntsTest, TheDetectorCountsHalfTurnsOfTheVehiclesSpinInTheAir) {
  load();
  ASSERT_EQ(detector().carRigidbody.get(), &body()) << "the vehicle's reference holder hands the vehicle over";
  EXPECT_TRUE(detector().isGrounded) << "on the slingshot";
  lift();

  struct Case {
    const char* what;
    Vec3 spin;  // rad/s
    float seconds;
    std::vector<StuntTypes> raised;
  };
  // Times stay clear of the 180° mark by 9° or more: 2.05 s at π rad/s is 369°, two half turns and
  // 9° over; 1.05 s is 189°, one; 0.9 s is 162°, none. The yaw case turns 378° and still must
  // raise nothing.
  const Case cases[] = {
      {"a full flip nose-down is two back flips", {kPi, 0, 0}, 2.05f, {StuntTypes::BackFlip, StuntTypes::BackFlip}},
      {"the other way, front flips", {-kPi, 0, 0}, 1.05f, {StuntTypes::FrontFlip}},
      {"about the course, a roll", {0, 0, kPi}, 1.05f, {StuntTypes::BarrelRoll}},
      {"yaw never counts", {0, 2 * kPi, 0}, 1.05f, {}},
      {"short of a half turn", {kPi, 0, 0}, 0.9f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The counters keep what is left over after a stunt. Without the reset the 9° from the first
    // case would carry into the second, where 9 − 189 = −180 sits right on the threshold and the
    // result would hang on rounding.
    detector().ResetFlip();
    detector().ResetBarrelRoll();
    stunts.clear();
    spin(c.spin, c.seconds);
    EXPECT_EQ(stunts, c.raised);
  }
}

TEST_F(StuntsTest, AStuntCountsAtExactlyTheThresholdOncePerFrameAndALandingStartsAfresh) {
  load();
  lift();
  StuntDetector& d = detector();

  // nextafter gives the largest float below 180. The vehicle is not spinning after lift(), so the
  // frame adds no rotation and the counter is judged exactly as written here.
  d.cumulativeFlipRotationX = std::nextafter(180.f, 0.f);
  frames(1);
  EXPECT_TRUE(stunts.empty()) << "just short of the threshold";
  d.cumulativeFlipRotationX = 180.f;
  frames(1);
  EXPECT_EQ(stunts, std::vector<StuntTypes>{StuntTypes::BackFlip}) << "at exactly the threshold";
  // A counted half turn takes 180 off the counter, so 180 leaves 0.
  EXPECT_FLOAT_EQ(d.cumulativeFlipRotationX, 0.f);

  // Both past the threshold in one frame: the flip counts, the roll starts again from 0.
  stunts.clear();
  d.cumulativeFlipRotationX = -200.f;
  d.cumulativeFlipRotationZ = 200.f;
  frames(1);
  EXPECT_EQ(stunts, std::vector<StuntTypes>{StuntTypes::FrontFlip});
  // The flip takes half a turn off towards zero: −200 + 180 = −20. The roll's 200 is dropped whole
  // instead of leaving 20.
  EXPECT_NEAR(d.cumulativeFlipRotationX, -20.f, 1e-3f) << "the remainder keeps its sign";
  EXPECT_FLOAT_EQ(d.cumulativeFlipRotationZ, 0.f);
  // Another frame proves that neither the −20 nor the discarded roll raises a late stunt.
  frames(1);
  EXPECT_EQ(stunts.size(), 1u);

  // 170° up there, a touch of the ground, 170° more: no flip.
  stunts.clear();
  d.ResetFlip();
  // 170/180 s at half a turn a second is 170°. The 4° tolerance below covers whole-frame steps,
  // since one frame at 60 a second turns 3°.
  spin({kPi, 0, 0}, 170.f / 180.f);
  EXPECT_NEAR(d.cumulativeFlipRotationX, 170.f, 4.f);
  engine::RaycastHit ground;
  const Vec3 above = vehicle().transform().position();
  // The ray starts 3 units below the vehicle's position so that it does not meet the vehicle
  // itself, and ignores triggers so that it stops at a solid surface.
  ASSERT_TRUE(engine::Physics::raycast(above - Vec3(0, 3.f, 0), Vec3(0, -1, 0), ground, 500.f, engine::Layers::DefaultRaycastLayers,
                                       engine::QueryTriggerInteraction::Ignore));
  vehicle().transform().setPositionAndRotation(ground.point + Vec3(0, 0.3f, 0), engine::Quat(1, 0, 0, 0));
  frames(2);
  EXPECT_TRUE(d.isGrounded);
  EXPECT_FLOAT_EQ(d.cumulativeFlipRotationX, 0.f);
  vehicle().transform().setPositionAndRotation(above, engine::Quat(1, 0, 0, 0));
  frames(1);
  // Only these 170° may count now. Had the landing not reset the counter, the sum would be 340°
  // and a back flip would have been raised.
  spin({kPi, 0, 0}, 170.f / 180.f);
  EXPECT_TRUE(stunts.empty());
}

TEST_F(StuntsTest, RepeatsStackTheLabelsMultiplierAndEveryStuntPays80Coins) {
  // The counter is static and survives scene loads, so a leftover value is planted to show that
  // loading a run clears it.
  StuntManager::coinsCollected = 999;
  load();
  EXPECT_EQ(StuntManager::coinsCollected, 0) << "each run starts from 0";

  // The raises are 10 frames apart, well inside the label's time on screen, so the second and
  // third find the first label still showing and stack on it.
  for (int i = 0; i < 3; ++i) {
    StuntDetector::StuntOccurred.raise(StuntTypes::BackFlip);
    frames(10);
  }
  auto shown = labels();
  ASSERT_EQ(shown.size(), 1u);
  StuntTextData& label = *shown.front();
  EXPECT_EQ(label.displayedText->text, "Flip");
  EXPECT_TRUE(label.multiplierText->gameObject().activeSelf());
  EXPECT_EQ(label.multiplierText->text, "x3");
  EXPECT_EQ(label.displayedCoin->text, "+300");
  // Each raise adds 80, so 3 × 80 = 240. This counter is separate from the figure written on the
  // label.
  EXPECT_EQ(StuntManager::coinsCollected, 240);
  // Behind the controls and read-outs, over the full-screen tints.
  const int at = label.transform().siblingIndex();
  // Sibling order is drawing order, so the label must sit directly after the water splash. Putting
  // another child between the two in the run UI breaks this check.
  EXPECT_EQ(at, ui().waterSplash->transform().siblingIndex() + 1);
  EXPECT_LT(ui().vintageScreen->transform().siblingIndex(), at);
  EXPECT_LT(ui().vintageScreen2->transform().siblingIndex(), at);

  // The label slides in from the left, rests centred, and leaves about 2.1 s after it came.
  auto* rect = label.getComponent<engine::RectTransform>();
  seconds(0.6f);
  EXPECT_NEAR(rect->anchoredPosition.x, 0.f, 1.f);
  // The raises took 0.5 s, so 0.5 + 0.6 + 1.6 = 2.7 s have passed since the label came, beyond its
  // 2.1 s. The coin check afterwards shows that its leaving pays nothing more.
  seconds(1.6f);
  frames(2);
  EXPECT_TRUE(labels().empty());
  EXPECT_EQ(StuntManager::coinsCollected, 240);
}

TEST_F(StuntsTest, ADifferentStuntSendsTheShownLabelOffFastAndTakesItsPlace) {
  struct Case {
    StuntTypes first, second;
    const char* secondText;
  };
  // Back and front flips share the text "Flip", so the second case shows that labels are matched
  // by stunt type and not by their words.
  for (Case c : {Case{StuntTypes::BackFlip, StuntTypes::BarrelRoll, "Roll"},
                 Case{StuntTypes::BackFlip, StuntTypes::FrontFlip, "Flip"}}) {
    SCOPED_TRACE(c.secondText);
    load();
    StuntDetector::StuntOccurred.raise(c.first);
    seconds(0.3f);
    StuntDetector::StuntOccurred.raise(c.second);
    frames(1);
    ASSERT_EQ(labels().size(), 2u) << "the first leaves on screen";
    // Two stunts at 80 each. Every case loads the level again, so the counter starts from 0 both
    // times.
    EXPECT_EQ(StuntManager::coinsCollected, 160);
    // A sixth of the 1.8 s it had left.
    seconds(0.4f);
    // The first label had 2.1 − 0.3 = 1.8 s to go and leaves six times as fast, in 0.3 s. After
    // 0.4 s it is gone, while the new one still has about 1.7 s.
    auto shown = labels();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->displayedText->text, c.secondText);
    EXPECT_FALSE(shown.front()->multiplierText->gameObject().activeSelf()) << "a new label, not a repeat";
  }
}

// Follows two flip labels at once: the roll sends the first away, and the next flip gets a second
// label while the first is still leaving. The last flip has to find the second label, even though
// the first has since been destroyed.
TEST_F(StuntsTest, AStuntBackSoonAfterItsLabelWasReplacedStacksOnItsNewLabel) {
  load();
  StuntDetector::StuntOccurred.raise(StuntTypes::BackFlip);
  frames(30);
  StuntDetector::StuntOccurred.raise(StuntTypes::BarrelRoll);
  frames(3);
  StuntDetector::StuntOccurred.raise(StuntTypes::BackFlip);  // the first flip label still leaving
  seconds(0.5f);                                             // ...and gone now
  StuntDetector::StuntOccurred.raise(StuntTypes::BackFlip);
  frames(1);
  auto shown = labels();
  ASSERT_EQ(shown.size(), 1u);
  // Counts the third and fourth raises only; the first flip belonged to the label that left. All
  // four raises still pay, 4 × 80 = 320.
  EXPECT_EQ(shown.front()->multiplierText->text, "x2");
  EXPECT_EQ(StuntManager::coinsCollected, 320);
}

TEST_F(StuntsTest, WithoutItsLabelTemplateAStuntStillPaysAndTheErrorIsLogged) {
  load();
  StuntManager& manager = *engine::SceneManager::get().findByName("StuntManager")->getComponent<StuntManager>();
  manager.stuntTextPrefab = "NoSuchLabel";
  engine::test::LogWatch log;
  StuntDetector::StuntOccurred.raise(StuntTypes::BarrelRoll);
  StuntDetector::StuntOccurred.raise(StuntTypes::BarrelRoll);
  frames(1);
  // One error for each raise: no label came out of the first, so the second has nothing to stack
  // on and asks for the template again.
  EXPECT_EQ(log.count(engine::log::Level::Error, "NoSuchLabel"), 2);
  EXPECT_TRUE(labels().empty());
  EXPECT_EQ(StuntManager::coinsCollected, 160);
}

TEST_F(StuntsTest, AHoopTurnsTheVehicleAFullCircleThenCountsAsAStunt) {
  struct Case {
    StuntDirection direction;
    StuntTypes counts;
  };
  // Pins which stunt a hoop's direction counts as: X gives a roll, while Y and Z both give a front
  // flip.
  for (Case c : {Case{StuntDirection::X, StuntTypes::BarrelRoll}, Case{StuntDirection::Y, StuntTypes::FrontFlip},
                 Case{StuntDirection::Z, StuntTypes::FrontFlip}}) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    load();
    stunts.clear();
    engine::Transform& t = vehicle().transform();
    body().setIsKinematic(true);  // held still: only the turn moves it
    const engine::Quat start = t.rotation();
    StuntManager::PerformStuntEvent.raise(&t, c.direction);
    seconds(0.5f);
    // The dot product of two unit quaternions is the cosine of half the angle between them: 0 at
    // 180°, and below 0.5 once past 120°. The absolute value is needed because q and −q are the
    // same rotation, and a full turn ends at −q.
    EXPECT_LT(std::fabs(glm::dot(t.rotation(), start)), 0.5f) << "half way round";
    EXPECT_TRUE(stunts.empty());
    seconds(0.55f);
    // Exactly one entry, so the 360° the hoop adds are not counted a second time as half turns.
    EXPECT_EQ(stunts, std::vector<StuntTypes>{c.counts});
    EXPECT_GT(std::fabs(glm::dot(t.rotation(), start)), 0.9999f) << "a full turn";
    EXPECT_EQ(labels().size(), 1u);
  }
}

// The vehicle at the ramp's lip at a known speed: the take-off runs as in a launch.
class BoostsTest : public StuntsTest {
 protected:
  // Levels are stored before load() because the scene reads them when it starts. The vehicle is
  // then set 3 units before the lip at 20 units a second, which takes about 0.15 s, and the loop
  // steps single frames so that it returns right as the launch boost begins, with its remaining
  // time still nearly full.
  void takeOff(int carLevel, int slingshotLevel = 0) {
    PlayerPrefs::setInt("CarLevellevel1", carLevel);
    PlayerPrefs::setInt("MinDraglevel1", slingshotLevel);
    load();
    body().setIsKinematic(false);
    body().setConstraints(engine::RigidbodyConstraints::None);
    engine::Transform& lip = engine::SceneManager::get().findByName("Launcher")->transform();
    vehicle().transform().setPositionAndRotation(lip.position() + Vec3(0, 0.6f, -3.f), engine::Quat(1, 0, 0, 0));
    body().setVelocity({0, 6.f, 20.f});
    body().setAngularVelocity(Vec3(0.f));
    for (int i = 0; i < 60 && !car()._fullBoostCoroutine; ++i) frames(1);
    ASSERT_TRUE(car()._fullBoostCoroutine) << "no take-off";
  }
  // Out of reach of the ground for the seconds a test watches.
  void aloft() {
    // Moves the position alone, so the velocity that a test measures is kept.
    engine::Transform& t = vehicle().transform();
    t.setPosition(t.position() + Vec3(0, 60.f, 40.f));
  }
  InputManagerCar& input() { return *vehicle().getComponent<InputManagerCar>(); }
  // True needs at least one particle system and all of them emitting. False therefore means that
  // not all emit, or that there are none.
  bool exhaust() {
    for (const auto& p : car().boostParticles)
      if (!p || !p->emissionEnabled) return false;
    return !car().boostParticles.empty();
  }
  // Other sounds can use the same looping source, so both the active object and the booster clip
  // are checked.
  bool boosterLoops() {
    engine::AudioSource* s = SoundManager::Instance->loopEffectAudioSource.get();
    return s->gameObject().activeSelf() && s->clip == SoundManager::Instance->booster;
  }
  // Leaves out the vertical part, so gravity and lift do not show up in it.
  float horizontalSpeed() { return std::hypot(body().velocity().x, body().velocity().z); }
};

TEST_F(BoostsTest, TheLaunchBoostLastsWithTheCarLevelWithOverlayBarLiftAndThenTheLateralBoost) {
  takeOff(12);
  aloft();
  // One second plus a fifth of a second for each car level: 1 + 12 / 5 = 3.4 s. The slingshot
  // level is 0 here and adds nothing.
  const float length = 1.f + 12.f / 5.f;
  EXPECT_NEAR(car()._boostRemaining, length, 0.05f);
  EXPECT_TRUE(ui().vintageScreen->activeSelf());
  EXPECT_TRUE(ui().flyBarParent->activeSelf());
  EXPECT_FLOAT_EQ(input().boostFactor, -25.f);
  EXPECT_TRUE(exhaust());
  EXPECT_TRUE(boosterLoops());
  const float fill = ui().flyBarTimerImage->fillAmount;
  EXPECT_GT(fill, 0.95f);
  const float speed = horizontalSpeed();

  // Level 12: L = 7; T = the registry's torque factor × the vehicle's, at most maxRequiredTorque;
  // halved at the car track's base stage. Nothing else pushes up
  // here. Each frame's force acts over the next fixed step: 60 frames push for 60 steps' time.
  const float perSecond = 60.f * engine::Time::fixedDeltaTime();
  CarUpgradeManager& track = *registry().carUpgradeManager;
  // Works the force back from the motion: the change of velocity over a second, less what gravity
  // gave, times mass, divided by the time pushed. The stage is set in flight, which works because
  // the boost looks at it while it runs.
  auto pushOverASecond = [&](CarState stage) {
    track.carState = stage;
    const Vec3 v = body().velocity();
    seconds(1.f);
    return glm::length(body().velocity() - v - engine::Physics::gravity()) * body().mass() / perSecond;
  };
  const float factor = std::clamp(registry().torqueMultiplyer * car().carTorqueMultiplyer, 0.f, registry().maxRequiredTorque);
  ASSERT_GT(factor, 0.f);
  EXPECT_FLOAT_EQ(car().ThrustFactor(), factor);
  const float thrust = 7.f * factor * car().boostTorque;
  // Both tolerances are 5% of the expected push: 0.025 of the full thrust against its half, then
  // 0.05 against the whole.
  EXPECT_NEAR(pushOverASecond(CarState::State1), thrust * 0.5f, thrust * 0.025f);
  EXPECT_NEAR(pushOverASecond(CarState::State3), thrust, thrust * 0.05f);
  EXPECT_GT(horizontalSpeed(), speed + 2.f);
  // Two measured seconds of 3.4 are gone, so about 1 − 2 / 3.4 = 0.41 of the bar is left.
  EXPECT_NEAR(ui().flyBarTimerImage->fillAmount, 1.f - 2.f / length, 0.05f) << "the bar empties over the boost";
  // Stops 0.1 s short of the end, at 3.3 s; the 0.2 s step further down then crosses it.
  seconds(length - 2.f - 0.1f);
  track.carState = CarState::State1;
  EXPECT_TRUE(car()._fullBoostCoroutine) << "still boosting just before " << length << " s";
  seconds(0.2f);
  EXPECT_FALSE(car()._fullBoostCoroutine);
  EXPECT_TRUE(car()._lateralBoost);
  EXPECT_FALSE(ui().vintageScreen->activeSelf());
  EXPECT_FALSE(ui().flyBarParent->activeSelf());
  EXPECT_FLOAT_EQ(input().boostFactor, 0.f);
  EXPECT_FALSE(exhaust());
  EXPECT_FALSE(boosterLoops());
  // The lateral boost: T × 750, a fifth of it at the base stage.
  aloft();
  const float lateral = factor * car().boostTorque * 0.75f;
  EXPECT_NEAR(pushOverASecond(CarState::State1), lateral / 5.f, lateral * 0.01f);
  EXPECT_NEAR(pushOverASecond(CarState::State2), lateral, lateral * 0.05f);
}

TEST_F(BoostsTest, CarLevelsZeroAndOneShowTheLaunchBoostButPushNothing) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    takeOff(level, 2);
    aloft();
    // The slingshot adds 0.2 s a level, so level 2 gives 0.4 + 1 = 1.4 s at car level 0 and 1.6 s
    // at level 1. Dividing by 5.f keeps the fifth that integer division would lose.
    const float length = 2 * 0.2f + 1.f + level / 5.f;
    EXPECT_NEAR(car()._boostRemaining, length, 0.05f);
    const float speed = horizontalSpeed();
    seconds(length - 0.1f);
    EXPECT_TRUE(ui().vintageScreen->activeSelf());
    EXPECT_TRUE(ui().flyBarParent->activeSelf());
    EXPECT_TRUE(exhaust());
    EXPECT_NEAR(horizontalSpeed(), speed, 0.2f) << "no thrust";
    seconds(0.2f);
    EXPECT_FALSE(ui().vintageScreen->activeSelf());
  }
}

TEST_F(BoostsTest, APowerUpBoostKicksLengthensWithoutKickingAgainAndOutlastsTheLaunchBoost) {
  takeOff(5);
  aloft();
  frames(1);
  const float launch = car()._boostRemaining;
  const float speed = horizontalSpeed();
  car().UseBoostPowerUp(1.5f);
  frames(1);
  // The kick is a single change of speed, boostTorque × 5 / mass. The tolerance leaves room for
  // the launch boost, which is still running in that frame.
  EXPECT_NEAR(horizontalSpeed() - speed, car().boostTorque * 5.f / body().mass(), 1.5f) << "the kick";
  EXPECT_TRUE(ui().vintageScreen2->activeSelf());
  EXPECT_TRUE(car().fullBoostTrail->activeSelf());
  EXPECT_NEAR(car()._boostTimePU, 1.5f, 0.05f);
  EXPECT_NEAR(ui().flyBarTimerImage->fillAmount, 1.f, 0.02f) << "the bar covers both boosts";

  frames(30);
  const float before = horizontalSpeed();
  car().ApplyBoost(2.5f);  // a boost pickup
  frames(1);
  // Thirty frames used 0.5 s of the first 1.5 s, and the pickup adds its time to what is left: 1.0
  // + 2.5 = 3.5 s.
  EXPECT_NEAR(car()._boostTimePU, 1.5f - 0.5f + 2.5f, 0.05f);
  EXPECT_GT(ui().flyBarTimerImage->fillAmount, 0.98f) << "refilled";
  EXPECT_LT(horizontalSpeed() - before, 2.f) << "no second kick";

  // The launch boost ends first: the power-up keeps the bar and the second overlay.
  ASSERT_LT(launch, 3.5f);
  // launch was read half a second earlier, so waiting all of it surely passes the end of the
  // launch boost, while the power-up, with 3.5 s, is still going.
  seconds(launch);
  EXPECT_FALSE(car()._fullBoostCoroutine);
  EXPECT_TRUE(car()._boostRoutinePU);
  EXPECT_TRUE(ui().vintageScreen->activeSelf()) << "hidden by the launch boost only when no power-up runs";
  EXPECT_TRUE(ui().vintageScreen2->activeSelf());
  EXPECT_TRUE(ui().flyBarParent->activeSelf());
  seconds(car()._boostTimePU + 0.1f);
  EXPECT_FALSE(car()._boostRoutinePU);
  EXPECT_FALSE(ui().vintageScreen->activeSelf()) << "no overlay left behind";
  EXPECT_FALSE(ui().vintageScreen2->activeSelf());
  EXPECT_FALSE(ui().flyBarParent->activeSelf());
  EXPECT_FALSE(car().fullBoostTrail->activeSelf());
  EXPECT_FALSE(exhaust());
}

TEST_F(BoostsTest, TheBoostButtonUsesOneStoredBoost) {
  PlayerPrefs::setInt("boosterCount", 2);
  takeOff(3);
  ui().boostButton->gameObject().setActive(true);
  // Raises the click event directly, after the button was made active by hand, so the test does
  // not depend on when the run UI would show it.
  ui().boostButton->onClick.raise();
  frames(2);
  EXPECT_EQ(PlayerPrefs::getInt("boosterCount", 0), 1);
  EXPECT_TRUE(car()._boostRoutinePU);
  EXPECT_NEAR(car()._boostTimePU, 1.5f, 0.05f);
  EXPECT_FALSE(ui().boostButton->gameObject().activeSelf()) << "one boost a run";
}

TEST_F(BoostsTest, AGroundContactEndsEveryBoostForGood) {
  takeOff(12);
  aloft();
  car().ApplyBoost(2.5f);
  frames(2);
  ASSERT_TRUE(car()._boostRoutinePU);
  engine::RaycastHit ground;
  ASSERT_TRUE(engine::Physics::raycast(vehicle().transform().position() - Vec3(0, 3.f, 0), Vec3(0, -1, 0), ground, 500.f,
                                       engine::Layers::DefaultRaycastLayers, engine::QueryTriggerInteraction::Ignore));
  // The landing has to be on a surface with this tag, so the test checks where it will put the
  // vehicle before it does so.
  ASSERT_EQ(ground.collider->gameObject().tag(), "Ground");
  vehicle().transform().setPositionAndRotation(ground.point + Vec3(0, 0.5f, 0), engine::Quat(1, 0, 0, 0));
  body().setVelocity({0, -8.f, 5.f});
  for (int i = 0; i < 60 && car()._boostRoutinePU; ++i) frames(1);
  EXPECT_FALSE(car()._boostRoutinePU);
  // A boost that runs out hands over to the lateral boost; one ended by the ground must not.
  EXPECT_FALSE(car()._lateralBoost);
  EXPECT_FALSE(ui().vintageScreen->activeSelf());
  EXPECT_FALSE(ui().vintageScreen2->activeSelf());
  EXPECT_FALSE(ui().flyBarParent->activeSelf());
  EXPECT_FLOAT_EQ(input().boostFactor, 0.f);
  EXPECT_FALSE(exhaust());
  EXPECT_FALSE(boosterLoops());
  // A running boost counts this value down, so finding it unchanged a second later proves that the
  // boost has stopped.
  const float left = car()._boostRemaining;
  seconds(1.f);
  EXPECT_FLOAT_EQ(car()._boostRemaining, left) << "the launch boost stays stopped";
  car().StartLaunchBoost(C_CarController::CarType::Car);
  EXPECT_FLOAT_EQ(car()._boostRemaining, left) << "and never starts again";
}

}  // namespace
}  // namespace game
