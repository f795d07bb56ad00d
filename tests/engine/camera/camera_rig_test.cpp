/*
 * Runs a real engine frame by frame and checks where the brain puts the camera. A test sets up
 * virtual cameras, steps the engine, and the rig system then lets each brain choose a virtual
 * camera, blend if needed, and write the view to the Camera on its own object. The checks read
 * that result or the brain's state. An engine and its rig must exist before the objects are
 * created, because new objects go to the current engine. A change of priority or target shows up
 * after the next frame, so each change is followed by a step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Clock.h"
#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

// 60 of these frames make one second, so the blend times below translate directly into frame
// counts.
constexpr float kDt = 1 / 60.f;

void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Moves an object in lateUpdate, as late game code would.
class LateMover : public Behaviour {
  ENGINE_COMPONENT(LateMover)
 public:
  Vec3 velocity{0, 0, 0};  // m/s

 protected:
  void lateUpdate() override { transform().setPosition(transform().position() + velocity * Time::deltaTime()); }
};

// The rig is built on the engine, so the engine is declared first and destroyed last.
struct CameraRigTest : ::testing::Test {
  Engine engine;
  ScopedCameraRig rig{engine};
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
  // The incoming and outgoing camera of each switch, in order. The outgoing one is null for the
  // first camera.
  std::vector<std::pair<VirtualCamera*, VirtualCamera*>> activations;

  void SetUp() override {
    Screen::set(540, 960);
    GameObject* go = GameObject::create("Main Camera");
    camera = go->addComponent<Camera>();
    brain = go->addComponent<CameraBrain>();
    brain->cameraActivated.add([this](VirtualCamera* in, VirtualCamera* out) { activations.emplace_back(in, out); });
  }

  // A fixed virtual camera at `position` looking along +z.
  VirtualCamera* vcam(const char* name, Vec3 position, int priority, float fov = 60.f) {
    GameObject* go = GameObject::create(name);
    go->transform().setPosition(position);
    auto* v = go->addComponent<VirtualCamera>();
    v->priority = priority;
    v->fieldOfView = fov;
    return v;
  }
  // A virtual camera following `target` rigidly with the given offset.
  VirtualCamera* follower(Transform& target, Vec3 offset, FollowBinding binding) {
    // Zero damping makes one frame enough to reach the offset, and without an aim mode the look
    // direction does not depend on the target. Tests that need lag or aiming turn them on
    // afterwards.
    VirtualCamera* v = vcam("follower", {0, 0, 0}, 10);
    v->follow = &target;
    v->followOffset = offset;
    v->bindingMode = binding;
    v->damping = {0, 0, 0};
    v->aimMode = AimMode::None;
    return v;
  }
  void step(int frames = 1, float dt = kDt) {
    for (int i = 0; i < frames; ++i) engine.frame(dt);
  }
  Vec3 cameraPosition() const { return camera->transform().position(); }
};

}  // namespace

TEST_F(CameraRigTest, HighestPriorityWinsAndTiesGoToTheLatestActivated) {
  VirtualCamera* a = vcam("A", {1, 0, 0}, 10);
  VirtualCamera* b = vcam("B", {2, 0, 0}, 20);
  // With cuts the camera stands at the winner's position in the same frame, so position and choice
  // can be checked together.
  brain->defaultBlend = {CameraBlendStyle::Cut, 0.f};
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), b);
  expectNear(cameraPosition(), {2, 0, 0});

  VirtualCamera* c = vcam("C", {3, 0, 0}, 20);  // same priority as B, activated later
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), c);

  // The priorities are still equal at 20; this moves B ahead of C without changing them.
  b->prioritize();
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), b);

  // Two ways of leaving the contest, an inactive object and a disabled component. Both must count,
  // or A would not win with its priority of 10.
  b->gameObject().setActive(false);
  c->setEnabled(false);
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), a);
  expectNear(cameraPosition(), {1, 0, 0});

  a->priority = 5;
  c->setEnabled(true);
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), c);
  // The switches so far are to B, C, B, A and C. Index 3 is A taking over from B, index 4 is C
  // taking over from A.
  ASSERT_EQ(activations.size(), 5u);
  EXPECT_EQ(activations[0], std::make_pair(b, static_cast<VirtualCamera*>(nullptr)));
  EXPECT_EQ(activations[3], std::make_pair(a, b));
  EXPECT_EQ(activations[4], std::make_pair(c, a));
}

TEST_F(CameraRigTest, BlendStylesReachTheTargetAtTheBlendTime) {
  struct Case {
    CameraBlendStyle style;
    float quarter;  // blend weight a quarter of the way through
  };
  // The weight for EaseInOut is 3t² - 2t³: at t = 0.25 that is 0.1875 - 0.03125 = 0.15625. At t =
  // 0.5 both styles give one half, so the checks at the middle are shared.
  for (Case k : {Case{CameraBlendStyle::EaseInOut, 0.15625f}, Case{CameraBlendStyle::Linear, 0.25f}}) {
    SCOPED_TRACE(std::string(enumName(k.style)));
    VirtualCamera* a = vcam("A", {0, 0, 0}, 10, 40.f);
    VirtualCamera* b = vcam("B", {10, 0, 0}, 5, 80.f);
    brain->defaultBlend = {k.style, 1.f};  // 60 frames
    step();
    ASSERT_EQ(brain->activeVirtualCamera(), a);
    b->priority = 20;
    step();  // the switch frame still shows A
    EXPECT_TRUE(brain->isBlending());
    expectNear(cameraPosition(), {0, 0, 0});
    step(15);
    EXPECT_NEAR(cameraPosition().x, 10.f * k.quarter, 1e-3f);
    step(15);
    EXPECT_NEAR(cameraPosition().x, 5.f, 1e-3f);  // halfway at T/2 in both styles
    EXPECT_NEAR(camera->fieldOfView, 60.f, 1e-2f);
    // 15 + 15 + 29 = 59 of the 60 frames: the blend must still run here and end with the next
    // frame.
    step(29);
    EXPECT_TRUE(brain->isBlending());
    step();
    EXPECT_FALSE(brain->isBlending());
    // Compared exactly, because a finished blend shows the target camera's own view and no
    // interpolated value.
    EXPECT_EQ(cameraPosition(), Vec3(10, 0, 0));
    EXPECT_EQ(camera->fieldOfView, 80.f);
    // Both cameras go before the next style, or the old B with priority 20 would still compete
    // with the new pair.
    GameObject::destroy(&a->gameObject());
    GameObject::destroy(&b->gameObject());
    step();
  }
}

TEST_F(CameraRigTest, CutSwitchesAtOnceAndTheFirstCameraAlwaysCuts) {
  VirtualCamera* a = vcam("A", {0, 0, 0}, 10, 40.f);
  brain->defaultBlend = {CameraBlendStyle::EaseInOut, 1.f};
  step();
  EXPECT_FALSE(brain->isBlending());  // nothing to blend from
  EXPECT_EQ(camera->fieldOfView, 40.f);
  // The rule for this pair overrides the default of one second, so B is shown in the frame in
  // which it appears.
  brain->customBlends.push_back({"A", "B", {CameraBlendStyle::Cut, 0.f}});
  VirtualCamera* b = vcam("B", {0, 5, 0}, 20, 70.f);
  step();
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(cameraPosition(), Vec3(0, 5, 0));
  EXPECT_EQ(camera->fieldOfView, 70.f);
  (void)a;
  (void)b;
}

TEST_F(CameraRigTest, CustomBlendsMatchByNameBeforeTheDefault) {
  VirtualCamera* menu = vcam("MenuCam", {0, 0, 0}, 1);
  VirtualCamera* sling = vcam("SlingCam", {0, 0, 0}, 1);
  VirtualCamera* other = vcam("Other", {0, 0, 0}, 1);
  brain->defaultBlend = {CameraBlendStyle::EaseInOut, 2.f};
  // An empty name matches any camera. MenuCam to SlingCam fits the first two rules, and the one
  // naming both cameras wins although it comes second: 1.45 s. SlingCam to MenuCam fits none and
  // takes the default of 2 s. With no outgoing camera the rule with the empty first name still
  // applies.
  brain->customBlends = {{"", "SlingCam", {CameraBlendStyle::Linear, 0.5f}},
                         {"MenuCam", "SlingCam", {CameraBlendStyle::EaseInOut, 1.45f}},
                         {"MenuCam", "", {CameraBlendStyle::Cut, 0.f}}};
  struct Case {
    VirtualCamera* from;
    VirtualCamera* to;
    float time;
  };
  for (Case c : {Case{menu, sling, 1.45f}, Case{other, sling, 0.5f}, Case{menu, other, 0.f}, Case{sling, menu, 2.f},
                 Case{nullptr, sling, 0.5f}}) {
    EXPECT_EQ(brain->blendFor(c.from, c.to).time, c.time);
  }
}

TEST_F(CameraRigTest, BlendFollowsMovingCamerasAndGoingBackIsContinuous) {
  VirtualCamera* a = vcam("A", {0, 0, 0}, 10);
  VirtualCamera* b = vcam("B", {10, 0, 0}, 5);
  brain->defaultBlend = {CameraBlendStyle::Linear, 1.f};
  step();
  b->priority = 20;
  step();
  step(30);
  EXPECT_NEAR(cameraPosition().x, 5.f, 1e-3f);
  b->transform().setPosition({20, 0, 0});  // the incoming camera moves: the blend goes with it
  step();
  // 30 + 1 frames of the blend have passed, and the weight applies to B's present position: 20 *
  // 31 / 60 = 10.33.
  EXPECT_NEAR(cameraPosition().x, 20.f * 31.f / 60.f, 1e-3f);

  // Back to A mid-blend: no jump, and it takes as long as the way out took so far.
  Vec3 before = cameraPosition();
  b->priority = 0;
  step();
  // The way back covers 10.33 m in 31 frames, a third of a metre each. The tolerance lets one such
  // frame pass but not a jump.
  expectNear(cameraPosition(), before, 0.5f);
  EXPECT_EQ(brain->activeVirtualCamera(), a);
  ASSERT_TRUE(brain->isBlending());
  // The return takes the 31 frames already spent on the way out, not the full second of the
  // default blend.
  EXPECT_NEAR(brain->activeBlend()->duration(), 31.f / 60.f, 1e-3f);
  step(31);
  EXPECT_FALSE(brain->isBlending());
  expectNear(cameraPosition(), {0, 0, 0});
}

TEST_F(CameraRigTest, DestroyedCameraMidBlendBlendsOnFromItsLastView) {
  VirtualCamera* a = vcam("A", {0, 0, 0}, 10);
  VirtualCamera* b = vcam("B", {10, 0, 0}, 20);
  brain->defaultBlend = {CameraBlendStyle::Linear, 1.f};
  step();
  ASSERT_EQ(brain->activeVirtualCamera(), b);
  // The pointer to B is no longer used after this. The blend to A has to start from the stored
  // view at x = 10, so it stands at x = 5 after 30 of 60 frames.
  GameObject::destroy(&b->gameObject());
  step();
  EXPECT_EQ(brain->activeVirtualCamera(), a);
  EXPECT_TRUE(brain->isBlending());
  step(30);
  EXPECT_NEAR(cameraPosition().x, 5.f, 1e-3f);
  step(30);
  expectNear(cameraPosition(), {0, 0, 0});
}

TEST_F(CameraRigTest, FollowOffsetIsInTheTargetsFrame) {
  struct Case {
    FollowBinding binding;
    Vec3 targetEuler;  // degrees
    Vec3 expected;     // camera position for offset (0, 2, -6) from a target at (1, 0, 0)
  };
  // With yaw 90 the target's +z points along world +x, so the offset of -6 along z becomes -6
  // along x: 1 - 6 = -5. With the world up binding the pitch of -30 is dropped and yaw alone turns
  // the offset, which gives the same position.
  const Case cases[] = {
      {FollowBinding::LockToTarget, {0, 0, 0}, {1, 2, -6}},
      {FollowBinding::LockToTarget, {0, 90, 0}, {-5, 2, 0}},   // yaw 90: behind is now -x
      {FollowBinding::LockToTarget, {-90, 0, 0}, {1, -6, -2}},  // nose up: behind is below, up is back
      {FollowBinding::LockToTargetWithWorldUp, {0, 90, 0}, {-5, 2, 0}},
      {FollowBinding::LockToTargetWithWorldUp, {-30, 90, 0}, {-5, 2, 0}},  // pitch ignored
      {FollowBinding::WorldSpace, {0, 90, 0}, {1, 2, -6}},
  };
  GameObject* target = GameObject::create("target");
  target->transform().setPosition({1, 0, 0});
  VirtualCamera* v = follower(target->transform(), {0, 2, -6}, FollowBinding::LockToTarget);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(enumName(c.binding)));
    SCOPED_TRACE(c.targetEuler.x);
    v->bindingMode = c.binding;
    target->transform().setEulerAngles(c.targetEuler);
    step();
    // The result must agree in three places: the computed state, the real camera, and the virtual
    // camera's own transform, which is moved along.
    expectNear(v->state().position, c.expected);
    expectNear(cameraPosition(), c.expected);
    expectNear(v->transform().position(), c.expected);
  }
}

TEST_F(CameraRigTest, DampingLagsThenConvergesAtAnyFrameRate) {
  for (float dt : {1 / 30.f, 1 / 60.f, 1 / 144.f}) {
    SCOPED_TRACE(dt);
    GameObject* target = GameObject::create("target");
    VirtualCamera* v = follower(target->transform(), {0, 0, -5}, FollowBinding::WorldSpace);
    v->damping = {1.f, 0.f, 0.f};  // seconds, x only
    step(1, dt);
    expectNear(cameraPosition(), {0, 0, -5});  // placed without damping when it starts
    target->transform().setPosition({10, 3, 0});
    step(1, dt);
    float x = cameraPosition().x;
    EXPECT_GT(x, 0.f);
    // The gap shrinks exponentially, and the first frame covers at most about 4.6 * dt of it. A
    // factor of 5 therefore bounds the move at each of the frame rates.
    EXPECT_LT(x, 10.f * dt * 5.f);  // lags
    EXPECT_NEAR(cameraPosition().y, 3.f, 1e-4f);  // an undamped axis follows at once
    // Rounded and not truncated, since 1 / dt in floats may fall just below the whole number. One
    // frame has already run since the target moved, so the next step takes one less.
    int frames = static_cast<int>(std::lround(1.f / dt));
    step(frames - 1, dt);
    EXPECT_NEAR(cameraPosition().x, 9.9f, 0.02f);  // 1% of the gap left after the damping time
    step(frames * 3, dt);
    EXPECT_NEAR(cameraPosition().x, 10.f, 1e-3f);
    GameObject::destroy(target);
    GameObject::destroy(&v->gameObject());
    // Lets the destruction take effect before the next frame rate sets up its own target and
    // follower.
    step(1, dt);
  }
}

TEST_F(CameraRigTest, DampingActsAlongTheTargetsAxes) {
  GameObject* target = GameObject::create("target");
  target->transform().setEulerAngles({0, 90, 0});  // the target's forward (+z) is world +x
  VirtualCamera* v = follower(target->transform(), {0, 0, -5}, FollowBinding::LockToTarget);
  v->damping = {0.f, 0.f, 1.f};  // lag only along the target's forward axis
  step();
  expectNear(cameraPosition(), {-5, 0, 0});
  target->transform().setPosition({10, 0, 10});  // 10 m ahead of the target and 10 m to its left
  step();
  // Undamped, x would reach 10 - 5 = 5. The damping is set on the target's z axis, which here is
  // world x, so one frame leaves the camera close to its start at -5.
  EXPECT_LT(cameraPosition().x, 0.f);             // ahead: damped
  EXPECT_NEAR(cameraPosition().z, 10.f, 1e-4f);   // sideways: rigid
}

TEST_F(CameraRigTest, PausedGameHoldsALaggingCameraStill) {
  GameObject* target = GameObject::create("target");
  VirtualCamera* v = follower(target->transform(), {0, 0, -5}, FollowBinding::WorldSpace);
  v->damping = {1.f, 1.f, 1.f};
  v->aimMode = AimMode::Composer;
  v->lookAt = &target->transform();
  step();
  target->transform().setPosition({10, 0, 0});
  step();
  Vec3 lagging = cameraPosition();
  Quat aim = camera->transform().rotation();
  Time::setTimeScale(0.f);
  // Five frames with no scaled time. The camera must neither creep on nor take the zero time step
  // for a lack of damping and jump to the target.
  step(5);
  Time::setTimeScale(1.f);
  EXPECT_EQ(cameraPosition(), lagging);
  EXPECT_LT(angleBetween(camera->transform().rotation(), aim), 1e-2f);
}

TEST_F(CameraRigTest, AimLooksAtTheTargetHardOrDampedAtTheComposedScreenPoint) {
  GameObject* target = GameObject::create("target");
  target->transform().setPosition({0, 0, 10});
  VirtualCamera* v = vcam("V", {0, 0, 0}, 10);
  v->lookAt = &target->transform();
  v->aimMode = AimMode::HardLookAt;
  // A hard look has no lag: one frame must bring the forward direction fully onto the target, even
  // for the quarter turn that follows.
  step();
  expectNear(camera->transform().forward(), {0, 0, 1});
  target->transform().setPosition({10, 0, 0});
  step();
  expectNear(camera->transform().forward(), {1, 0, 0});

  // Composer with damping turns part of the way, then settles.
  v->aimMode = AimMode::Composer;
  v->aimDamping = {0.5f, 0.5f};
  target->transform().setPosition({0, 10, 10});
  step();
  float angle = angleBetween(camera->transform().forward(), glm::normalize(Vec3(0, 1, 1)));
  // The turn starts 90 degrees away from the new direction. After one frame a clear part must be
  // left, and the 120 frames that follow are 2 s, four times the damping time.
  EXPECT_GT(angle, 5.f);
  step(120);
  expectNear(camera->transform().forward(), glm::normalize(Vec3(0, 1, 1)));

  // Screen position: the target sits a quarter of the screen below the centre.
  v->aimDamping = {0, 0};
  // Screen positions run from 0 to 1 with y growing downwards, so 0.75 is below the centre.
  v->screenPosition = {0.5f, 0.75f};
  target->transform().setPosition({0, 0, 10});
  step();
  // Brings the target into the camera's own axes and projects it by hand. The field of view is 60
  // degrees, half of it 30, so y / z divided by 2 * tan(30°) is the offset from the centre as a
  // share of the screen height. A result of 0.75 needs y / z = -0.289.
  Vec3 local = glm::inverse(camera->transform().rotation()) * (Vec3(0, 0, 10) - cameraPosition());
  float tanHalf = std::tan(30.f * Mathf::Deg2Rad);
  float screenY = 0.5f - local.y / local.z / (2.f * tanHalf);
  EXPECT_NEAR(screenY, 0.75f, 1e-3f);
  EXPECT_NEAR(local.x, 0.f, 1e-4f);
}

TEST_F(CameraRigTest, BrainUpdatesAfterLateUpdateAndUsesScaledTimeUnlessAsked) {
  GameObject* target = GameObject::create("target");
  auto* mover = target->addComponent<LateMover>();
  mover->velocity = {60, 0, 0};  // 1 m a frame, moved in lateUpdate
  VirtualCamera* v = follower(target->transform(), {0, 0, -5}, FollowBinding::WorldSpace);
  step(3);
  // The target moves 1 m in this frame's lateUpdate. A brain that ran before that would show a
  // camera 1 m behind.
  EXPECT_NEAR(cameraPosition().x, target->transform().position().x, 1e-4f);  // no frame of lag
  mover->velocity = {0, 0, 0};

  VirtualCamera* other = vcam("other", {0, 50, 0}, 20);
  brain->defaultBlend = {CameraBlendStyle::Linear, 1.f};
  Time::setTimeScale(0.f);
  step(10);  // paused: the switch happens, the blend does not move on
  EXPECT_TRUE(brain->isBlending());
  EXPECT_EQ(brain->activeBlend()->elapsed(), 0.f);
  brain->ignoreTimeScale = true;
  // The time scale is still 0, so the blend can move on through unscaled time alone: 30 of 60
  // frames make one half.
  step(30);
  EXPECT_NEAR(brain->activeBlend()->progress(), 0.5f, 1e-3f);
  Time::setTimeScale(1.f);
  (void)v;
  (void)other;
}

// Each engine keeps its own cameras, virtual cameras and brains: the rig of one never moves the
// other's camera, and Camera::main of each is its own.
TEST(CameraRigEngines, TwoEnginesDoNotSeeEachOthersCameras) {
  Screen::set(540, 960);
  // Objects go to the current engine, so each set-up has to be built before the next engine is
  // created.
  auto build = [](Vec3 at) {
    GameObject* go = GameObject::create("Main Camera");
    go->setTag("MainCamera");
    Camera* camera = go->addComponent<Camera>();
    go->addComponent<CameraBrain>();
    GameObject* v = GameObject::create("v");
    v->transform().setPosition(at);
    v->addComponent<VirtualCamera>();
    return camera;
  };
  Engine a;
  ScopedCameraRig rigA(a);
  Camera* cameraA = build({1, 2, 3});
  Engine b;  // current from here on
  ScopedCameraRig rigB(b);
  Camera* cameraB = build({7, 8, 9});

  EXPECT_EQ(Camera::main(a), cameraA);
  EXPECT_EQ(Camera::main(b), cameraB);
  // Without an argument the current engine is meant, which is the one created last.
  EXPECT_EQ(Camera::main(), cameraB);
  EXPECT_EQ(Camera::allCameras(a).size(), 1u);
  EXPECT_EQ(VirtualCamera::enabledCameras(a).size(), 1u);
  EXPECT_EQ(CameraBrain::enabledBrains(b).size(), 1u);

  // Runs a frame of the first engine while the second is current, so a rig that used the current
  // engine would move the wrong camera.
  a.frame(kDt);
  EXPECT_EQ(cameraA->transform().position(), Vec3(1, 2, 3));
  EXPECT_EQ(cameraB->transform().position(), Vec3(0, 0, 0)) << "a's rig moved b's camera";
  b.frame(kDt);
  EXPECT_EQ(cameraB->transform().position(), Vec3(7, 8, 9));
  EXPECT_EQ(cameraA->transform().position(), Vec3(1, 2, 3));
}

// The rig is a system: an engine without one leaves its brains still (no update in lateUpdate).
TEST(CameraRigEngines, WithoutARigSystemBrainsStayStill) {
  Engine engine;
  Screen::set(540, 960);
  GameObject* go = GameObject::create("cam");
  go->addComponent<Camera>();
  go->addComponent<CameraBrain>();
  GameObject* vgo = GameObject::create("v");
  vgo->transform().setPosition({4, 5, 6});
  vgo->addComponent<VirtualCamera>();
  engine.frame(kDt);
  EXPECT_EQ(go->transform().position(), Vec3(0, 0, 0));
}

TEST_F(CameraRigTest, UpdateMethodsChooseWhetherCamerasAndBlendsStepWithPhysicsOrFrames) {
  struct Case {
    CameraUpdateMethod cameras, blend;
  };
  using M = CameraUpdateMethod;
  for (Case k : {Case{M::LateUpdate, M::LateUpdate}, Case{M::FixedUpdate, M::FixedUpdate}, Case{M::LateUpdate, M::FixedUpdate},
                 Case{M::FixedUpdate, M::LateUpdate}}) {
    SCOPED_TRACE(std::string(enumName(k.cameras)) + " / " + std::string(enumName(k.blend)));
    brain->updateMethod = k.cameras;
    brain->blendUpdateMethod = k.blend;
    GameObject* target = GameObject::create("target");
    // The offset is zero, so the camera's position is simply the target's position with lag.
    VirtualCamera* damped = follower(target->transform(), {0, 0, 0}, FollowBinding::WorldSpace);
    damped->damping = {1, 1, 1};
    brain->defaultBlend = {CameraBlendStyle::Linear, 1.f};
    step();
    // With nothing left over, a frame of 0.01 s is too short for a physics step of 0.02 s, and the
    // second one completes it.
    engine.clock().accumulator = 0;  // no part of a physics step left over
    // A frame shorter than the physics step: no step runs in it.
    target->transform().setPosition({10, 0, 0});
    engine.frame(0.01f);
    // exp(-4.60517) is 0.01, so 1% of the gap is left after the damping time of 1 s. A frame of
    // 0.01 s covers about 0.45 of the 10 m.
    const float frameMove = 10.f * (1.f - std::exp(-4.60517019f * 0.01f));
    EXPECT_NEAR(damped->state().position.x, k.cameras == M::LateUpdate ? frameMove : 0.f, 1e-4f);
    engine.frame(0.01f);  // one physics step of 0.02 s runs now
    const float stepMove = 10.f * (1.f - std::exp(-4.60517019f * 0.02f));
    // Two frames of 0.01 s shrink the gap by the same factor twice, which comes to about 0.88 m,
    // as much as one physics step of 0.02 s covers.
    EXPECT_NEAR(damped->state().position.x, k.cameras == M::LateUpdate ? 10.f - (10.f - frameMove) * (1.f - frameMove / 10.f) : stepMove, 1e-3f);

    // The blend advances by frame times or by physics steps.
    VirtualCamera* b = vcam("B", {0, 5, 0}, 30);
    step();  // the switch
    ASSERT_TRUE(brain->isBlending());
    // Both clocks are read after the switch frame, in which the blend has not advanced yet, so the
    // differences cover just the frames of the blend.
    const double time0 = Time::time(), fixed0 = Time::fixedTime();
    step(5);
    const double expected = k.blend == M::LateUpdate ? Time::time() - time0 : Time::fixedTime() - fixed0;
    EXPECT_NEAR(brain->activeBlend()->elapsed(), expected, 1e-5);
    // Five frames are 0.083 s, which is no whole number of physics steps. If the clocks agreed,
    // the check above could not tell the two update methods apart.
    EXPECT_NE(Time::time() - time0, Time::fixedTime() - fixed0);  // the two clocks differ here
    // With the 5 frames before, this is 65/60 s, more than the blend's one second on either clock.
    step(60);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(cameraPosition(), Vec3(0, 5, 0));
    GameObject::destroy(target);
    GameObject::destroy(&damped->gameObject());
    GameObject::destroy(&b->gameObject());
    step();
  }
}
