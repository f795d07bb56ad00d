// Loose pieces of a crash: breakable parts, tyres and loose parts, on small fixtures and on the game's
// vehicle templates parked on flat ground; obstacles, fragments and the ragdoll collector.
#include <cmath>
#include <string>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "engine/render/ParticleSystem.h"
#include "game/damage/Breakable.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Settings.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
using engine::test::LogWatch;
using engine::log::Level;

// The game's managers (with the authored spark) and a vehicle parked on flat ground.
std::string levelWith(const std::string& type) {
  // The type is spliced in between two raw strings, so it must be a plain vehicle name that needs
  // no JSON escaping. The ground box is 1 high with its centre at -0.5, so its top lies at y = 0,
  // and the vehicle spawns 0.1 above it.
  return R"({"objects": [
    {"name": "ReferenceManger", "components": [{"ReferenceManger": {
      "uiManager": "RunUi", "playerPrefManager": "Managers/PlayerPrefManager", "c_GameManager": "Managers/C_GameManager",
      "carSpawnPoint": "Spawn", "spark": "Managers/spark", "type": ")" +
         type + R"("}}]},
    {"template": "LevelManagers"},
    {"name": "Ground", "tag": "Ground", "components": [{"BoxCollider": {"size": [400, 1, 400], "center": [0, -0.5, 0]}}]},
    {"name": "Spawn", "transform": {"localPosition": [0, 0.1, 0]}},
    {"template": "RunUi"}
  ]})";
}

class DamageTest : public test::FreshStore {
 protected:
  // Made in SetUp and released in TearDown before the base class cleans up, because it holds a
  // pointer to the engine.
  std::unique_ptr<engine::PhysicsWorld> world;
  // The scene text the Level loader reads. Change it before loading scene 1 to get another
  // vehicle.
  std::string level = levelWith("CarRed");

  void SetUp() override {
    FreshStore::SetUp();
    world = std::make_unique<engine::PhysicsWorld>(&engine);
    content::registerContentData();
    // The settings asset must be there after the content is registered; without it, the vehicles
    // and obstacles cannot be set up.
    ASSERT_TRUE(C_Settings::Get());
    EventManager::clearAll();
    engine::Time::setTimeScale(1.f);
    engine::SceneManager& scenes = engine::SceneManager::get();
    // Scene 0 is empty and serves to clear away everything a test has made; scene 1 is the level.
    // The indices follow the order of these two calls.
    scenes.addScene("Empty", [](engine::Scene&) {});
    // Captures the fixture, not the text, so each load parses whatever level holds at that moment.
    scenes.addScene("Level", [this](engine::Scene&) { engine::SceneData::loadSceneText(level, "Level.json"); });
  }
  void TearDown() override {
    EventManager::clearAll();
    engine::Resources::clear();
    // Loading the empty scene and running a frame destroys the objects while the physics world
    // still exists, as their bodies and colliders belong to it. Only then may the world go.
    engine::SceneManager::get().loadScene(0);
    frames(1);
    world.reset();
    FreshStore::TearDown();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // Runs one frame more than the whole number in s, so the time is passed and not just met: 0.5 s
  // gives 31 frames.
  void seconds(float s) { frames(static_cast<int>(s * 60.f) + 1); }
  void untilTime(double t) {
    while (engine::Time::time() < t) frames(1);
  }
  // One frame of exactly one fixed step.
  void step() { engine.frame(engine::Time::fixedDeltaTime()); }

  C_CarController& loadVehicle(const std::string& type = "CarRed") {
    level = levelWith(type);
    engine::SceneManager::get().loadScene(1);
    // Two frames, so that the load has happened and the components have started before the vehicle
    // is fetched.
    frames(2);
    C_CarController& car = *C_GameManager::Instance()->playerVehicle;
    bodyOf(car).setIsKinematic(false);  // free of the slingshot, as the release leaves it
    return car;
  }
  static Rigidbody& bodyOf(C_CarController& car) { return *car.getComponent<Rigidbody>(); }
  template <typename T>
  static T& part(C_CarController& car, const char* path) {
    // The path is relative to the vehicle's root. It must exist and its object must carry a T, as
    // the result is dereferenced.
    engine::Transform* t = car.transform().find(path);
    EXPECT_TRUE(t) << path;
    return *t->gameObject().getComponent<T>();
  }
  static GameObject* rootNamed(const std::string& name) {
    // Searches scene roots only, so a piece still attached to the vehicle is not found. That makes
    // it a test of having come loose.
    for (auto& root : engine::SceneManager::get().activeScene().roots())
      if (root->name() == name) return root.get();
    return nullptr;
  }
  static int sparkCopies(const GameObject& go) {
    int n = 0;
    // Counts direct children only, which is where a detached piece gets its copy of the spark.
    for (auto& child : go.children()) n += child->getComponent<engine::ParticleSystem>() != nullptr;
    return n;
  }

  // A small vehicle: a body with a hull, and parts that show a box but carry no collider.
  GameObject* car = nullptr;
  // The first call also builds the car. A test that changes scene in between must set car to null,
  // or the next part would hang on a destroyed object.
  Breakable* addPart(const std::string& name) {
    if (!car) {
      car = GameObject::create("Car");
      car->addComponent<engine::BoxCollider>()->setSize(Vec3(2, 1, 4));
      car->addComponent<Rigidbody>()->setMass(1000);
      // High above everything else, so nothing touches the parts but the test's own hits.
      car->transform().setPosition(Vec3(0, 50, 0));
    }
    GameObject* go = GameObject::create(name, &car->transform());
    go->transform().setLocalPosition(Vec3(0, 1, 0));
    // The mesh has to be in place before Breakable is added, because the part builds its missing
    // collider from it at that moment.
    go->addComponent<engine::MeshRenderer>()->mesh = engine::Meshes::box(Vec3(0.5f));
    return go->addComponent<Breakable>();
  }
};

// What the flight handler does with one contact on a part's collider.
bool hit(Breakable& part, Rigidbody* vehicle) {
  // The part must know its vehicle and be allowed to detach before CanDetach is asked; without a
  // vehicle the answer is no.
  part.setCar(vehicle);
  part.setCanDetach(true);
  // The breaking hit is not counted itself. With three hits required, the first two raise the
  // count to 2 and the third finds the part ready to detach.
  if (part.CanDetach()) {
    part.Detach();
    return true;
  }
  // CanAdd refuses a hit that comes too soon after a counted one, so the several contacts of one
  // collision raise the count once.
  if (part.CanAdd()) part.setHitCount(part.hitCount() + 1);
  return false;
}

// Hands every contact on a part's own collider to the part, as the flight handler does in the air.
class CrashProbe : public engine::Behaviour {
  ENGINE_COMPONENT(CrashProbe)
 public:
  // Refs, so an entry whose part has been destroyed reads as null and is skipped.
  std::vector<engine::Ref<Breakable>> parts;
  void onCollisionEnter(const engine::Collision& collision) override {
    for (const engine::ContactPoint& contact : collision.contacts) {
      // Goes from the back, because a broken part is erased inside the loop and that shifts only
      // entries already visited. The index is tested before it is lowered, so the unsigned value
      // stops at zero.
      for (std::size_t i = parts.size(); i-- > 0;) {
        Breakable* p = parts[i].get();
        // A contact counts for a part only if it names that part's own collider; one on the
        // vehicle's hull is ignored.
        if (!p || !p->gameObject().activeInHierarchy() || contact.thisCollider != p->collider()) continue;
        // A part that breaks leaves the list, so later contacts cannot detach it a second time.
        if (hit(*p, getComponent<Rigidbody>())) parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
};

TEST_F(DamageTest, APartBreaksOnItsNthHitAndHitsWithinTheDelayCountOnce) {
  struct Case {
    // How often the part must be hit. In the third case the hits at 0.3 and 0.5 count, those at
    // 0.35 and 0.55 come too early, and the one at 0.7 breaks it, which is index 4.
    int hitsRequired;
    std::vector<double> hits;  // s of game time
    int breaksAt;              // index of the breaking hit, -1: none
  };
  const Case cases[] = {
      {1, {0.3}, 0},
      {3, {0.3, 0.5, 0.7}, 2},
      {3, {0.3, 0.35, 0.5, 0.55, 0.7}, 4},  // the second and fourth land within 0.15 s of a counted hit
      {2, {0.3, 0.3, 0.3}, -1},             // three contact points of one collision are one hit
  };
  for (const Case& c : cases) {
    engine::SceneManager::get().loadScene(0);
    frames(1);
    // The scene change destroyed the old car, so the pointer is dropped and addPart builds a new
    // one.
    car = nullptr;
    Breakable& p = *addPart("Part");
    p.hitsRequired = c.hitsRequired;
    double base = engine::Time::time();
    int brokeAt = -1;
    // Stops at the breaking hit, so a part is not struck again once it is off.
    for (std::size_t i = 0; i < c.hits.size() && brokeAt < 0; ++i) {
      untilTime(base + c.hits[i]);
      if (hit(p, car->getComponent<Rigidbody>())) brokeAt = static_cast<int>(i);
    }
    // The pointer difference is the index of the case in the array.
    EXPECT_EQ(brokeAt, c.breaksAt) << c.hitsRequired << " hits, case " << &c - cases;
    EXPECT_EQ(p.isBroken, c.breaksAt >= 0);
  }
}

TEST_F(DamageTest, APartWithoutColliderGetsASolidConvexOneAndNeedsItsCarToBreak) {
  Breakable& p = *addPart("Bare");
  auto* mc = p.getComponent<engine::MeshCollider>();
  ASSERT_TRUE(mc);
  EXPECT_EQ(p.collider(), mc);
  EXPECT_TRUE(mc->convex());
  EXPECT_FALSE(mc->isTrigger());
  EXPECT_GT(mc->triangleCount(), 0) << "built from the mesh the part shows";
  // Though one hit would be enough, the part may not break until it knows the body whose speed it
  // would take over.
  EXPECT_FALSE(p.CanDetach()) << "no car yet";
  p.setCar(car->getComponent<Rigidbody>());
  EXPECT_TRUE(p.CanDetach());
}

TEST_F(DamageTest, DetachTakesActiveUnbrokenSiblingsAlong) {
  auto* spark = GameObject::create("spark")->addComponent<engine::ParticleSystem>();
  // The original must stay silent. What plays is the copy made for each detached part, which is
  // why the last check looks for a playing system.
  spark->playOnAwake = false;
  Breakable* a = addPart("A");
  Breakable* broken = addPart("Broken");
  Breakable* hidden = addPart("Hidden");
  Breakable* along = addPart("Along");
  for (Breakable* p : {a, broken, hidden, along}) {
    p->spark = spark;
    p->setCar(car->getComponent<Rigidbody>());
  }
  hidden->gameObject().setActive(false);
  // Broken is detached ahead of time, so when A goes through its siblings it meets one that is
  // already loose and must leave it alone, without a second spark.
  broken->Detach();
  a->siblings = {broken, hidden, along};
  along->siblings = {a};  // a cycle stops at the part already broken
  a->Detach();

  EXPECT_TRUE(a->isBroken && along->isBroken);
  // An inactive sibling is not taken along: it stays unbroken and keeps its place under the car.
  EXPECT_FALSE(hidden->isBroken);
  EXPECT_EQ(hidden->transform().parent(), &car->transform());
  for (Breakable* p : {a, broken, along}) {
    // The pieces move to the scene root, so they no longer follow the car.
    EXPECT_EQ(p->transform().parent(), nullptr) << p->name();
    EXPECT_EQ(sparkCopies(p->gameObject()), 1) << p->name() << ": one spark, not one per visit";
    ASSERT_TRUE(p->getComponent<Rigidbody>());
    EXPECT_FALSE(p->getComponent<Rigidbody>()->isKinematic());
  }
  EXPECT_TRUE(a->gameObject().children().front()->getComponent<engine::ParticleSystem>()->isPlaying());
}

TEST_F(DamageTest, ReleasedPartsAndTyresCarryTheVehiclesSpeedAndNoneAtRest) {
  for (float speed : {0.f, 20.f}) {
    C_CarController& c = loadVehicle();
    EventManager::OnJump.raise();
    // The tyres get their colliders about 0.3 s after the jump, so half a second leaves them
    // ready.
    seconds(0.5f);
    Rigidbody& body = bodyOf(c);
    auto& bumper = part<Breakable>(c, "Breakables/FrontBumper");
    auto& tyre = part<BreakableTyres>(c, "WheelModels/RearLeft/Tyre");
    // At rest the speed is zero, and with the authored threshold the tyre might not come off, so
    // the limit is removed for this test.
    tyre.crashMagnitudeThreshold = 0.f;
    ASSERT_EQ(bumper.car(), &body) << "the part takes its vehicle's body when it starts";
    body.setVelocity(Vec3(0, 0, speed));
    bumper.Detach();
    tyre.Detach();
    GameObject* flying = rootNamed("Tyre");
    ASSERT_TRUE(flying);
    c.transform().setPosition(Vec3(50, 0, 0));  // out of the way: only the throw moves the pieces
    // The throw is a force and takes effect in the next physics step, so exactly one step is run
    // before the velocities are read.
    step();
    Vec3 v = bumper.getComponent<Rigidbody>()->velocity();
    Vec3 tv = flying->getComponent<Rigidbody>()->velocity();
    // The bumper (1 kg) gets the vehicle's velocity over one step, the tyre (5 kg) a fifth of it.
    EXPECT_NEAR(v.z, speed, 0.02f * speed + 0.01f) << speed;
    // At 20 m/s the tyre should get 4 m/s, within 0.41. At rest both pieces must stay within 0.01
    // of zero.
    EXPECT_NEAR(tv.z, 0.2f * speed, 0.02f * speed + 0.01f) << speed;
    EXPECT_FLOAT_EQ(bumper.getComponent<Rigidbody>()->mass(), 1.f);
    EXPECT_FLOAT_EQ(flying->getComponent<Rigidbody>()->mass(), 5.f);
  }
}

TEST_F(DamageTest, ARollingCrashAtSpeedThrowsTheBumperAndTyresClearOfTheVehicle) {
  C_CarController& c = loadVehicle();
  Rigidbody& body = bodyOf(c);
  auto* probe = c.gameObject().addComponent<CrashProbe>();
  // True includes inactive children. Tyres are Breakables as well, so this one list feeds both
  // kinds to the probe.
  for (Breakable* b : c.getComponentsInChildren<Breakable>(true)) probe->parts.emplace_back(b);
  EventManager::OnJump.raise();
  seconds(0.5f);
  // Rolled onto its left side, the nose a little down: the wheels find no ground below them and hang
  // at full travel, so the tyres themselves strike it, front then rear. (Steeper, the front tyre's
  // strike pivots the vehicle over its nose and the rear one comes down on the body instead.)
  c.transform().setPositionAndRotation(Vec3(0, 3, 0), engine::quatFromEuler(Vec3(5, 0, 80)));
  body.setVelocity(Vec3(0, -12, 18));
  body.setAngularVelocity(Vec3(0));
  auto& bumper = part<Breakable>(c, "Breakables/FrontBumper");
  // Fetched before the crash. A thrown tyre's original stays hidden on the vehicle and just its
  // copy flies, so these pointers remain usable afterwards.
  auto tyres = c.getComponentsInChildren<BreakableTyres>(true);
  seconds(1.f);
  EXPECT_TRUE(bumper.isBroken);
  EXPECT_EQ(bumper.transform().parent(), nullptr);
  EXPECT_GT(glm::length(bumper.transform().position() - c.transform().position()), 1.5f) << "clear of the vehicle";
  int thrown = 0;
  // Adds one for each broken tyre, as true counts as 1.
  for (BreakableTyres* t : tyres) thrown += t->isBroken;
  EXPECT_GE(thrown, 2) << "the tyres of the side it lands on";
  int flying = 0;
  for (auto& root : engine::SceneManager::get().activeScene().roots())
    if (root->name() == "Tyre" && root->activeInHierarchy()) ++flying;
  // One visible copy for each thrown tyre; a tyre thrown twice, or one that broke without making
  // its copy, would upset the match.
  EXPECT_EQ(flying, thrown);
}

TEST_F(DamageTest, ATyreTurnsSolidAfterTakeOffAndFliesOffOnlyAboveItsSpeed) {
  C_CarController& c = loadVehicle();
  Rigidbody& body = bodyOf(c);
  auto& tyre = part<BreakableTyres>(c, "WheelModels/FrontRight/Tyre");
  GameObject& wheel = c.transform().find("WheelModels/FrontRight")->gameObject();
  EXPECT_EQ(tyre.wheelRef.get(), &wheel);
  // Before take-off the tyre has no collider of its own: a contact cannot name it.
  seconds(1.f);
  EXPECT_EQ(tyre.collider(), nullptr);
  EXPECT_EQ(tyre.getComponent<engine::MeshCollider>(), nullptr);

  EventManager::OnJump.raise();
  // 16 frames, about 0.267 s after the jump, and still no collider. The 7 frames that follow reach
  // about 0.383 s, so the switch must fall between the two.
  seconds(0.25f);
  EXPECT_EQ(tyre.collider(), nullptr);
  seconds(0.1f);
  ASSERT_TRUE(tyre.collider());
  EXPECT_FALSE(tyre.collider()->isTrigger());
  EXPECT_TRUE(tyre.collider()->convex());
  EXPECT_EQ(tyre.collider()->attachedRigidbody(), &body) << "it rides on the vehicle";

  // Too slow: nothing happens, and a later, faster hit still throws it.
  tyre.crashMagnitudeThreshold = 10.f;
  // 9 m/s is under the limit of 10 set above. The refused attempt must leave no mark, since the
  // same tyre has to come off at 12 m/s.
  body.setVelocity(Vec3(0, 0, 9));
  tyre.setCar(&body);
  tyre.Detach();
  EXPECT_FALSE(tyre.isBroken);
  EXPECT_TRUE(tyre.gameObject().activeInHierarchy());
  EXPECT_TRUE(wheel.activeSelf());

  // Looked up before the tyre goes, so the test can see this same wheel collider switched off by
  // the detaching.
  auto* running = c.transform().find("WheelColliders/FrontRight")->gameObject().getComponent<engine::WheelCollider>();
  ASSERT_TRUE(running && running->enabled());
  body.setVelocity(Vec3(0, 0, 12));
  tyre.Detach();
  EXPECT_TRUE(tyre.isBroken);
  EXPECT_FALSE(running->enabled()) << "the wheel that wore the tyre carries the vehicle no more";
  EXPECT_FALSE(wheel.activeSelf());
  // The original is hidden, not destroyed; what flies away is the copy.
  EXPECT_FALSE(tyre.gameObject().activeSelf());
  // Gives the copy one frame to settle in the scene before it is searched for.
  frames(1);
  GameObject* copy = rootNamed("Tyre");
  ASSERT_TRUE(copy) << "the copy flies at the scene root";
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_TRUE(copy->getComponent<engine::MeshRenderer>()->hasGeometry());
  EXPECT_EQ(copy->getComponent<BreakableTyres>(), nullptr) << "the copy is only a flying piece";
  ASSERT_TRUE(copy->getComponent<Rigidbody>());
  EXPECT_TRUE(copy->getComponent<Rigidbody>()->ignoresCollisionsWith(body)) << "it starts inside the vehicle's hull";
  auto* mc = copy->getComponent<engine::MeshCollider>();
  ASSERT_TRUE(mc);
  EXPECT_GT(mc->triangleCount(), 0);
  EXPECT_FALSE(mc->isTrigger());
  EXPECT_EQ(sparkCopies(*copy), 1) << "the spark plays on the visible copy";
  // The world scale is compared because the tyre hangs under the vehicle's hierarchy and the copy
  // does not. Copying just the local scale could change its size.
  Vec3 scale = copy->transform().lossyScale();
  Vec3 was = tyre.transform().lossyScale();
  EXPECT_NEAR(glm::length(scale - was), 0.f, 1e-3f);
}

TEST_F(DamageTest, ALoosePartDropsOffATenthOfASecondAfterItIsEnabled) {
  struct Case {
    const char* vehicle;
    const char* path;
    float speed;
  };
  for (Case k : {Case{"CarRed", "DeAttachAbles/FrontPlate", 0.f}, Case{"CarRed", "DeAttachAbles/RearPlate", 10.f},
                 Case{"TruckGreen", "DeAttachAbles/SpareTyre", 10.f}}) {
    C_CarController& c = loadVehicle(k.vehicle);
    auto& loose = part<DeAttachAbles>(c, k.path);
    EXPECT_FALSE(loose.enabled()) << "authored disabled";
    // Speed 10 should end as 2 m/s: a force of 100 over 0.02 s on 1 kg. Speed 0 must simply drop
    // the part.
    loose.velocity = Vec3(0, 0, k.speed);
    const double enabledAt = engine::Time::time();
    loose.setEnabled(true);
    // Four frames, about 0.067 s, are inside the delay, so the part must still hang on the vehicle
    // and have no body.
    seconds(0.05f);
    EXPECT_TRUE(loose.transform().isChildOf(c.transform())) << k.path;
    EXPECT_EQ(loose.getComponent<Rigidbody>(), nullptr);
    while (loose.transform().parent()) frames(1);
    // The release falls on a frame, so it may come up to 1/60 s late; the tolerance of 0.02 s
    // covers that.
    EXPECT_NEAR(engine::Time::time() - enabledAt, DeAttachAbles::kReleaseDelay, 0.02);
    auto* rb = loose.getComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_TRUE(rb->useGravity());
    auto* mc = loose.getComponent<engine::MeshCollider>();
    ASSERT_TRUE(mc) << k.path;
    EXPECT_TRUE(mc->convex());
    EXPECT_GT(mc->triangleCount(), 0) << k.path << ": built from what it shows";
    c.transform().setPosition(Vec3(50, 0, 0));  // out of the way: a rear part would run into it
    step();
    // 10 × velocity as a force over one 0.02 s step on a 1 kg part.
    EXPECT_NEAR(rb->velocity().z, 0.2f * k.speed, 0.01f) << k.path;
  }
}

TEST_F(DamageTest, EveryVehicleCarriesItsBreakablesTyresAndLooseParts) {
  for (const char* type : {"BusWhite", "CarBlue", "CarGreen", "CarRed", "MonsterTruck", "ShipGreen", "TruckBlue",
                           "TruckGreen", "TruckWhite", "TruckYellow"}) {
    // Watching starts before the load, so errors raised while the vehicle's data is read count as
    // well.
    LogWatch log;
    C_CarController& c = loadVehicle(type);
    EXPECT_EQ(log.count(Level::Error), 0) << type;
    auto breakables = c.getComponentsInChildren<Breakable>(true);
    int tyres = 0, parts = 0;
    for (Breakable* b : breakables) {
      // Tyres come back among the Breakables, so the cast sorts them out: a tyre needs its wheel,
      // another part its convex collider.
      if (auto* t = dynamic_cast<BreakableTyres*>(b)) {
        if (!t->enabled()) continue;  // a spare tyre is a loose part
        ++tyres;
        EXPECT_TRUE(t->wheelRef) << type;
      } else {
        ++parts;
        EXPECT_TRUE(b->collider() && b->collider()->convex()) << type;
      }
      EXPECT_TRUE(b->spark) << type << ": the registry's spark";
    }
    // Four for each type, the ship and the bus included. Spare tyres have been left out by the
    // enabled check above.
    EXPECT_EQ(tyres, 4) << type;
    EXPECT_GE(parts, 2) << type;
    auto loose = c.getComponentsInChildren<DeAttachAbles>(true);
    EXPECT_GE(loose.size(), 2u) << type;
    for (DeAttachAbles* d : loose) EXPECT_FALSE(d->enabled()) << type;
  }
}

TEST_F(DamageTest, FragmentsSleepUntilAFirmContactFromSomethingElse) {
  auto fragment = [](const char* name, Vec3 at, int layer) {
    GameObject* go = GameObject::create(name);
    go->setLayer(layer);
    go->transform().setPosition(at);
    go->addComponent<engine::BoxCollider>()->setSize(Vec3(1));
    // Kinematic is the sleeping state of a fragment: physics does not move it until a contact
    // turns this off.
    go->addComponent<Rigidbody>()->setIsKinematic(true);
    return go->addComponent<C_Fragments>();
  };
  const int fragmentLayer = engine::Layers::nameToLayer("Fragment");
  // The layer has to be set up by name; with -1 the layer checks below would mean nothing.
  ASSERT_GE(fragmentLayer, 0);
  C_Fragments* top = fragment("Top", Vec3(0, 10, 0), fragmentLayer);
  C_Fragments* below = fragment("Below", Vec3(0, 8, 0), fragmentLayer);
  step();
  EXPECT_EQ(top->rigid.get(), top->getComponent<Rigidbody>());
  EXPECT_TRUE(top->rigid->isSleeping());

  // Contacts handed in directly: too soft, from a fragment by layer or by component, or firm.
  GameObject* plain = GameObject::create("Plain");
  GameObject* looseOne = GameObject::create("LooseOne");
  looseOne->addComponent<C_Fragments>();
  GameObject* onLayer = GameObject::create("OnLayer");
  onLayer->setLayer(fragmentLayer);
  // The speeds 0.04 and 0.06 close in on the limit from both sides. The two 5 m/s cases show that
  // a fragment does not free another one, however hard it strikes.
  struct Case {
    GameObject* other;
    float speed;
    bool frees;
  };
  for (Case k : {Case{plain, 0.04f, false}, Case{onLayer, 5.f, false}, Case{looseOne, 5.f, false}, Case{plain, 0.06f, true}}) {
    C_Fragments* f = fragment("Probe", Vec3(20, 10, 0), engine::Layers::Default);
    // Only the other object and the speed are filled in, since no physics step runs here and the
    // handler is called by hand.
    engine::Collision hitBy;
    hitBy.gameObject = k.other;
    hitBy.relativeVelocity = Vec3(0, -k.speed, 0);
    f->onCollisionEnter(hitBy);
    EXPECT_EQ(!f->rigid->isKinematic(), k.frees) << k.other->name() << " at " << k.speed;
  }

  // Through the physics: a falling box frees the top fragment, which falls onto the one below and
  // leaves it in place.
  GameObject* ball = GameObject::create("Ball");
  // The ball's underside starts at 11.75 and the upper fragment's top is at 10.5, so it falls 1.25
  // units before it strikes.
  ball->transform().setPosition(Vec3(0, 12, 0));
  ball->addComponent<engine::BoxCollider>()->setSize(Vec3(0.5f));
  ball->addComponent<Rigidbody>();
  seconds(2.f);
  EXPECT_FALSE(top->rigid->isKinematic());
  // Freed, the fragment drops by the gap of 1 onto the one below and comes to rest near 9. The
  // limit of 9.5 separates that from its start at 10.
  EXPECT_LT(top->transform().position().y, 9.5f);
  EXPECT_TRUE(below->rigid->isKinematic());
  EXPECT_NEAR(below->transform().position().y, 8.f, 1e-4f);
}

TEST_F(DamageTest, ObstaclesGoOnTheSettingsLayerOrReportWhyNot) {
  const int obstacle = engine::Layers::nameToLayer("Obstacle");
  ASSERT_GE(obstacle, 0);
  struct Case {
    const char* layerName;
    int expected;  // layer of every object afterwards
    const char* error;
  };
  // A layer that is neither Default nor the obstacle's, so an untouched object can be told from
  // one that was reset to Default.
  const int start = 3;
  for (Case k : {Case{"Obstacle", obstacle, nullptr},
                 Case{"", start,
                      "Obstacle Layer is missing in Settings. Go to Wreckline --> Edit Settings, and set the layer of "
                      "Obstacle."},
                 Case{"NoSuchLayer", engine::Layers::Default,
                      "From now on, ''Setting Tags and Layers'' disabled! You can enable this when you created this "
                      "layer."}}) {
    // The settings object is shared by all obstacles, so the right name is put back before the
    // sleeping part of the test.
    C_Settings::Get()->obstacleLayer = k.layerName;
    LogWatch log;
    GameObject* root = GameObject::create("Rock");
    GameObject* child = GameObject::create("Chip", &root->transform());
    // The inactive child must get the layer too, or it would come on later with the wrong one.
    child->setActive(false);
    for (GameObject* go : {root, child}) go->setLayer(start);
    root->addComponent<C_Obstable>();
    frames(1);
    for (GameObject* go : {root, child}) EXPECT_EQ(go->layer(), k.expected) << k.layerName << " " << go->name();
    if (k.error) {
      // Exactly one report per obstacle, not one for each object under it.
      EXPECT_EQ(log.count(Level::Error, k.error), 1) << k.layerName;
    } else {
      EXPECT_EQ(log.count(Level::Error), 0);
    }
    if (std::string(k.layerName) == "NoSuchLayer") {
      EXPECT_EQ(log.count(Level::Error, "\"NoSuchLayer\""), 1) << "the error names the layer";
    }
  }

  // A sleeping obstacle puts the first body below it to sleep; an awake one leaves it.
  C_Settings::Get()->obstacleLayer = "Obstacle";
  for (bool sleeping : {true, false}) {
    GameObject* root = GameObject::create("Crate");
    root->transform().setPosition(Vec3(0, 30, 0));
    // The body sits on a child, so the obstacle has to search below itself to find it.
    GameObject* box = GameObject::create("Box", &root->transform());
    box->addComponent<engine::BoxCollider>();
    auto* rb = box->addComponent<Rigidbody>();
    // The function sets the flag while the component is being added, before it starts and acts on
    // it.
    root->addComponent<C_Obstable>([&](C_Obstable& o) { o.isSleeping = sleeping; });
    frames(2);
    EXPECT_EQ(rb->isSleeping(), sleeping);
  }
}

TEST_F(DamageTest, TheCollectorRigsEveryDescendantAndHidesThemWhenItStarts) {
  GameObject* rider = GameObject::create("Rider");
  auto* pelvis = rider->addComponent<Rigidbody>();
  GameObject* arm = GameObject::create("Arm", &rider->transform());
  GameObject* hand = GameObject::create("Hand", &arm->transform());
  GameObject* leg = GameObject::create("Leg", &rider->transform());
  // This limb already has a body, which the collector must take over and not double.
  auto* legBody = leg->addComponent<Rigidbody>();
  auto* collector = rider->addComponent<ChildComponentsCollector>();
  LogWatch log;
  // Called twice on purpose: the second pass finds the components the first one added, and the
  // lists must not grow.
  collector->CollectComponents();
  collector->CollectComponents();  // again: takes what it added, lists each once

  // Three of each for arm, hand and leg. The rider's own body is not listed; it serves as the
  // anchor for the topmost limbs.
  ASSERT_EQ(collector->rigidbodies.size(), 3u);
  ASSERT_EQ(collector->characterJoints.size(), 3u);
  ASSERT_EQ(collector->capsuleColliders.size(), 3u);
  // Depth first: the hand comes right after its arm and before the leg. The three lists share this
  // order, so one index names the same limb in each.
  const GameObject* order[] = {arm, hand, leg};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(&collector->rigidbodies[i]->gameObject(), order[i]);
    EXPECT_EQ(&collector->characterJoints[i]->gameObject(), order[i]);
    EXPECT_EQ(&collector->capsuleColliders[i]->gameObject(), order[i]);
    EXPECT_EQ(order[i]->getComponents<Rigidbody>().size(), 1u);
    EXPECT_EQ(order[i]->getComponents<engine::ConfigurableJoint>().size(), 1u);
  }
  EXPECT_EQ(collector->rigidbodies[2].get(), legBody);
  EXPECT_EQ(collector->characterJoints[0]->connectedBody(), pelvis);
  // A limb is joined to the body of its parent, so the hand hangs on the arm and the arm on the
  // pelvis.
  EXPECT_EQ(collector->characterJoints[1]->connectedBody(), collector->rigidbodies[0].get());
  // The joint holds the limb's position fixed and lets it turn within limits, so the figure can
  // bend but not come apart.
  EXPECT_EQ(collector->characterJoints[1]->xMotion(), engine::ConfigurableJointMotion::Locked);
  EXPECT_EQ(collector->characterJoints[1]->angularXMotion(), engine::ConfigurableJointMotion::Limited);
  EXPECT_EQ(log.count(Level::Debug, "Components collected and assigned to arrays."), 2);

  // Hiding happens at start, not while collecting. The rider itself stays active; only its
  // descendants go off.
  frames(1);
  for (const GameObject* go : order) EXPECT_FALSE(go->activeSelf()) << go->name();
  EXPECT_TRUE(rider->activeSelf());
}

}  // namespace
}  // namespace game
