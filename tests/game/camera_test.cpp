// The menu camera moves, the front camera's field-of-view pulse, per-layer culling and the shop's
// camera switch, on the engine's camera rig driven by fixed 1/60 s frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefsTestUtil.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Core.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "game/GameComponents.h"
#include "game/camera/C_Camera.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraMover.h"
#include "game/camera/LayerCulling.h"
#include "game/flow/EventManager.h"

namespace game {
namespace {

using namespace engine;

// One test frame in seconds. A wait ends on the first frame at or past its time, so the checks
// below allow up to one kDt of lateness: a 1.45 s wait is 87 frames, or 88 if rounding leaves the
// clock a hair short.
constexpr float kDt = 1 / 60.f;

class CameraTest : public testing::Test {
 protected:
  Engine engine;
  // Declared after the engine it refers to, so it is built after the engine and destroyed before
  // it. Keep this order.
  ScopedCameraRig rig{engine};

  void SetUp() override {
    Screen::set(540, 960);
    // EventManager's listeners are static and would outlive a test, so they are cleared both here
    // and in TearDown.
    EventManager::clearAll();
  }
  void TearDown() override { EventManager::clearAll(); }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.frame(kDt);
  }
  // Steps until `seconds` of game time have passed since `from`.
  void stepUntil(double from, double seconds) {
    while (Time::time() - from < seconds - 1e-6) step();
  }
};

// The level's camera rig as the scenes lay it out: the manager beside the virtual cameras' parent,
// the brain on its own object, the follow camera on the main camera object (off in the menu).
class MenuCameraTest : public CameraTest {
 protected:
  CameraBrain* brain = nullptr;
  CameraManager* manager = nullptr;
  GameObject *parent = nullptr, *front = nullptr, *back = nullptr, *transition = nullptr, *main = nullptr;
  int callbacks = 0;
  // Game time of the last callback; -1 until one has run, so a callback that did not come cannot
  // pass for one at time zero.
  double calledAt = -1;

  void SetUp() override {
    CameraTest::SetUp();
    ConstructionScope scope;  // references are set before the manager is enabled
    GameObject* cam = GameObject::create("Main Camera");
    cam->addComponent<Camera>();
    brain = cam->addComponent<CameraBrain>();
    // The 1.2 s blend fits inside both moves. The tap waits 1.45 s, so the back view is reached
    // before the 1.40 s check, and Back leaves 1.3 s between showing the front camera at 0.3 s and
    // hiding the back one at 1.6 s.
    brain->defaultBlend = {CameraBlendStyle::EaseInOut, 1.2f};  // authored to fit the moves' waits
    GameObject* root = GameObject::create("CameraRig");
    parent = GameObject::create("VirtualCameras", &root->transform());
    front = vcam("CM Front", parent, {0, 2, 8}, 50.f);
    back = vcam("CM Back", parent, {0, 3, -6}, 60.f);
    transition = vcam("CM Transition", parent, {5, 3, 0}, 40.f);
    // CM Main hangs under the root, not under the virtual cameras' parent, so switching that
    // parent off leaves it able to go live.
    main = vcam("CM Main", root, {0, 4, -10}, 70.f);
    // With these three off, the front camera is the one candidate left for the brain, which fixes
    // the starting view of each test.
    back->setActive(false);
    transition->setActive(false);
    main->setActive(false);
    manager = root->addComponent<CameraManager>();
    manager->virtualCamerasParent = parent;
    manager->cameraFront = front;
    manager->cameraBack = back;
    manager->transitionCamera = transition;
    manager->cameraMain = main;
  }

  // Makes a camera with neither a follow target nor an aim, so the brain's position must equal the
  // given one exactly once a blend is over. The differing positions and fields of view tell the
  // views apart.
  GameObject* vcam(const char* name, GameObject* under, Vec3 position, float fov) {
    GameObject* go = GameObject::create(name, &under->transform());
    go->transform().setPosition(position);
    auto* v = go->addComponent<VirtualCamera>();
    v->fieldOfView = fov;
    v->aimMode = AimMode::None;
    return go;
  }
  // The callback captures the fixture, which outlives the routines that call it.
  CameraManager::Callback counter() {
    return [this] {
      ++callbacks;
      calledAt = Time::time();
    };
  }
  // Own active flags, not the effective ones. After a tap the back camera still reads true
  // although its parent is off and it cannot be seen.
  struct Views {
    bool parent, front, back, main;
    bool operator==(const Views&) const = default;
  };
  Views views() const { return {parent->activeSelf(), front->activeSelf(), back->activeSelf(), main->activeSelf()}; }
  VirtualCamera* live() const { return brain->activeVirtualCamera(); }
  VirtualCamera* vc(GameObject* go) const { return go->getComponent<VirtualCamera>(); }
};

TEST_F(MenuCameraTest, EnablingTakesTheVirtualCamerasAndTheFrontFieldOfView) {
  EXPECT_EQ(manager->frontCam.get(), vc(front));
  EXPECT_EQ(manager->backCam.get(), vc(back));  // taken from an inactive object too
  EXPECT_EQ(manager->transitionCam.get(), vc(transition));
  EXPECT_EQ(manager->orignalFovFrontCam, 50.f);

  // The moves switch views by activation order, which only decides between equal priorities.
  test::LogWatch watch;
  // Raising one of the cameras is enough to make the priorities unequal. Enabling checks them, so
  // the manager is switched off and on, and one enable gives one warning.
  vc(back)->priority = 11;
  manager->setEnabled(false);
  manager->setEnabled(true);
  EXPECT_EQ(watch.count(log::Level::Warn, "should share one priority"), 1);
}

// Which views are on at points of each move, and when its callback runs.
TEST_F(MenuCameraTest, TheTwoMovesSwitchTheViewsAtTheirWaits) {
  // The brain chooses its live camera during a frame, so one must pass before it is asked.
  step();
  ASSERT_EQ(live(), vc(front));

  double t0 = Time::time();
  manager->TapToPlayRoutine(counter());
  EXPECT_EQ(views(), (Views{true, true, true, false}));  // the back camera comes on at once
  // Just short of the 1.45 s wait: the blend must be over while the views have not changed yet.
  stepUntil(t0, 1.40);
  EXPECT_EQ(views(), (Views{true, true, true, false}));
  EXPECT_EQ(callbacks, 0);
  // The authored blend has reached the back view within the wait.
  EXPECT_EQ(live(), vc(back));
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(brain->transform().position(), Vec3(0, 3, -6));
  // One frame of slack, since the wait can end up to a frame after 1.45 s. The 1e-4 in the lower
  // bound below covers rounding in the summed frame times.
  stepUntil(t0, 1.45 + kDt);
  EXPECT_EQ(views(), (Views{false, false, true, true}));
  EXPECT_EQ(callbacks, 1);
  EXPECT_GE(calledAt - t0, 1.45 - 1e-4);
  EXPECT_LT(calledAt - t0, 1.45 + kDt);
  // The main camera was switched on during the last frame; one more lets the brain take it up.
  step();
  EXPECT_EQ(live(), vc(main));

  callbacks = 0;
  t0 = Time::time();
  manager->Back(counter());
  // The parent comes on again and, with the back camera's own flag still set, the back view
  // returns at once. The front camera waits for the next stage.
  EXPECT_EQ(views(), (Views{true, false, true, false}));  // the back view is live again
  stepUntil(t0, 0.25);
  EXPECT_EQ(live(), vc(back));
  EXPECT_EQ(views(), (Views{true, false, true, false}));
  // The first wait is 0.3 s. After it the front camera joins the back one, which stays on while
  // the brain blends.
  stepUntil(t0, 0.3 + kDt);
  EXPECT_EQ(views(), (Views{true, true, true, false}));
  stepUntil(t0, 1.55);
  EXPECT_EQ(views(), (Views{true, true, true, false}));
  // The back camera goes off after the second wait; the callback one frame later.
  while (back->activeSelf()) step();
  // The loop stops right after the frame that hid the back camera, so this number lets the
  // callback be pinned to the very next frame.
  std::uint64_t offFrame = Time::frameCount();
  EXPECT_GE(Time::time() - t0, 1.6 - 1e-4);
  EXPECT_EQ(callbacks, 0);
  step();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(Time::frameCount(), offFrame + 1);
  EXPECT_EQ(views(), (Views{true, true, false, false}));
  EXPECT_EQ(live(), vc(front));
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(brain->transform().position(), Vec3(0, 2, 8));

  // Back without a callback is fine, and a second tap arms again.
  manager->TapToPlayRoutine(nullptr);
  // 90 frames are 1.5 s, past the 1.45 s wait, so the second tap has finished its switch.
  step(90);
  EXPECT_EQ(views(), (Views{false, false, true, true}));
}

TEST_F(MenuCameraTest, TheFieldOfViewPulseEndsEachPhaseExactlyAtItsTarget) {
  // The target field of view, the length of each of the two phases and the hold between them. The
  // cases cover a fall below 50, a rise above it, and a zero duration with no hold, which must
  // jump to the target and back.
  struct Case {
    float val, duration, focusDelay;
  };
  for (Case k : {Case{45.f, 1.f, 2.f}, Case{72.f, 0.35f, 0.1f}, Case{30.f, 0.f, 0.f}}) {
    SCOPED_TRACE(k.duration);
    VirtualCamera* cam = vc(front);
    int funcs = 0;
    float fovAtFunc = 0;
    double funcAt = 0;
    double t0 = Time::time();
    // The first step runs at the call with the last frame's time, like every routine's first part.
    manager->LerpFOV(k.val, k.duration, k.focusDelay, [&] {
      ++funcs;
      fovAtFunc = cam->fieldOfView;
      funcAt = Time::time();
    });
    // The field of view set in SetUp. Each case must end on it exactly, because the next one
    // starts from there.
    float previous = 50.f;
    while (funcs == 0) {
      // Moving toward the target, never past it.
      EXPECT_LE(std::abs(cam->fieldOfView - k.val), std::abs(previous - k.val) + 1e-5f);
      previous = cam->fieldOfView;
      step();
    }
    EXPECT_EQ(fovAtFunc, k.val);
    // One frame less than the duration is allowed, because the first step counts at the call
    // itself. A 1 s phase may thus end when the clock shows about 0.983 s.
    EXPECT_GE(funcAt - t0, k.duration - kDt - 1e-4);
    // A shorter hold leaves no frame to sample between the two phases, so the zero-delay case
    // skips this check.
    if (k.focusDelay > 2 * kDt) {
      // Samples 1.5 frames before the hold ends. With a delay of 0.1 s that is 0.075 s after the
      // callback.
      stepUntil(funcAt, k.focusDelay - 1.5 * kDt);
      EXPECT_EQ(cam->fieldOfView, k.val);  // held through the focus delay
    }
    // The return takes the same duration again after the hold, and two frames of slack cover the
    // rounding of both waits.
    stepUntil(funcAt, k.duration + k.focusDelay + 2 * kDt);
    EXPECT_EQ(cam->fieldOfView, 50.f);
    EXPECT_EQ(funcs, 1);
  }
}

// The reference may be null or name an object without a VirtualCamera. Either way the pulse must
// do nothing, and its callback must not run.
TEST_F(MenuCameraTest, ThePulseNeedsAFrontCamera) {
  for (GameObject* noCamera : {static_cast<GameObject*>(nullptr), GameObject::create("Plain")}) {
    manager->cameraFront = noCamera;
    // The camera component is taken when the manager is enabled, so a changed reference counts
    // only after switching it off and on.
    manager->setEnabled(false);
    manager->setEnabled(true);
    EXPECT_EQ(manager->frontCam.get(), nullptr);
    bool called = false;
    manager->LerpFOV(45.f, 0.5f, 0.f, [&] { called = true; });
    // One second, twice the pulse's duration, so a callback that was merely late would show up
    // too.
    step(60);
    EXPECT_FALSE(called);
    EXPECT_EQ(vc(front)->fieldOfView, 50.f);
  }
}

class LayerCullingTest : public CameraTest {
 protected:
  Camera* camera(const char* name, LayerMaskBits mask) {
    auto* c = GameObject::create(name)->addComponent<Camera>();
    c->cullingMask = mask;
    return c;
  }
  // The ConstructionScope holds back enabling until the lists are filled. A null entry in cams is
  // allowed and is passed on as it is.
  LayerCulling* culling(std::vector<Camera*> cams, std::vector<LayerCullingSettings> settings) {
    ConstructionScope scope;
    auto* l = GameObject::create("LayerCulling")->addComponent<LayerCulling>();
    for (Camera* c : cams) l->cameras.emplace_back(c);
    l->layerCullingSettings = std::move(settings);
    return l;
  }
};

TEST_F(LayerCullingTest, ListedLayersGetTheirDistanceAndAreDrawnTheRest700) {
  Layers::setName(8, "Props");
  Layers::setName(9, "Far");
  // Water and layer 8 are taken out so the test can see the listing put them back in the mask.
  const LayerMaskBits withoutWater = Layers::Everything & ~(1u << Layers::Water) & ~(1u << 8);
  Camera* a = camera("A", withoutWater);
  Camera* b = camera("B", 1u << Layers::Default);
  test::LogWatch watch;
  // Far lies beyond the default of 700, which shows that a listed distance replaces the default
  // and is not capped by it. The unknown name must not disturb the entries after it.
  culling({a, b}, {{"Water", 250.f}, {"NoSuchLayer", 5.f}, {"Props", 120.f}, {"Far", 2000.f}});
  step();

  EXPECT_EQ(watch.count(log::Level::Warn, "Invalid layer name: NoSuchLayer"), 2);  // once per camera
  struct Case {
    int layer;
    float distance;
  };
  for (Camera* c : {a, b}) {
    SCOPED_TRACE(c->gameObject().name());
    // Default, UI and the unnamed layer 31 are not listed and so get 700; the other three get
    // their own distances.
    for (Case k : {Case{Layers::Default, 700.f}, Case{Layers::UI, 700.f}, Case{31, 700.f}, Case{Layers::Water, 250.f},
                   Case{8, 120.f}, Case{9, 2000.f}})
      EXPECT_EQ(c->layerCullDistances[k.layer], k.distance) << "layer " << k.layer;
    EXPECT_TRUE(c->layerCullSpherical);
  }
  const LayerMaskBits listed = (1u << Layers::Water) | (1u << 8) | (1u << 9);
  // Listed layers are added to the mask and none are removed. Layer 9 was in it before and simply
  // stays.
  EXPECT_EQ(a->cullingMask, withoutWater | listed);
  EXPECT_EQ(b->cullingMask, (1u << Layers::Default) | listed);
}

TEST_F(LayerCullingTest, ApplyingAgainStartsFromTheMaskRecordedAtStart) {
  Camera* a = camera("A", 1u << Layers::Default);
  LayerCulling* l = culling({a}, {{"Water", 300.f}});
  // The component records the camera's mask when it starts, so this frame must come before the
  // mask is changed.
  step();
  // Spoils both the mask and the distances, so the results below can come only from the recorded
  // mask and the settings.
  a->cullingMask = 0;
  a->layerCullDistances.fill(1.f);
  l->ToggleCulling(false);  // stores the flag and applies as before
  EXPECT_FALSE(l->enableCulling);
  // Default comes from the recorded mask and Water from the settings; the zero written above must
  // leave no trace.
  EXPECT_EQ(a->cullingMask, (1u << Layers::Default) | (1u << Layers::Water));
  EXPECT_EQ(a->layerCullDistances[Layers::Default], 700.f);
  EXPECT_EQ(a->layerCullDistances[Layers::Water], 300.f);
}

TEST_F(LayerCullingTest, TheShopSwitchesBackExactlyTheCamerasItSwitchedOff) {
  Camera* on = camera("On", Layers::Everything);
  Camera* alreadyOff = camera("AlreadyOff", Layers::Everything);
  Camera* doomed = camera("Doomed", Layers::Everything);
  alreadyOff->setEnabled(false);
  // The null entry and the camera that is already off stand between the other two, so the handler
  // has to step over both.
  LayerCulling* l = culling({on, alreadyOff, nullptr, doomed}, {});
  step();

  EventManager::OnCustomizationOpen.raise();
  EXPECT_FALSE(on->enabled());
  EXPECT_FALSE(doomed->enabled());
  // Just On and Doomed are remembered. Had AlreadyOff been listed as well, closing the shop would
  // wrongly switch it on.
  ASSERT_EQ(l->disabledCameras.size(), 2u);
  // The camera goes away while the shop is open, and the frame after lets the destruction take
  // effect. Closing must then pass over the dead reference.
  GameObject::destroy(&doomed->gameObject());
  step();
  EventManager::OnCustomizationClose.raise();
  EXPECT_TRUE(on->enabled());
  EXPECT_FALSE(alreadyOff->enabled());
  EXPECT_TRUE(l->disabledCameras.empty());

  // Disabled, it no longer listens.
  l->setEnabled(false);
  EventManager::OnCustomizationOpen.raise();
  EXPECT_TRUE(on->enabled());
  // Enabling subscribes again, so the next opening switches the camera off as before.
  l->setEnabled(true);
  EventManager::OnCustomizationOpen.raise();
  EXPECT_FALSE(on->enabled());
}

TEST_F(LayerCullingTest, PopulatingListsEveryNamedLayerAtTheDefaultDistance) {
  Layers::setName(12, "Decor");
  LayerCulling* l = culling({}, {{"Stale", 1.f}});
  // A distance other than 700 proves that this field is what fills the entries.
  l->defaultDistance = 900.f;
  l->PopulateAllLayers();
  std::vector<std::string> names;
  for (const auto& s : l->layerCullingSettings) {
    names.push_back(s.layerName);
    EXPECT_EQ(s.cullingDistance, 900.f);
  }
  // In layer order, with the old Stale entry gone. The list is exact, so a name another test gave
  // a layer, such as Props on 8, must not still be set here.
  EXPECT_EQ(names, (std::vector<std::string>{"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Decor"}));
}

TEST_F(CameraTest, TheMoverEasesTheOffsetPerFrameAndHandsTheBrainBackToPhysics) {
  GameObject* camObject = GameObject::create("Main Camera");
  camObject->addComponent<Camera>();
  auto* brain = camObject->addComponent<CameraBrain>();
  auto* v = GameObject::create("CM Follow")->addComponent<VirtualCamera>();
  v->followOffset = {0, 1, -2};
  // Without damping the camera takes on a changed offset at once.
  v->damping = {0, 0, 0};
  v->follow = &GameObject::create("Target")->transform();
  auto* mover = GameObject::create("Mover")->addComponent<CameraMover>();
  mover->virtualCamera = v;
  mover->brain = brain;
  mover->duration = 1.f;
  // Puts the brain on physics timing, the state the mover must give back when a move ends.
  mover->SetFixedUpdate();
  // The mover takes the camera's offset as its initial one when it starts, and a move back returns
  // to that value.
  step();
  EXPECT_EQ(mover->initialOffset, Vec3(0, 1, -2));
  EXPECT_EQ(brain->updateMethod, CameraUpdateMethod::FixedUpdate);
  EXPECT_EQ(brain->blendUpdateMethod, CameraUpdateMethod::FixedUpdate);

  int done = 0;
  const Vec3 target = mover->targetOffset;  // (0, 2.86, -5.2) by default
  mover->MoveCameraToTargetOffset([&] { ++done; });
  // The offset changes once per frame, so the brain has to follow frames, not physics steps, from
  // the moment the move begins.
  EXPECT_EQ(brain->updateMethod, CameraUpdateMethod::LateUpdate);
  EXPECT_EQ(brain->blendUpdateMethod, CameraUpdateMethod::LateUpdate);
  step(29);  // 30 frames of the move: s = 0.5, where the smooth step is 0.5
  Vec3 half = (Vec3(0, 1, -2) + target) * 0.5f;
  EXPECT_NEAR(v->followOffset.y, half.y, 1e-4f);
  EXPECT_NEAR(v->followOffset.z, half.z, 1e-4f);
  // 29 + 31 frames plus the step made at the call are 61, one more than the 60 of a 1 s move, so
  // the exact end has been set.
  step(31);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(v->followOffset, target);
  EXPECT_EQ(brain->updateMethod, CameraUpdateMethod::FixedUpdate);

  mover->MoveCameraBack([&] { ++done; });
  step(61);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(v->followOffset, Vec3(0, 1, -2));
}

TEST_F(CameraTest, CameraFollowStaysStillUntilAMoveEndsThenFollows) {
  GameObject* target = GameObject::create("Target");
  target->transform().setPosition({10, 0, 0});
  auto* f = GameObject::create("Cam")->addComponent<CameraFollow>();
  f->target = &target->transform();
  f->positionOffset = {0, 2, -4};
  f->rotationOffset = {10, 0, 0};
  step(30);
  EXPECT_EQ(f->transform().position(), Vec3(0, 0, 0));  // no move started: still

  f->target = nullptr;  // to see the move's exact end
  const Quat pose = quatFromEuler({0, 90, 0});
  // Half a second is 30 frames. After 28 the camera must still be short of the goal, and after 30
  // it must be exactly there and following.
  f->StartMoveToPosition({4, 4, 4}, pose, 0.5f);
  step(28);
  EXPECT_FALSE(f->isFollowing);
  EXPECT_GT(glm::length(f->transform().position() - Vec3(4, 4, 4)), 0.f);
  step(2);
  EXPECT_TRUE(f->isFollowing);
  EXPECT_EQ(f->transform().position(), Vec3(4, 4, 4));
  EXPECT_LT(angleBetween(f->transform().rotation(), pose), 1e-3f);

  f->target = &target->transform();
  // Five seconds let the smoothed follow settle. It ends at the target plus the offset, (10, 0, 0)
  // + (0, 2, -4), so the check allows a small remainder, not an exact match.
  step(300);
  EXPECT_NEAR(glm::length(f->transform().position() - Vec3(10, 2, -4)), 0.f, 1e-2f);
  EXPECT_LT(angleBetween(f->transform().rotation(), quatFromEuler({10, 0, 0})), 0.01f);
}

TEST_F(CameraTest, TheTemplateCameraMakesItsTargetAndStaysInert) {
  GameObject* go = GameObject::create("C_Camera");
  auto* cam = go->addComponent<Camera>();
  auto* c = go->addComponent<C_Camera>();
  c->target = &GameObject::create("Car")->transform();
  c->target->setPosition({0, 0, 20});
  const Quat before = go->transform().rotation();
  step(10);
  EXPECT_EQ(c->cam.get(), cam);
  // An ASSERT, since the name is read through this reference on the next line.
  ASSERT_TRUE(c->cameraTarget);
  EXPECT_EQ(c->cameraTarget->name(), "Camera Target");
  EXPECT_FALSE(c->gameStarted);
  EXPECT_EQ(go->transform().rotation(), before);
}

TEST_F(CameraTest, TheCameraComponentsReadFromData) {
  // Registration comes first, because the lookups by name below go through the registry.
  registerGameComponents();
  for (const char* name : {"CameraManager", "LayerCulling", "CameraMover", "CameraFollow", "C_Camera"})
    EXPECT_NE(ComponentRegistry::find(name), nullptr) << name;

  const ComponentType* type = ComponentRegistry::find("LayerCulling");
  ASSERT_NE(type, nullptr);
  auto* l = GameObject::create("L")->addComponent<LayerCulling>();
  FieldReadContext ctx;
  std::vector<std::string> errors;
  // The data is a list of objects, one per layer. The whole number 300 must be accepted for a
  // float field.
  EXPECT_TRUE(type->read(*l, {{"layerCullingSettings", {{{"layerName", "Water"}, {"cullingDistance", 300}}}}}, ctx, errors));
  ASSERT_EQ(l->layerCullingSettings.size(), 1u);
  EXPECT_EQ(l->layerCullingSettings[0].layerName, "Water");
  EXPECT_EQ(l->layerCullingSettings[0].cullingDistance, 300.f);
  EXPECT_FALSE(type->read(*l, {{"layerCullingSettings", {{{"layer", "Water"}}}}}, ctx, errors));
  // Exactly one error shows both that the first read added none and that the second reported its
  // unknown key once.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("unknown key 'layer'"), std::string::npos) << errors[0];
  EXPECT_EQ(l->layerCullingSettings.size(), 1u);  // the refused value left the field as it was
}

}  // namespace
}  // namespace game
