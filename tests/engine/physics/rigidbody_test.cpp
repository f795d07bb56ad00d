#include <cstring>

#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

struct RigidbodyTest : PhysicsFixture {};

TEST_F(RigidbodyTest, FreeFallMatchesHalfGTSquared) {
  GameObject* b = ball(Vec3(0, 100, 0));
  const int n = 150;  // 3 s
  steps(n);
  float t = n * 0.02f;
  float expected = 0.5f * 9.81f * t * t;
  float fallen = 100.f - b->transform().position().y;
  EXPECT_NEAR(fallen, expected, 0.01f * expected);
  EXPECT_NEAR(b->getComponent<Rigidbody>()->velocity().y, -9.81f * t, 1e-3f);
}

// One step with gravity off: the velocity change each force mode produces.
struct ModeCase {
  ForceMode mode;
  float mass;
  float push;     // force, acceleration, impulse or velocity change along +x
  float expectDv;  // m/s after one 0.02 s step
};

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDefined) {
  const ModeCase cases[] = {
      {ForceMode::Impulse, 2.f, 3.f, 1.5f},          // J / m
      {ForceMode::Impulse, 8.f, 3.f, 0.375f},
      {ForceMode::VelocityChange, 2.f, 3.f, 3.f},    // ignores mass
      {ForceMode::VelocityChange, 8.f, 3.f, 3.f},
      {ForceMode::Force, 2.f, 100.f, 1.f},           // F dt / m
      {ForceMode::Acceleration, 8.f, 50.f, 1.f},     // a dt, ignores mass
  };
  for (const ModeCase& c : cases) {
    GameObject* b = box(Vec3(0, 10, 0), Vec3(1), c.mass);
    auto* rb = b->getComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setAngularDrag(0);
    steps(1);
    rb->addForce(Vec3(c.push, 0, 0), c.mode);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectDv, 1e-5f) << "mode " << int(c.mode) << " mass " << c.mass;
    EXPECT_NEAR(rb->velocity().y, 0.f, 1e-6f);
    GameObject::destroy(b);
    steps(1);
  }
}

TEST_F(RigidbodyTest, ConstraintMaskMinus31FreesPitchAndFreezesYawAndRollOnly) {
  // -31 is the complement of 30 (freeze position X, Y, Z and rotation X): pitch free, yaw and roll frozen.
  const int mask = -31;
  EXPECT_EQ(mask & RigidbodyConstraints::FreezePosition, 0);
  EXPECT_EQ(mask & RigidbodyConstraints::FreezeRotationX, 0);
  EXPECT_NE(mask & RigidbodyConstraints::FreezeRotationY, 0);
  EXPECT_NE(mask & RigidbodyConstraints::FreezeRotationZ, 0);

  GameObject* b = box(Vec3(0, 10, 0), Vec3(1, 0.5f, 2), 10.f);
  auto* rb = b->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setConstraints(mask);
  steps(1);
  rb->addTorque(Vec3(5, 5, 5), ForceMode::VelocityChange);
  rb->addForce(Vec3(1, 2, 3), ForceMode::VelocityChange);
  rb->addForceAtPosition(Vec3(30, 0, 0), b->transform().position() + Vec3(0, 0, 1), ForceMode::Impulse);
  steps(25);
  Vec3 w = rb->angularVelocity();
  EXPECT_GT(std::fabs(w.x), 1.f);  // pitch turns
  EXPECT_EQ(w.y, 0.f);
  EXPECT_EQ(w.z, 0.f);
  // Turned about world x only: forward stays in the y-z plane, right stays world x.
  Vec3 right = b->transform().right();
  EXPECT_NEAR(right.x, 1.f, 1e-4f);
  EXPECT_NEAR(b->transform().forward().x, 0.f, 1e-4f);
  // Every position axis moves.
  Vec3 p = b->transform().position();
  EXPECT_GT(std::fabs(p.x), 0.5f);
  EXPECT_GT(std::fabs(p.y - 10.f), 0.5f);
  EXPECT_GT(std::fabs(p.z), 0.5f);
}

TEST_F(RigidbodyTest, FrozenPositionAxesStayPut) {
  GameObject* b = box(Vec3(0, 10, 0));
  auto* rb = b->getComponent<Rigidbody>();
  rb->setConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
  rb->addForce(Vec3(2, 5, 0), ForceMode::VelocityChange);
  steps(20);
  EXPECT_FLOAT_EQ(b->transform().position().y, 10.f);  // gravity and the push do nothing on y
  EXPECT_GT(b->transform().position().x, 0.5f);
}

TEST_F(RigidbodyTest, SettingTheTransformTeleportsAndSimulationWritesItBack) {
  GameObject* b = ball(Vec3(0, 10, 0));
  auto* rb = b->getComponent<Rigidbody>();
  steps(5);
  EXPECT_LT(b->transform().position().y, 10.f);
  Vec3 v = rb->velocity();
  b->transform().setPosition(Vec3(50, 20, 0));
  steps(1);
  EXPECT_NEAR(b->transform().position().x, 50.f, 1e-4f);
  EXPECT_NEAR(b->transform().position().y, 20.f + (v.y - 9.81f * 0.02f) * 0.02f, 1e-4f);  // velocity kept
  EXPECT_NEAR(rb->position().x, 50.f, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyFollowsMovesAndPushesDynamicOnes) {
  ground();
  GameObject* pusher = box(Vec3(-3, 0.5f, 0), Vec3(1, 1, 3), 1.f);
  auto* kin = pusher->getComponent<Rigidbody>();
  kin->setIsKinematic(true);
  GameObject* crate = box(Vec3(0, 0.5f, 0), Vec3(1), 1.f);
  steps(10);
  for (int i = 0; i < 100; ++i) {
    kin->movePosition(kin->position() + Vec3(0.05f, 0, 0));  // 2.5 m/s
    steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 2.f, 1e-3f);
  EXPECT_GT(crate->transform().position().x, 2.4f);  // shoved ahead of the pusher
  EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-5f);  // gravity does not act on it
}

// A kinematic body teleported by its transform or moved along must not carry the implied speed
// into its free life; a velocity set right after the switch is kept.
TEST_F(RigidbodyTest, AKinematicBodyMadeDynamicStartsAtRestUnlessGivenAVelocity) {
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    GameObject* b = box(Vec3(0, 20, 0));
    auto* rb = b->getComponent<Rigidbody>();
    rb->setIsKinematic(true);
    rb->setUseGravity(false);
    steps(2);
    b->transform().setPosition(Vec3(25, 20, 0));  // a teleport of 25 m in one step
    steps(1);
    for (int i = 0; i < 5; ++i) {
      rb->movePosition(rb->position() + Vec3(0, 0, 0.1f));
      steps(1);
    }
    rb->setIsKinematic(false);
    if (given) rb->setVelocity(Vec3(0, 0, 15));
    steps(1);
    const Vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, 0.f, 1e-3f);
    EXPECT_NEAR(v.y, 0.f, 1e-3f);
    EXPECT_NEAR(v.z, given ? 15.f : 0.f, 1e-3f);
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-3f);
    GameObject::destroy(b);
    steps(1);
  }
}

TEST_F(RigidbodyTest, CentreOfMassIsSettableAndDefaultsToTheCompoundsCentroid) {
  GameObject* b = GameObject::create("Dumbbell");
  b->transform().setPosition(Vec3(0, 10, 0));
  for (float x : {-1.f, 3.f}) {
    GameObject* end = GameObject::create("End", &b->transform());
    end->transform().setLocalPosition(Vec3(x, 0, 0));
    end->addComponent<SphereCollider>()->setRadius(0.5f);
  }
  auto* rb = b->addComponent<Rigidbody>();
  rb->setUseGravity(false);
  steps(1);
  EXPECT_NEAR(rb->centerOfMass().x, 1.f, 1e-5f);  // between two equal spheres
  // A push through the centre of mass does not spin the body.
  rb->addForceAtPosition(Vec3(0, 0, 10), rb->worldCenterOfMass(), ForceMode::Impulse);
  steps(5);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
  rb->setCenterOfMass(Vec3(-1, 0, 0));
  steps(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, -1.f, 1e-4f);
  rb->addForceAtPosition(Vec3(0, 0, 10), b->transform().transformPoint(Vec3(-1, 0, 0)), ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
}

TEST_F(RigidbodyTest, AngularVelocityIsCappedByMaxAngularVelocity) {
  GameObject* b = box(Vec3(0, 10, 0));
  auto* rb = b->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setAngularDrag(0);
  rb->setAngularVelocity(Vec3(0, 50, 0));
  steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 7.f, 1e-4f);
  rb->setMaxAngularVelocity(100.f);
  rb->setAngularVelocity(Vec3(0, 50, 0));
  steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 50.f, 1e-3f);
}

TEST_F(RigidbodyTest, DragSlowsLinearMotion) {
  GameObject* b = box(Vec3(0, 10, 0));
  auto* rb = b->getComponent<Rigidbody>();
  rb->setUseGravity(false);
  rb->setDrag(1.f);
  rb->setVelocity(Vec3(10, 0, 0));
  steps(50);  // 1 s
  EXPECT_NEAR(rb->velocity().x, 10.f * std::pow(1.f / 1.02f, 50.f), 1e-3f);
}

TEST_F(RigidbodyTest, SleepingBodyStaysAsleepUntilSomethingHitsIt) {
  ground();
  GameObject* crate = box(Vec3(0, 0.5f, 0), Vec3(1), 5.f);
  auto* rb = crate->getComponent<Rigidbody>();
  steps(5);
  rb->sleep();
  // A ball starts high above: while it falls the crate sleeps on.
  GameObject* b = ball(Vec3(0.2f, 30, 0), 0.3f, 20.f);
  for (int i = 0; i < 60; ++i) {
    steps(1);
    ASSERT_TRUE(rb->isSleeping()) << "woke at step " << i;
  }
  EXPECT_EQ(rb->velocity(), Vec3(0.f));
  Vec3 before = crate->transform().position();
  bool woke = false;
  for (int i = 0; i < 100 && !woke; ++i) {
    steps(1);
    woke = !rb->isSleeping();
  }
  EXPECT_TRUE(woke);
  steps(20);
  EXPECT_GT(glm::length(crate->transform().position() - before) + glm::length(rb->velocity()), 1e-3f);
  EXPECT_LT(b->transform().position().y, 5.f);
}

TEST_F(RigidbodyTest, SleepingKinematicFragmentFallsFreeOnceMadeDynamic) {
  ground();
  GameObject* frag = box(Vec3(0, 5, 0));
  auto* rb = frag->getComponent<Rigidbody>();
  rb->setIsKinematic(true);
  rb->sleep();  // asked before the first step
  steps(10);
  EXPECT_TRUE(rb->isSleeping());
  EXPECT_FLOAT_EQ(frag->transform().position().y, 5.f);
  rb->setIsKinematic(false);
  steps(30);
  EXPECT_LT(frag->transform().position().y, 3.5f);  // 0.6 s of free fall
}

TEST_F(RigidbodyTest, BodiesComeToRestAndSleepOnTheirOwn) {
  ground();
  auto* rb = box(Vec3(0, 2, 0))->getComponent<Rigidbody>();
  steps(150);
  EXPECT_TRUE(rb->isSleeping());
  EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
  rb->wakeUp();
  EXPECT_FALSE(rb->isSleeping());
}

// Same inputs, same trajectory: two fresh worlds stepped alike end bit-identical.
std::vector<float> runScene() {
  Engine engine;
  SceneManager::get().addScene("Det", [](Scene&) {});
  SceneManager::get().loadScene(0);
  PhysicsWorld world(&engine);
  GameObject* g = GameObject::create("Ground");
  g->transform().setPosition(Vec3(0, -1, 0));
  g->addComponent<BoxCollider>()->setSize(Vec3(100, 2, 100));
  std::vector<GameObject*> bodies;
  for (int i = 0; i < 12; ++i) {
    GameObject* b = GameObject::create("Body");
    b->transform().setPosition(Vec3(0.3f * (i % 3), 1 + 1.1f * i, 0.2f * (i % 2)));
    b->transform().setEulerAngles(Vec3(10.f * i, 7.f * i, 3.f * i));
    if (i % 2)
      b->addComponent<BoxCollider>()->setSize(Vec3(1, 0.5f, 0.8f));
    else
      b->addComponent<SphereCollider>()->setRadius(0.45f);
    b->addComponent<Rigidbody>()->setMass(1.f + i);
    bodies.push_back(b);
  }
  for (int i = 0; i < 200; ++i) {
    if (i == 30) bodies[3]->getComponent<Rigidbody>()->addForce(Vec3(40, 0, 5), ForceMode::Impulse);
    engine.frame(0.02f);
  }
  std::vector<float> out;
  for (GameObject* b : bodies) {
    Vec3 p = b->transform().position();
    Quat q = b->transform().rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(PhysicsDeterminism, SameInputsGiveBitIdenticalTrajectories) {
  std::vector<float> a = runScene();
  std::vector<float> b = runScene();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // The pile moved at all (the comparison is not of two untouched scenes).
  EXPECT_LT(a[1], 1.f + 0.5f);
}

}  // namespace

TEST_F(RigidbodyTest, ASceneBuiltAgainInAnEmptiedWorldPlaysTheSame) {
  // A tumbling pile is chaotic: any trace of earlier bodies in the world (the order pairs are met
  // in) shows in where the boxes end up. Between the two plays other bodies come and go.
  auto play = [&] {
    std::vector<GameObject*> made{ground(0.f, Vec3(40, 2, 40))};
    for (int i = 0; i < 12; ++i) {
      GameObject* b = box(Vec3(0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2)), Vec3(1), 1.f);
      b->transform().setRotation(quatFromEuler(Vec3(7.f * i, 13.f * i, 0)));
      made.push_back(b);
    }
    steps(150);
    std::vector<Vec3> at;
    for (GameObject* g : made) at.push_back(g->transform().position());
    for (GameObject* g : made) GameObject::destroy(g);
    steps(1);
    return at;
  };
  const std::vector<Vec3> first = play();
  for (int round = 0; round < 3; ++round) {
    std::vector<GameObject*> others;
    for (int i = 0; i < 20; ++i) others.push_back(ball(Vec3(i * 0.7f, 2.f + i, -3.f)));
    steps(20 + round * 7);
    for (GameObject* g : others) GameObject::destroy(g);
    steps(1);
  }
  EXPECT_EQ(play(), first);
}

TEST_F(RigidbodyTest, AMeshChangedOnABodyMovesItsCentreOfMass) {
  // The mesh's volume and centre are kept between rebuilds of the body: a new mesh or scale must
  // still count.
  GameObject* g = GameObject::create("Hull");
  g->transform().setPosition(Vec3(0, 10, 0));
  auto* mesh = g->addComponent<MeshCollider>();
  mesh->setConvex(true);
  const std::vector<std::uint32_t> cube{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                        1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
  auto box = [](Vec3 lo, Vec3 hi) {
    return std::vector<Vec3>{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                             {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  };
  mesh->setMesh(box(Vec3(-1), Vec3(1)), cube);
  auto* rb = g->addComponent<Rigidbody>();
  rb->setUseGravity(false);
  steps(1);
  EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vec3(0, 10, 0)), 0.f, 1e-4f);
  mesh->setMesh(box(Vec3(1, -1, -1), Vec3(3, 1, 1)), cube);
  steps(1);
  EXPECT_NEAR(glm::length(rb->worldCenterOfMass() - Vec3(2, 10, 0)), 0.f, 1e-3f);
  g->transform().setLocalScale(Vec3(2, 1, 1));
  steps(1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 4.f, 1e-3f);
}
