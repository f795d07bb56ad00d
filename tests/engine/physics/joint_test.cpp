/*
 * Checks that a ConfigurableJoint holds its bodies, reports the load it carries, breaks past its
 * limits and accepts new motions while running. Each test builds bodies in the fixture's world,
 * sets the joint up, then advances 0.02 s steps and compares positions, velocities and joint
 * forces with values worked out by hand. A joint that breaks is removed from its object, so after
 * a break the tests ask the object for the joint and leave the old pointer alone.
 */
#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// Receives the break as a component on the joint's object, the second route beside the joint's own
// jointBroken event.
struct BreakListener : Behaviour, IJointBreakListener {
  ENGINE_COMPONENT(BreakListener)
 public:
  int breaks = 0;
  float force = 0;
  void onJointBreak(float breakForce) override {
    ++breaks;
    force = breakForce;
  }
};

struct JointTest : PhysicsFixture {
  // A body hanging from the world by a joint at its top.
  GameObject* hang(float mass, float breakForce, ConfigurableJoint** out) {
    GameObject* weight = box(Vec3(0, 10, 0), Vec3(0.5f), mass);
    // No connected body is set, so the joint ties the weight to the world.
    auto* j = weight->addComponent<ConfigurableJoint>();
    // Half the box's height of 0.5, which puts the anchor on its top face.
    j->setAnchor(Vec3(0, 0.25f, 0));
    for (int i = 0; i < 3; ++i) {
      j->setXMotion(ConfigurableJointMotion::Locked);
      j->setYMotion(ConfigurableJointMotion::Locked);
      j->setZMotion(ConfigurableJointMotion::Locked);
    }
    j->setBreakForce(breakForce);
    *out = j;
    return weight;
  }
};

TEST_F(JointTest, HoldsBelowItsBreakForceAndBreaksAbove) {
  ConfigurableJoint* light = nullptr;
  ConfigurableJoint* heavy = nullptr;
  GameObject* a = hang(50.f, 1000.f, &light);  // 490 N
  // Both weights are made at x = 0; they are moved apart before the first step so they never
  // collide.
  a->transform().setPosition(Vec3(-5, 10, 0));
  GameObject* b = hang(150.f, 1000.f, &heavy);  // 1471 N
  b->transform().setPosition(Vec3(5, 10, 0));
  auto* listener = b->addComponent<BreakListener>();
  int raised = 0;
  float raisedForce = 0;
  heavy->jointBroken.add([&](float f) {
    ++raised;
    raisedForce = f;
  });
  steps(2);
  // Read while hanging still, when the joint carries just the weight: 50 · 9.81 ≈ 490 N.
  EXPECT_NEAR(glm::length(light->currentForce()), 50.f * 9.81f, 20.f);
  steps(98);
  EXPECT_NEAR(a->transform().position().y, 10.f, 0.01f);  // held
  EXPECT_FALSE(light->broken());
  EXPECT_EQ(raised, 1);
  // The reported force is the limit that was exceeded, 1000, and not the 1471 N load.
  EXPECT_FLOAT_EQ(raisedForce, 1000.f);
  EXPECT_EQ(listener->breaks, 1);
  EXPECT_FLOAT_EQ(listener->force, 1000.f);
  EXPECT_EQ(b->getComponent<ConfigurableJoint>(), nullptr);  // the broken joint is removed
  // 100 steps are 2 s, enough to fall about 19 m from y = 10 with no ground below.
  EXPECT_LT(b->transform().position().y, 0.f);                // and the weight fell
}

TEST_F(JointTest, BreakTorqueBreaksAnOverloadedLockedHinge) {
  // A plank held at one end: its weight is a torque about the anchor.
  GameObject* plank = box(Vec3(1, 5, 0), Vec3(2, 0.1f, 0.3f), 20.f);
  auto* j = plank->addComponent<ConfigurableJoint>();
  // The plank is 2 m long and centred at x = 1, so the anchor lies at x = 0 and the weight acts 1
  // m away.
  j->setAnchor(Vec3(-1, 0, 0));
  for (auto set : {&ConfigurableJoint::setXMotion, &ConfigurableJoint::setYMotion, &ConfigurableJoint::setZMotion,
                   &ConfigurableJoint::setAngularXMotion, &ConfigurableJoint::setAngularYMotion,
                   &ConfigurableJoint::setAngularZMotion})
    (j->*set)(ConfigurableJointMotion::Locked);
  j->setBreakTorque(300.f);  // the weight gives 20 · 9.81 · 1 m ≈ 196 N·m
  steps(50);
  EXPECT_FALSE(j->broken());
  EXPECT_NEAR(glm::length(j->currentTorque()), 196.f, 15.f);
  EXPECT_NEAR(plank->transform().position().y, 5.f, 0.02f);
  // Lowered under the 196 N·m already carried, so the same load now breaks the joint.
  j->setBreakTorque(150.f);
  steps(2);
  EXPECT_TRUE(plank->getComponent<ConfigurableJoint>() == nullptr);
}

TEST_F(JointTest, MotionsChangeAtRunTime) {
  // Two bodies joined: locked they move as one; with the linear motions freed they part.
  GameObject* a = box(Vec3(0, 10, 0), Vec3(1), 1.f);
  GameObject* b = box(Vec3(0, 10, 1.5f), Vec3(1), 1.f);
  for (GameObject* g : {a, b}) g->getComponent<Rigidbody>()->setUseGravity(false);
  auto* j = a->addComponent<ConfigurableJoint>();
  j->setConnectedBody(b->getComponent<Rigidbody>());
  j->setXMotion(ConfigurableJointMotion::Locked);
  j->setYMotion(ConfigurableJointMotion::Locked);
  j->setZMotion(ConfigurableJointMotion::Locked);
  j->setAngularXMotion(ConfigurableJointMotion::Locked);
  j->setAngularYMotion(ConfigurableJointMotion::Locked);
  j->setAngularZMotion(ConfigurableJointMotion::Locked);
  steps(1);
  a->getComponent<Rigidbody>()->addForce(Vec3(0, 0, -4), ForceMode::VelocityChange);
  steps(25);
  float gap = b->transform().position().z - a->transform().position().z;
  EXPECT_NEAR(gap, 1.5f, 0.02f);
  // The push gives 1 kg a speed of -4, and the locked pair of 2 kg shares it: -4 / 2 = -2 m/s.
  EXPECT_NEAR(b->getComponent<Rigidbody>()->velocity().z, -2.f, 0.05f);  // momentum shared
  j->setZMotion(ConfigurableJointMotion::Free);
  a->getComponent<Rigidbody>()->addForce(Vec3(0, 0, -4), ForceMode::VelocityChange);
  steps(25);
  gap = b->transform().position().z - a->transform().position().z;
  // Only body a takes the second push, so they part at 4 m/s: 1.5 + 4 · 0.5 s = 3.5 m.
  EXPECT_GT(gap, 3.f);
  j->setZMotion(ConfigurableJointMotion::Limited);
  j->linearLimit.limit = 0.5f;
  // linearLimit is a plain member, so writing it tells the joint nothing; this call hands the new
  // value over.
  j->applyLimits();
  EXPECT_EQ(j->zMotion(), ConfigurableJointMotion::Limited);
}

}  // namespace
