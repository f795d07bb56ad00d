// Pickups and props in the real level scenes: coins flying into the vehicle and counting once, the
// vehicle's reach through the physics (and the magnet's wider one, which must reach nothing but
// pickups), two magnets in a row, boosts, hoops, props and planes thrown by the hit, and the reward box.
#include <algorithm>
#include <cmath>
#include <string>

#include "LevelSceneFixture.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/All.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/economy/CashHandler.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/pickups/C_PowerUps.h"
#include "game/pickups/Pickups.h"
#include "game/pickups/Props.h"
#include "game/stunts/StuntManager.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Vec3;

class PickupTest : public test::LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    StuntManager::coinsCollected = 0;
  }

  void load(int level) {
    engine::SceneManager::get().loadScene(level);
    frames(2);
    seconds(0.5f);
    ASSERT_TRUE(C_GameManager::Instance() && C_GameManager::Instance()->playerVehicle);
  }
  GameObject& at(const std::string& path) {
    GameObject* go = engine::SceneManager::get().findByPath(path);
    if (!go) throw std::runtime_error("no object " + path);
    return *go;
  }
  C_CarController& car() { return *C_GameManager::Instance()->playerVehicle; }
  GameObject& vehicle() { return car().gameObject(); }
  FlyHandler& fly() { return *vehicle().getComponent<FlyHandler>(); }
  C_PowerUps& powerUps() { return *vehicle().getComponent<C_PowerUps>(); }
  engine::SphereCollider& reach() { return *powerUps().coinsCollector; }
  // The vehicle loose in the air without gravity, its reach's centre at `centre`, moving at `velocity`.
  void flyAt(const Vec3& centre, const Vec3& velocity) {
    engine::Rigidbody& body = *car().rigid;
    body.setIsKinematic(false);
    body.setUseGravity(false);
    body.setConstraints(engine::RigidbodyConstraints::None);
    const Vec3 offset = reach().transform().position() - vehicle().transform().position();
    vehicle().transform().setPositionAndRotation(centre - offset, engine::Quat(1, 0, 0, 0));
    body.setVelocity(velocity);
    body.setAngularVelocity(Vec3(0.f));
  }
  Vec3 reachCentre() { return reach().transform().position(); }
};

TEST(PickupFlight, TheMoveTakesAFifthOfASecondFromTenMetresOn) {
  struct Case {
    float distance, seconds;
  };
  for (Case c : {Case{0.f, 0.1f}, {5.f, 0.15f}, {10.f, 0.2f}, {40.f, 0.2f}})
    EXPECT_FLOAT_EQ(PickupBase::FlyDuration(c.distance), c.seconds) << c.distance;
}

TEST_F(PickupTest, ACoinFliesIntoTheMovingVehicleAndCountsFiveOnce) {
  load(1);
  GameObject& coin = at("World/Pickups/Coin0");
  auto& pickup = *coin.getComponent<InteractionCoin>();
  coin.transform().setPosition(Vec3(0.f, 40.f, 100.f));  // clear of the other coins
  frames(1);
  const Vec3 from = coin.transform().position();
  flyAt(from + Vec3(0.f, 0.f, -6.f), Vec3(0.f, 0.f, 6.f));
  frames(1);

  pickup.Interact(fly());
  const float duration = PickupBase::FlyDuration(glm::length(vehicle().transform().position() - from));
  frames(2);
  pickup.Interact(fly());  // touched again on the way in: not counted again
  EXPECT_EQ(StuntManager::coinsCollected, 0);
  Vec3 between = coin.transform().position();
  EXPECT_GT(glm::length(between - from), 0.1f);
  EXPECT_GT(glm::length(vehicle().transform().position() - between), 0.1f);

  seconds(duration);
  // At the vehicle (which kept moving), counted, hidden, its sparks on; gone half a second later.
  EXPECT_LT(glm::length(coin.transform().position() - vehicle().transform().position()), 0.3f);
  EXPECT_EQ(StuntManager::coinsCollected, 5);
  EXPECT_FALSE(pickup._mesh->enabled());
  EXPECT_TRUE(pickup.particles->activeSelf());
  auto& cash = *registry().cashHandler;
  EXPECT_EQ(cash.coinsPool.at(0).amount->text, "+5");
  pickup.Interact(fly());
  seconds(0.6f);
  EXPECT_EQ(engine::SceneManager::get().findByPath("World/Pickups/Coin0"), nullptr);
  EXPECT_EQ(StuntManager::coinsCollected, 5);
}

TEST_F(PickupTest, TheVehicleReachesCoinsItPassesAndTheMagnetWidensTheReachToPickupsOnly) {
  load(1);
  // Five coins in a line high above the course, a sixth 10 m to the side.
  const Vec3 line(0.f, 40.f, 100.f);
  for (int i = 0; i < 6; ++i)
    at("World/Pickups/Coin" + std::to_string(i)).transform().setPosition(i < 5 ? line + Vec3(0.f, 0.f, 4.f * i)
                                                                                : line + Vec3(10.f, 0.f, 8.f));
  flyAt(line - Vec3(0.f, 0.f, 6.f), Vec3(0.f, 0.f, 15.f));
  seconds(2.f);
  EXPECT_EQ(StuntManager::coinsCollected, 25) << "every coin on the line, through the physics";
  EXPECT_NE(engine::SceneManager::get().findByPath("World/Pickups/Coin5"), nullptr);

  EventManager::OnMagnetCollect.raise();
  EXPECT_FLOAT_EQ(reach().radius(), C_PowerUps::kMagnetReach);
  seconds(0.5f);
  EXPECT_EQ(StuntManager::coinsCollected, 30) << "the side coin, 10 m away, within the magnet's reach";

  // In flight, 6 m above the ground beside the finish zone: the wide reach touches neither the
  // ground (which would crash the vehicle in the air) nor the finish.
  fly().startedFlying = true;
  const Vec3 finish = at("World/FinishZone").transform().position();
  flyAt(finish + Vec3(0.f, 6.f, -18.f), Vec3(0.f));
  seconds(0.5f);
  EXPECT_FALSE(car().isCrashed);
  EXPECT_FALSE(fly().isLevelCompleted);
}

TEST_F(PickupTest, TwoMagnetsASecondApartKeepTheWideReachFourSecondsAfterTheSecond) {
  load(1);
  int ends = 0;
  EventManager::OnMagnetEnd.add([&] { ++ends; });
  GameObject& first = at("World/Pickups/Magnet0");
  GameObject* second = engine::Resources::clone(first, first.transform().parent());
  ASSERT_NE(second, nullptr);
  second->transform().setPosition(first.transform().position() + Vec3(0.f, 60.f, 0.f));  // beyond the wide reach
  flyAt(first.transform().position() + Vec3(0.f, 0.f, -3.f), Vec3(0.f));
  frames(1);

  const Vec3 start = first.transform().position();
  first.getComponent<InteractionMagnet>()->Interact(fly());
  EXPECT_FLOAT_EQ(reach().radius(), C_PowerUps::kMagnetReach);
  first.getComponent<InteractionMagnet>()->Interact(fly());  // used up: no second pickup
  seconds(0.3f);
  // The magnet shrank away into the vehicle and stays (only coins are destroyed).
  EXPECT_FLOAT_EQ(first.transform().localScale().x, 0.f);
  EXPECT_GT(glm::length(first.transform().position() - start), 2.5f);
  EXPECT_LT(glm::length(first.transform().position() - vehicle().transform().position()), 0.5f);
  seconds(0.7f);
  second->getComponent<InteractionMagnet>()->Interact(fly());
  seconds(3.9f);
  EXPECT_FLOAT_EQ(reach().radius(), C_PowerUps::kMagnetReach) << "3.9 s after the second magnet";
  EXPECT_EQ(ends, 0);
  seconds(0.2f);
  EXPECT_FLOAT_EQ(reach().radius(), C_PowerUps::kNormalReach) << "4.1 s after the second magnet";
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(powerUps().magnetActive());
  EXPECT_NE(engine::SceneManager::get().findByPath("World/Pickups/Magnet0"), nullptr);
}

TEST_F(PickupTest, ABoostIsTakenOnlyByThePlayVehicleAndShrinksAway) {
  load(1);
  GameObject& boost = at("World/Pickups/Boost0");
  auto& pickup = *boost.getComponent<InteractionBoost>();
  const Vec3 size = boost.transform().localScale();

  // A flight handler on something that is no vehicle leaves the boost where it is.
  GameObject* stranger = GameObject::create("Stranger");
  pickup.Interact(*stranger->addComponent<FlyHandler>());
  seconds(0.3f);
  EXPECT_TRUE(pickup.isInteractable);
  EXPECT_EQ(boost.transform().localScale(), size);
  EXPECT_FALSE(pickup._particles.at(0)->activeSelf());

  pickup.Interact(fly());
  EXPECT_FALSE(pickup.isInteractable);
  EXPECT_TRUE(pickup._particles.at(0)->activeSelf());
  frames(1);
  EXPECT_NEAR(car()._boostTimePU, registry().boostDuration, 0.05f) << "the power-up boost runs for the pickup's time";
  seconds(0.3f);
  EXPECT_FLOAT_EQ(boost.transform().localScale().x, 0.f);
}

TEST_F(PickupTest, AHoopSpinsTheVehicleOnceAboutItsAxis) {
  load(2);  // the level's first hoop rolls
  int stunts = 0;
  engine::Transform* spun = nullptr;
  StuntDirection axis = StuntDirection::X;
  auto token = StuntManager::PerformStuntEvent.add([&](engine::Transform* t, StuntDirection d) {
    ++stunts;
    spun = t;
    axis = d;
  });
  auto& hoop = *at("World/Pickups/Hoop0").getComponent<InteractionHoop>();
  // Through the physics: the vehicle flies through the hoop's opening.
  flyAt(hoop.transform().position() + Vec3(0.f, 0.f, -6.f), Vec3(0.f, 0.f, 15.f));
  seconds(1.f);
  EXPECT_EQ(stunts, 1);
  hoop.Interact(fly());  // once only
  StuntManager::PerformStuntEvent.remove(token);
  EXPECT_EQ(stunts, 1);
  EXPECT_EQ(spun, &vehicle().transform());
  EXPECT_EQ(axis, StuntDirection::Z);
  EXPECT_TRUE(hoop._particle->activeSelf());
}

TEST_F(PickupTest, APlaneTakesTheVehicleVelocityTwiceAndLeavesItsPath) {
  load(2);  // Plane0 parked, Plane1 flying
  GameObject& flying = at("World/Ground/Plane1");
  auto& plane = *flying.getComponent<InteractionPlane>();
  ASSERT_TRUE(plane.flyingVehicle && plane.rb);
  const Vec3 start = flying.transform().position();
  seconds(1.f);
  EXPECT_GT(glm::length(flying.transform().position() - start), 10.f) << "it flies its path";

  const Vec3 hit(20.f, 0.f, 10.f);
  const float mass = plane.rb->mass();
  plane.Interact(hit, plane.rb->worldCenterOfMass() + Vec3(0.f, 0.f, 2.f));
  EXPECT_FALSE(plane.flyingVehicle->followPath);
  EXPECT_FALSE(plane.rb->isKinematic());
  frames(2);
  const Vec3 v = plane.rb->velocity();
  EXPECT_NEAR(v.x, 2.f * hit.x / mass, 0.05f);
  EXPECT_NEAR(v.z, 2.f * hit.z / mass, 0.05f);
  EXPECT_GT(glm::length(plane.rb->angularVelocity()), 0.01f) << "the contact's share turns it";

  // The parked one: the same two impulses, no path to leave.
  auto& parked = *at("World/Ground/Plane0").getComponent<InteractionPlane>();
  EXPECT_FALSE(parked.flyingVehicle);
  parked.Interact(hit, parked.rb->worldCenterOfMass());
  frames(2);
  EXPECT_NEAR(parked.rb->velocity().x, 2.f * hit.x / parked.rb->mass(), 0.05f);
}

TEST_F(PickupTest, PropsHitByTheVehicleAreThrownWithItsSpeed) {
  load(1);
  GameObject& group = at("World/Ground/crates0");
  GameObject& crate = at("World/Ground/crates0/Crate1");
  auto& prop = *crate.getComponent<InteractionProp>();
  EXPECT_EQ(crate.tag(), "Interactable");
  ASSERT_TRUE(prop.rb && prop.rb->isKinematic());
  const Vec3 rest = crate.transform().position();
  // The vehicle's body, through the physics and the vehicle controller's contact hand-over.
  flyAt(rest + Vec3(0.f, 0.6f, -5.f), Vec3(0.f, 0.f, 15.f));
  // The first crates met take the 15 m/s as an impulse on their 2 kg (the solver's stop against a
  // kinematic body would leave them nothing): read on the frame of the hit, before friction.
  float fastest = 0.f;
  for (int i = 0; i < 60 && fastest == 0.f; ++i) {
    frames(1);
    for (InteractionProp* p : group.getComponentsInChildren<InteractionProp>())
      if (!p->rb->isKinematic()) fastest = std::max(fastest, p->rb->velocity().z);
  }
  EXPECT_GT(fastest, 5.f);
  seconds(1.f);
  EXPECT_FALSE(prop.rb->isKinematic());
}

TEST_F(PickupTest, TheRewardBoxPaysOnEveryEntryOfThePlayerOnly) {
  load(1);
  PlayerPrefs::setInt("Cash", 100);
  GameObject& box = at("World/Ground/RewardBox0");
  const Vec3 inside = box.transform().position() + Vec3(0.f, 1.5f, 0.f);
  const Vec3 outside = inside + Vec3(0.f, 0.f, -12.f);
  for (int entry = 1; entry <= 2; ++entry) {
    flyAt(outside, Vec3(0.f));
    frames(3);
    flyAt(inside, Vec3(0.f));
    frames(3);
    EXPECT_EQ(PlayerPrefs::getInt("Cash", 0), 100 + 150 * entry) << "entry " << entry;
  }
  EXPECT_EQ(registry().cashHandler->cashText->text, "400");

  // Anything else passes through for nothing.
  flyAt(outside, Vec3(0.f));
  GameObject* crate = GameObject::create("Stray");
  crate->addComponent<engine::BoxCollider>();
  crate->addComponent<engine::Rigidbody>()->setUseGravity(false);
  crate->transform().setPosition(inside + Vec3(0.f, 0.f, -8.f));
  frames(2);
  crate->transform().setPosition(inside);
  frames(3);
  EXPECT_EQ(PlayerPrefs::getInt("Cash", 0), 400);
}

}  // namespace
}  // namespace game
