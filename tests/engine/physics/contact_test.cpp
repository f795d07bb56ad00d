#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// Records every contact callback it receives.
struct Recorder : Behaviour {
  ENGINE_COMPONENT(Recorder)
 public:
  int triggerEnters = 0, triggerExits = 0, collisionEnters = 0, collisionExits = 0;
  std::vector<Collision> collisions;
  std::vector<Collider*> triggerOthers;
  std::function<void(Collider&)> onTrigger;
  std::function<void(const Collision&)> onCollision;
  void onTriggerEnter(Collider& other) override {
    ++triggerEnters;
    triggerOthers.push_back(&other);
    if (onTrigger) onTrigger(other);
  }
  void onTriggerExit(Collider&) override { ++triggerExits; }
  void onCollisionEnter(const Collision& c) override {
    ++collisionEnters;
    collisions.push_back(c);
    if (onCollision) onCollision(c);
  }
  void onCollisionExit(const Collision&) override { ++collisionExits; }
};

struct ContactTest : PhysicsFixture {};

TEST_F(ContactTest, TriggerEnterReachesADisabledBehaviourExactlyOnce) {
  GameObject* zone = GameObject::create("Zone");
  zone->transform().setPosition(Vec3(0, 5, 0));
  auto* box = zone->addComponent<BoxCollider>();
  box->setSize(Vec3(4, 1, 4));
  box->setIsTrigger(true);
  auto* rec = zone->addComponent<Recorder>();
  rec->setEnabled(false);
  GameObject* b = ball(Vec3(0, 8, 0), 0.25f);
  auto* ballRec = b->addComponent<Recorder>();
  steps(100);  // falls through the zone and out below it
  EXPECT_LT(b->transform().position().y, 3.f);
  EXPECT_EQ(rec->triggerEnters, 1);
  EXPECT_EQ(rec->triggerExits, 1);
  ASSERT_EQ(rec->triggerOthers.size(), 1u);
  EXPECT_EQ(rec->triggerOthers[0], b->getComponent<SphereCollider>());
  EXPECT_EQ(ballRec->triggerEnters, 1);  // the other side hears of it too
  EXPECT_EQ(rec->collisionEnters + ballRec->collisionEnters, 0);  // a trigger never collides
}

TEST_F(ContactTest, TriggerRidingOnABodyCollectsStaticTriggersAndFollowsRadiusChanges) {
  // A flying body with a trigger "collector" on a child, passing coins that are static triggers.
  GameObject* flyer = box(Vec3(0, 10, 0), Vec3(1), 10.f);
  auto* rb = flyer->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  auto* flyerRec = flyer->addComponent<Recorder>();
  GameObject* reach = GameObject::create("Collector", &flyer->transform());
  auto* collector = reach->addComponent<SphereCollider>();
  collector->setRadius(2.f);
  collector->setIsTrigger(true);
  auto coin = [&](Vec3 at) {
    GameObject* c = GameObject::create("Coin");
    c->transform().setPosition(at);
    auto* s = c->addComponent<SphereCollider>();
    s->setRadius(0.5f);
    s->setIsTrigger(true);
    return c->addComponent<Recorder>();
  };
  Recorder* nearCoin = coin(Vec3(0, 11.5f, 10));  // within the 2 m reach of the path
  Recorder* farCoin = coin(Vec3(0, 20, 30));      // 10 m off the path
  rb->setVelocity(Vec3(0, 0, 10));
  steps(150);  // 30 m
  EXPECT_EQ(nearCoin->triggerEnters, 1);
  ASSERT_EQ(nearCoin->triggerOthers.size(), 1u);
  EXPECT_EQ(nearCoin->triggerOthers[0], collector);
  EXPECT_EQ(farCoin->triggerEnters, 0);
  EXPECT_EQ(flyerRec->triggerEnters, 1);  // the body's object hears of its collector's contact
  // A wider reach (a magnet) now picks up the far one.
  collector->setRadius(30.f);
  steps(1);
  EXPECT_EQ(farCoin->triggerEnters, 1);
  EXPECT_EQ(nearCoin->triggerEnters, 2);  // back in reach: a new enter after its exit
}

TEST_F(ContactTest, CollisionEnterCarriesContactPointAndRelativeSpeed) {
  GameObject* g = ground(0.f);
  auto* groundRec = g->addComponent<Recorder>();
  const float h = 5.f, r = 0.5f;
  GameObject* b = ball(Vec3(1, h + r, 2), r, 3.f);
  auto* rec = b->addComponent<Recorder>();
  steps(80);
  ASSERT_EQ(rec->collisionEnters, 1);
  const Collision& c = rec->collisions[0];
  ASSERT_GE(c.contactCount(), 1);
  EXPECT_NEAR(c.contacts[0].point.x, 1.f, 0.05f);
  EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);
  EXPECT_NEAR(c.contacts[0].point.z, 2.f, 0.05f);
  EXPECT_NEAR(c.contacts[0].normal.y, 1.f, 1e-3f);  // from the ground towards the ball
  EXPECT_EQ(c.contacts[0].thisCollider, b->getComponent<SphereCollider>());
  EXPECT_EQ(c.contacts[0].otherCollider, g->getComponent<BoxCollider>());
  EXPECT_EQ(c.collider, g->getComponent<BoxCollider>());
  EXPECT_EQ(c.gameObject, g);
  EXPECT_EQ(c.rigidbody, nullptr);
  float impactSpeed = std::sqrt(2.f * 9.81f * h);
  EXPECT_NEAR(glm::length(c.relativeVelocity), impactSpeed, 9.81f * 0.02f * 2.f);
  EXPECT_LT(c.relativeVelocity.y, 0.f);  // the ball was moving down onto the ground
  EXPECT_GT(c.impulse.y, 0.f);
  // The ground side sees the mirror image.
  ASSERT_EQ(groundRec->collisionEnters, 1);
  EXPECT_NEAR(groundRec->collisions[0].contacts[0].normal.y, -1.f, 1e-3f);
  EXPECT_EQ(groundRec->collisions[0].rigidbody, b->getComponent<Rigidbody>());
  EXPECT_NEAR(groundRec->collisions[0].relativeVelocity.y, -c.relativeVelocity.y, 1e-5f);
  EXPECT_EQ(rec->collisionExits, 0);  // resting on the ground: still touching
}

TEST_F(ContactTest, ChildColliderReportsToItsObjectAndToTheBodysObjectOnce) {
  ground(0.f);
  GameObject* car = GameObject::create("Car");
  car->transform().setPosition(Vec3(0, 3, 0));
  auto* rootRec = car->addComponent<Recorder>();
  GameObject* bumper = GameObject::create("Bumper", &car->transform());
  bumper->transform().setLocalPosition(Vec3(0, -0.5f, 0));
  auto* bumperBox = bumper->addComponent<BoxCollider>();
  bumperBox->setSize(Vec3(2, 0.2f, 1));
  auto* bumperRec = bumper->addComponent<Recorder>();
  GameObject* roof = GameObject::create("Roof", &car->transform());
  roof->transform().setLocalPosition(Vec3(0, 1.5f, 0));
  roof->addComponent<BoxCollider>()->setSize(Vec3(1, 0.2f, 1));
  car->addComponent<Rigidbody>()->setMass(100);
  steps(60);
  EXPECT_EQ(bumperRec->collisionEnters, 1);
  EXPECT_EQ(rootRec->collisionEnters, 1);
  ASSERT_FALSE(rootRec->collisions.empty());
  EXPECT_EQ(rootRec->collisions[0].contacts[0].thisCollider, bumperBox);

  // A collider on the body's own object is told once, not twice.
  GameObject* solo = ball(Vec3(10, 2, 0));
  auto* soloRec = solo->addComponent<Recorder>();
  steps(60);
  EXPECT_EQ(soloRec->collisionEnters, 1);
}

TEST_F(ContactTest, CallbacksThatDisableOrDestroyCollidersDoNotBreakTheDispatch) {
  ground(0.f);
  std::vector<GameObject*> balls;
  for (int i = 0; i < 6; ++i) balls.push_back(ball(Vec3(float(i) * 2, 1.5f, 0), 0.5f));
  auto* first = balls[0]->addComponent<Recorder>();
  first->onCollision = [&](const Collision&) {
    // All land in the same step: take the others away mid-dispatch.
    balls[1]->getComponent<SphereCollider>()->setEnabled(false);
    balls[2]->setActive(false);
    GameObject::destroy(balls[3]);
    balls[4]->getComponent<Rigidbody>()->setEnabled(false);
  };
  std::vector<Recorder*> recs;
  for (int i = 1; i < 6; ++i) recs.push_back(balls[i]->addComponent<Recorder>());
  steps(60);
  EXPECT_EQ(first->collisionEnters, 1);
  EXPECT_EQ(recs[4]->collisionEnters, 1);  // an untouched ball still gets its event
  EXPECT_LT(balls[1]->transform().position().y, -1.f);  // no collider: it fell through
  EXPECT_NEAR(balls[4]->transform().position().y, 0.5f, 0.1f);  // now static where it stood
}

TEST_F(ContactTest, LayerMatrixKeepsIgnoredLayersApart) {
  const int debris = 8, floorLayer = 9;
  GameObject* g = ground(0.f);
  g->setLayer(floorLayer);
  GameObject* a = ball(Vec3(0, 2, 0));
  a->setLayer(debris);
  GameObject* b = ball(Vec3(3, 2, 0));
  Physics::ignoreLayerCollision(debris, floorLayer, true);
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(floorLayer, debris));
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(0, floorLayer));
  steps(60);
  EXPECT_LT(a->transform().position().y, -5.f);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);
  Physics::ignoreLayerCollision(debris, floorLayer, false);
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(debris, floorLayer));
}

TEST_F(ContactTest, TwoBodiesToldToIgnoreEachOtherPassThroughAndStillMeetTheRest) {
  // A piece inside a hull, as a part breaking off a vehicle is: told apart, neither is kicked off.
  GameObject* hull = box(Vec3(0, 5, 0), Vec3(2, 1, 4), 500.f);
  GameObject* piece = box(Vec3(0.8f, 5, 1.5f), Vec3(0.6f), 5.f);
  GameObject* wall = box(Vec3(0, 5, 6), Vec3(4, 4, 1), 1.f);
  wall->getComponent<Rigidbody>()->setIsKinematic(true);
  auto* rec = piece->addComponent<Recorder>();
  Rigidbody& h = *hull->getComponent<Rigidbody>();
  Rigidbody& p = *piece->getComponent<Rigidbody>();
  h.setUseGravity(false);
  p.setUseGravity(false);
  p.ignoreCollisionsWith(h);
  EXPECT_TRUE(h.ignoresCollisionsWith(p)) << "both ways";
  p.setVelocity(Vec3(0, 0, 2));
  steps(10);
  EXPECT_NEAR(glm::length(h.velocity()), 0.f, 1e-4f);
  EXPECT_NEAR(p.velocity().x, 0.f, 1e-4f);
  EXPECT_EQ(rec->collisionEnters, 0);
  steps(100);
  EXPECT_GE(rec->collisionEnters, 1) << "the wall still stops it";
  EXPECT_LT(piece->transform().position().z, 5.5f);

  // A body that goes leaves no dangling entry behind.
  GameObject::destroy(hull);
  steps(1);
  GameObject* other = box(Vec3(20, 5, 0));
  EXPECT_FALSE(p.ignoresCollisionsWith(*other->getComponent<Rigidbody>()));
}

TEST_F(ContactTest, MaterialsDecideBounceAndSlide) {
  ground(0.f);
  GameObject* bouncy = ball(Vec3(0, 3, 0));
  bouncy->getComponent<SphereCollider>()->setBounciness(1.f);  // averaged with the ground's 0
  GameObject* dead = ball(Vec3(3, 3, 0));
  float peak = 0;
  bool landed = false;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    float y = bouncy->transform().position().y;
    if (y < 0.6f) landed = true;
    if (landed) peak = std::max(peak, y);
  }
  EXPECT_GT(peak, 0.9f);  // rebounded about a quarter of the 2.5 m drop (restitution 0.5)
  EXPECT_LT(peak, 1.4f);
  EXPECT_NEAR(dead->transform().position().y, 0.5f, 0.05f);

  // Sliding boxes slow down at μ g, μ being the average of both surfaces.
  GameObject* iceBox = box(Vec3(10, 0.5f, 0));
  iceBox->getComponent<BoxCollider>()->setFriction(0.f);  // with the ground's 0.6: μ = 0.3
  GameObject* roughBox = box(Vec3(15, 0.5f, 0));          // μ = 0.6
  steps(5);
  iceBox->getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, 4));
  roughBox->getComponent<Rigidbody>()->setVelocity(Vec3(0, 0, 4));
  steps(25);
  EXPECT_NEAR(iceBox->getComponent<Rigidbody>()->velocity().z, 4.f - 0.3f * 9.81f * 0.5f, 0.15f);
  EXPECT_NEAR(roughBox->getComponent<Rigidbody>()->velocity().z, 4.f - 0.6f * 9.81f * 0.5f, 0.15f);
}

}  // namespace

namespace physics_test {

// A box sliding fast over a triangle mesh (a floor of 1 m strips bending up into a 6° slope, like a
// ramp's deck) crosses the triangles' inner edges as one smooth surface: it neither catches on an
// edge nor bounces, and keeps its speed but for the climb.
TEST_F(ContactTest, ABoxSlidesAcrossTheInnerEdgesOfATriangleMesh) {
  const float slope = std::tan(6.f * 3.14159265f / 180.f);
  auto surface = [slope](float z) {  // flat, easing over 10 m into the slope
    return z <= 0.f ? 0.f : z <= 10.f ? slope * z * z / 20.f : slope * (z - 5.f);
  };
  std::vector<Vec3> points;
  std::vector<std::uint32_t> indices;
  for (int i = 0; i <= 60; ++i) {
    float z = -20.f + static_cast<float>(i);
    float y = surface(z);
    points.push_back({-3.f, y, z});
    points.push_back({3.f, y, z});
    if (i == 0) continue;
    std::uint32_t a = static_cast<std::uint32_t>(2 * i - 2);
    indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  GameObject* deck = GameObject::create("Deck");
  auto* mesh = deck->addComponent<MeshCollider>();
  mesh->setMesh(points, indices);
  mesh->setFriction(0.f);
  GameObject* sled = box(Vec3(0, 0.25f, -18.f), Vec3(1.6f, 0.5f, 3.f), 500.f);
  sled->getComponent<BoxCollider>()->setFriction(0.f);
  auto* body = sled->getComponent<Rigidbody>();
  body->setConstraints(RigidbodyConstraints::FreezeRotationY | RigidbodyConstraints::FreezeRotationZ);
  steps(5);
  body->setVelocity(Vec3(0, 0, 20.f));
  float slowest = 20.f, farthest = 0.f;
  while (sled->transform().position().z < 30.f && slowest > 1.f) {
    steps(1);
    const Vec3 p = sled->transform().position();
    slowest = std::min(slowest, body->velocity().z);
    farthest = std::max(farthest, p.y - 0.25f - surface(p.z));
  }
  EXPECT_GT(slowest, 17.f) << "caught on an inner edge";
  EXPECT_LT(farthest, 0.3f) << "thrown off the surface by an inner edge";
}

}  // namespace physics_test
