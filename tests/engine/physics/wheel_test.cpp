#include "PhysicsFixture.h"

using namespace physics_test;

namespace {

// A 1500 kg car: one box body, four ray-cast wheels of 0.35 m on 0.3 m of travel.
struct Car {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;

  void setMotor(float torque) {
    for (auto* w : wheels) w->motorTorque = torque;
  }
  void setBrake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
};

Car makeCar(const Vec3& at, const Quat& rotation = Quat(1, 0, 0, 0)) {
  Car car;
  car.root = GameObject::create("Car");
  car.root->transform().setPositionAndRotation(at, rotation);
  auto* shell = car.root->addComponent<BoxCollider>();
  shell->setCenter(Vec3(0, 0.75f, 0));
  shell->setSize(Vec3(1.8f, 0.7f, 4.2f));
  for (float x : {-0.8f, 0.8f})
    for (float z : {1.4f, -1.4f}) {
      GameObject* w = GameObject::create("Wheel", &car.root->transform());
      w->transform().setLocalPosition(Vec3(x, 0.6f, z));
      auto* wc = w->addComponent<WheelCollider>();
      wc->radius = 0.35f;
      wc->suspensionDistance = 0.3f;
      wc->configureVehicleSubsteps(10.f, 5, 5);
      car.wheels.push_back(wc);
    }
  car.body = car.root->addComponent<Rigidbody>();
  car.body->setMass(1500.f);
  car.body->setCenterOfMass(Vec3(0, 0.5f, 0));
  return car;
}

struct WheelTest : PhysicsFixture {
  // A long flat road, its top at y = 0.
  void road() { ground(0.f, Vec3(60, 2, 3000)); }
};

TEST_F(WheelTest, CarRestsOnItsSuspensionAtTheTargetPosition) {
  road();
  Car car = makeCar(Vec3(0, 0.2f, 0));
  steps(150);
  for (auto* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_NEAR(hit.force, 1500.f * 9.81f / 4.f, 60.f);
    EXPECT_NEAR(w->sprungMass(), 375.f, 1.f);
    Vec3 p;
    Quat q;
    w->getWorldPose(p, q);
    EXPECT_NEAR(p.y, 0.35f, 0.02f);  // wheel centre one radius above the road
  }
  // Half of the 0.3 m travel compressed: the wheel tops (0.6 m above the root) sit 0.5 m above the road.
  EXPECT_NEAR(car.root->transform().position().y, -0.1f, 0.02f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.02f);
}

TEST_F(WheelTest, MotorTorqueDrivesStraightAndFullBrakeStops) {
  road();
  Car car = makeCar(Vec3(0, 0.15f, 0));
  steps(50);
  car.setMotor(400.f);
  steps(250);  // 5 s
  float speed = car.forwardSpeed();
  EXPECT_GT(speed, 10.f);
  Vec3 p = car.root->transform().position();
  EXPECT_GT(p.z, 20.f);
  EXPECT_NEAR(p.x, 0.f, 0.05f);  // straight
  EXPECT_NEAR(car.root->transform().forward().x, 0.f, 1e-3f);
  for (auto* w : car.wheels) EXPECT_NEAR(w->rpm(), speed / 0.35f * 60.f / (2 * Mathf::PI), 5.f);  // rolling, not spinning
  car.setMotor(0.f);
  car.setBrake(3000.f);
  steps(250);
  EXPECT_LT(std::fabs(car.forwardSpeed()), 0.01f);
  EXPECT_NEAR(car.root->transform().position().x, 0.f, 0.1f);
}

TEST_F(WheelTest, SteeringTurnsTheCar) {
  road();
  Car car = makeCar(Vec3(0, 0.15f, 0));
  steps(20);
  car.body->setVelocity(Vec3(0, 0, 10));
  for (auto* w : car.wheels)
    if (w->transform().localPosition().z > 0) w->steerAngle = 15.f;
  steps(50);
  EXPECT_GT(car.root->transform().position().x, 1.f);  // positive steer turns right (+x)
  EXPECT_GT(car.root->transform().forward().x, 0.2f);
}

TEST_F(WheelTest, RollsDownATenDegreeSlopeAtGSinThetaLessRollingLossesAndBrakeHolds) {
  const float theta = 10.f;
  GameObject* slope = GameObject::create("Slope");
  Quat tilt = angleAxis(theta, Vec3(1, 0, 0));  // +z runs downhill
  slope->transform().setPositionAndRotation(Vec3(0, 0, 0), tilt);
  auto* slab = slope->addComponent<BoxCollider>();
  slab->setSize(Vec3(40, 2, 600));
  slab->setCenter(Vec3(0, -1, 0));
  Car car = makeCar(tilt * Vec3(0, 0.15f, -250.f), tilt);
  car.setBrake(3000.f);
  steps(100);
  EXPECT_LT(std::fabs(car.forwardSpeed()), 0.01f);  // the brake holds it on the slope
  Vec3 held = car.root->transform().position();
  steps(100);
  EXPECT_LT(glm::length(car.root->transform().position() - held), 0.01f);

  car.setBrake(0.f);
  steps(10);
  float v0 = car.forwardSpeed();
  steps(150);  // 3 s
  float a = (car.forwardSpeed() - v0) / 3.f;
  float ideal = 9.81f * std::sin(theta * Mathf::Deg2Rad);
  // Rolling losses: four wheels' spin inertia (½ m r² each) and their damping.
  EXPECT_LT(a, ideal);
  EXPECT_GT(a, 0.95f * ideal);
  for (auto* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);  // rolling, not sliding
  }

  car.setBrake(3000.f);
  steps(150);
  EXPECT_LT(std::fabs(car.forwardSpeed()), 0.01f);
}

TEST_F(WheelTest, FrictionStiffnessHalfHalvesTheGrip) {
  auto lockedSlide = [&](float stiffness) {
    Car car = makeCar(Vec3(0, 0.15f, 0));
    for (auto* w : car.wheels) {
      w->forwardFriction.stiffness = stiffness;
      w->sidewaysFriction.stiffness = stiffness;
    }
    steps(30);
    car.body->setVelocity(Vec3(0, 0, 20));
    car.setBrake(1e5f);  // locks the wheels: they slide at the asymptote of the curve
    steps(5);
    float v0 = car.forwardSpeed();
    steps(25);
    float decel = (v0 - car.forwardSpeed()) / 0.5f;
    GameObject::destroy(car.root);
    steps(1);
    return decel;
  };
  road();
  float full = lockedSlide(1.f);
  float half = lockedSlide(0.5f);
  EXPECT_NEAR(full, 0.5f * 9.81f, 0.3f);  // asymptoteValue 0.5 of the load
  EXPECT_NEAR(half / full, 0.5f, 0.03f);
}

TEST_F(WheelTest, StableAtFiftyMetresPerSecond) {
  road();
  Car car = makeCar(Vec3(0, 0.15f, -1400));
  steps(30);
  car.body->setVelocity(Vec3(0, 0, 50));
  car.setMotor(300.f);
  float maxTilt = 0, maxSpin = 0;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    maxTilt = std::max(maxTilt, angleBetween(car.root->transform().up(), Vec3(0, 1, 0)));
    maxSpin = std::max(maxSpin, glm::length(car.body->angularVelocity()));
  }
  EXPECT_GT(car.forwardSpeed(), 45.f);
  EXPECT_LT(maxTilt, 2.f);
  EXPECT_LT(maxSpin, 0.2f);
  EXPECT_NEAR(car.root->transform().position().x, 0.f, 0.2f);
  for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());
}

TEST_F(WheelTest, StableOverARampLip) {
  road();
  // A 15° ramp, 12 m long, ending in a lip 3.2 m high.
  GameObject* ramp = GameObject::create("Ramp");
  Quat tilt = angleAxis(-15.f, Vec3(1, 0, 0));
  ramp->transform().setPositionAndRotation(Vec3(0, 0, 40), tilt);
  auto* slab = ramp->addComponent<BoxCollider>();
  slab->setSize(Vec3(10, 1, 12.4f));
  slab->setCenter(Vec3(0, -0.5f, 6.2f));
  Car car = makeCar(Vec3(0, 0.15f, 0));
  steps(30);
  car.body->setVelocity(Vec3(0, 0, 25));
  car.setMotor(300.f);
  bool flew = false, landed = false;
  float maxSpin = 0;
  for (int i = 0; i < 300; ++i) {
    steps(1);
    bool grounded = std::any_of(car.wheels.begin(), car.wheels.end(), [](WheelCollider* w) { return w->isGrounded(); });
    if (!grounded && car.root->transform().position().z > 45) flew = true;
    if (flew && grounded) landed = true;
    maxSpin = std::max(maxSpin, glm::length(car.body->angularVelocity()));
  }
  EXPECT_TRUE(flew);
  EXPECT_TRUE(landed);
  // Following the ramp's 15° kink at 25 m/s alone pitches the car at about 2.3 rad/s; nothing wilder.
  EXPECT_LT(maxSpin, 4.f);
  EXPECT_LT(glm::length(car.body->angularVelocity()), 0.3f);  // settled after the landing
  EXPECT_GT(car.root->transform().up().y, 0.95f);  // back on its wheels
  EXPECT_GT(car.forwardSpeed(), 10.f);
}

}  // namespace

TEST_F(WheelTest, GroundHitForgetsAColliderThatWentBetweenSteps) {
  GameObject* g = ground(0.f);
  Car car = makeCar(Vec3(0, -0.1f, 0));  // at rest on its wheels
  steps(2);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
  GameObject::destroy(g);
  engine.frame(0.001f);  // the ground goes at the end of a frame too short for a fixed step
  EXPECT_FALSE(car.wheels[0]->isGrounded());
  EXPECT_FALSE(car.wheels[0]->getGroundHit(hit));
}
