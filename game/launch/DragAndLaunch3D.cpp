/*
 * Runs a launch from the first touch to the end of the ramp. A press on the vehicle starts a drag,
 * each held frame moves the body towards the clamped pointer and refreshes aim, sound and stretch
 * read-outs, and the release either launches or slides the vehicle back. onEnable() settles limits
 * and references and start() the rest position, both needed before a pull can be judged.
 * normalizedVal carries the pull from the last drag frame to the launch. After a valid launch
 * isReleased stops update(), and delayed steps retire the slingshot and watch for a stall.
 */
#include "game/launch/DragAndLaunch3D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/AddForceCoroutine.h"
#include "game/launch/DirectionPointer.h"
#include "game/launch/Slingshot.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"

namespace game {
namespace {

using engine::Vec3;

ReferenceManger* registry() { return ReferenceManger::Instance; }

Slingshot* slingshot() {
  ReferenceManger* r = registry();
  return r ? r->slingshot.get() : nullptr;
}

SlingShotUpgradeManager* slingTrack() {
  ReferenceManger* r = registry();
  return r ? r->slingShotUpgradeManager.get() : nullptr;
}

bool baseModelInFirstStage() {
  ReferenceManger* r = registry();
  CarUpgradeManager* car = r ? r->carUpgradeManager.get() : nullptr;
  return car && car->carState == CarState::State1 && car->hasBaseModel;
}

// A missing registry or preference manager counts as 0, the same as a first run: the hints get
// hidden on a drag and the back button stays hidden after a failed release.
int tutorialCount() {
  ReferenceManger* r = registry();
  return r && r->playerPrefManager ? r->playerPrefManager->Tutorial() : 0;
}

// Takes a reference to a game object or to a component, whose owning object is switched instead;
// an empty reference is ignored.
template <typename T>
void show(const engine::Ref<T>& ref, bool shown) {
  if (!ref) return;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    ref->setActive(shown);
  else
    ref->gameObject().setActive(shown);
}

void playAudio(Audios audio) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(audio, 0.5f);
}

void stopLoopingEffect() {
  if (SoundManager::Instance && SoundManager::Instance->loopEffectAudioSource)
    SoundManager::Instance->loopEffectAudioSource->stop();
}

}  // namespace

void DragAndLaunch3D::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("startPoint", &DragAndLaunch3D::startPoint);
  f.field("dragPoint", &DragAndLaunch3D::dragPoint);
  f.field("dragLimitX", &DragAndLaunch3D::dragLimitX, "m");
  f.field("dragLimitZ", &DragAndLaunch3D::dragLimitZ, "m");
  f.field("dragThreshold", &DragAndLaunch3D::dragThreshold, "m");
  f.field("rb", &DragAndLaunch3D::rb);
  f.field("isDragging", &DragAndLaunch3D::isDragging);
  f.field("originalPosition", &DragAndLaunch3D::originalPosition);
  f.field("initialPointerPosition", &DragAndLaunch3D::initialPointerPosition);
  f.field("dragSpeed", &DragAndLaunch3D::dragSpeed);
  f.field("rotationSpeedStringPool", &DragAndLaunch3D::rotationSpeedStringPool);
  f.field("pollLeft", &DragAndLaunch3D::pollLeft);
  f.field("pollRight", &DragAndLaunch3D::pollRight);
  f.field("addForceCoroutine", &DragAndLaunch3D::addForceCoroutine);
  f.field("directionPointer", &DragAndLaunch3D::directionPointer);
  f.field("normalizedVal", &DragAndLaunch3D::normalizedVal);
  f.field("isReleased", &DragAndLaunch3D::isReleased);
  f.field("isAudioPlayed", &DragAndLaunch3D::isAudioPlayed);
}

void DragAndLaunch3D::onEnable() {
  ReferenceManger* r = registry();
  if (r) {
    // A higher slingshot level lets the vehicle be pulled farther back, and launches it faster.
    const int slingLevel = r->playerPrefManager ? r->playerPrefManager->LoadSlingShotProgress().minDrag : 0;
    // Kept for the launch as well as the limits. The limits are computed from the registry's
    // values each time, so enabling again does not compound the scale: 5 at a scale of 1.2 stays
    // 6.
    launchScale_ = SlingShotUpgradeManager::DragScale(slingLevel);
    dragLimitX = r->dragLimitX * launchScale_;
    dragLimitZ = r->dragLimitZ * launchScale_;
  } else {
    engine::log::error("DragAndLaunch3D: no scene registry; keeping the drag limits {} and {}", dragLimitX, dragLimitZ);
  }
  // Keeps physics from turning the vehicle while update() sets its heading; a valid launch
  // replaces this mask.
  if (auto* body = getComponent<engine::Rigidbody>()) body->setConstraints(engine::RigidbodyConstraints::FreezeRotation);
  if (Slingshot* s = slingshot()) {
    pollLeft = s->poolLeft;
    pollRight = s->poolRight;
    if (!directionPointer) directionPointer = s->directionPointer;
  }
  // The launch direction is the vehicle's own forward axis unless the scene placed one elsewhere.
  if (!addForceCoroutine) {
    // The launcher cannot act without a body. It is looked up here because this class assigns its
    // own rb only in start().
    addForceCoroutine = getOrAddComponent<AddForceCoroutine>();
    if (!addForceCoroutine->rb) addForceCoroutine->rb = getComponent<engine::Rigidbody>();
  }
}

void DragAndLaunch3D::start() {
  rb = getComponent<engine::Rigidbody>();
  if (!rb) engine::log::error("DragAndLaunch3D: '{}' has no rigid body; it cannot be launched", name());
  // The pull, the sideways limits, the aim and the slide back are all measured from this point.
  originalPosition = transform().position();
}

// Solves origin.y + t × direction.y = here.y. A camera 10 above the vehicle with a direction.y of
// -0.5 gives t = 20. A nearly level ray would divide by almost zero, and a negative t lies behind
// the ray's origin, so both return the vehicle's position.
Vec3 DragAndLaunch3D::GetWorldPointOnPlane(const engine::Vec2& screen) const {
  const Vec3 here = transform().position();
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return here;
  const engine::Ray ray = cam->screenPointToRay(screen);
  if (std::fabs(ray.direction.y) < 1e-6f) return here;
  const float t = (here.y - ray.origin.y) / ray.direction.y;
  if (t < 0.f) return here;
  return ray.getPoint(t);
}

void DragAndLaunch3D::update() {
  if (isReleased) return;
  Slingshot* s = slingshot();
  const engine::Vec2 pointer = engine::Input::pointerPosition();

  if (engine::Input::pointerDown()) {
    engine::RaycastHit hit;
    engine::Camera* cam = engine::Camera::main();
    const bool onVehicle = cam && rb && engine::Physics::raycast(cam->screenPointToRay(pointer), hit) &&
                           hit.rigidbody == rb.get();
    if (onVehicle) {
      initialPointerPosition = startPoint = GetWorldPointOnPlane(pointer);
      // Clears leftover motion so that the drag starts from rest.
      rb->setVelocity(Vec3(0.f));
      isDragging = true;
      ShowBackButton(false);
      ReferenceManger::SetRunState(RunState::Dragging);
    } else {
      // A press that misses the vehicle drops the drag, so its release cannot launch.
      isDragging = false;
      isAudioPlayed = false;
      if (s) s->ShowSparks(false);
    }
  }

  // Face the aim target, turning only about world up.
  if (s && s->target) {
    // lookAt() may change all three angles, so pitch and roll are saved first and put back.
    const Vec3 before = transform().eulerAngles();
    transform().lookAt(s->target->position());
    const Vec3 after = transform().eulerAngles();
    transform().setEulerAngles({before.x, after.y, before.z});
  }

  if (isDragging && engine::Input::pointerHeld()) Drag();
  // The launch is judged by the dragPoint and normalizedVal that the last Drag() left behind.
  if (engine::Input::pointerUp() && isDragging) LaunchVehicle();
}

void DragAndLaunch3D::Drag() {
  const float dt = engine::Time::deltaTime();
  dragPoint = GetWorldPointOnPlane(engine::Input::pointerPosition());

  // At the defaults this is 100 × 5 = 500 degrees a second; the gears below turn the opposite way
  // to the posts.
  const float spin = rotationSpeedStringPool * dragSpeed * dt;
  for (engine::Transform* post : {pollLeft.get(), pollRight.get()})
    if (post) post->rotate({0, spin, 0});
  if (Slingshot* s = slingshot()) {
    for (engine::GameObject* gear : {s->secondGearLeft.get(), s->secondGearRight.get()})
      if (gear) gear->transform().rotate({0, -spin, 0});
    s->ShowSparks(true);
  }

  // The pull runs towards lower world z. With the rest position at 0 and a limit of 5, a pointer
  // at -2 gives (-2 + 5) / 5 = 0.6. It is read from the pointer, not from the body trailing behind
  // it. A limit of zero leaves no travel and counts as at rest, which avoids dividing by zero.
  const float backLimit = originalPosition.z - dragLimitZ;
  const float z = std::clamp(dragPoint.z, backLimit, originalPosition.z);
  normalizedVal = dragLimitZ > 0.f ? (z - backLimit) / dragLimitZ : 1.f;

  // The pitch climbs from 1 at rest to 2.5 at full pull; a normalizedVal of 0.6 gives 1.6.
  if (SoundManager::Instance)
    SoundManager::Instance->ChangeCarEnginePitch(2.5f - 1.5f * engine::Mathf::clamp01(normalizedVal), transform().position());
  ShowPointer(true);

  targetX_ = std::clamp(dragPoint.x, originalPosition.x - dragLimitX, originalPosition.x + dragLimitX);
  SetPointerDirection(targetX_);

  if (rb) {
    const Vec3 body = rb->position();
    const Vec3 goal{targetX_, body.y, z};
    // Covers a share of the remaining gap each frame: 10% at a dragSpeed of 5 and a dt of 0.02.
    // The clamp keeps a long frame from overshooting the goal. The goal uses the body's own
    // height, so a drag does not lift it.
    rb->movePosition(body + (goal - body) * engine::Mathf::clamp01(dt * dragSpeed));
  }

  // Inverted, so that a fuller pull reads higher: a normalizedVal of 0.25 shows 75.
  if (SlingShotUpgradeManager* track = slingTrack()) track->SetStretchPercent(static_cast<int>((1.f - normalizedVal) * 100.f));

  // Starts the sounds once per drag rather than every frame; a failed release or a press off the
  // vehicle clears the flag.
  if (!isAudioPlayed) {
    playAudio(Audios::RopeStretch);
    // A base model in its first stage has no engine to rev.
    if (SoundManager::Instance && !baseModelInFirstStage()) SoundManager::Instance->PlayCarEngineSound();
    isAudioPlayed = true;
  }

  if (tutorialCount() == 0)
    if (UiManager* ui = registry() ? registry()->uiManager.get() : nullptr) {
      show(ui->handTapToStart, false);
      show(ui->handDragAndLaunch, false);
      show(ui->tutorialText, false);
    }
}

// Moves the aim opposite to the pull. Pulling 2 towards higher x gives dx = -2, so the target's
// local x becomes -0.9 - 1.8 = -2.7, and update() turns the vehicle to it on the next frame. The
// arrow's end is converted to the arrow's own space, and its hue depends on the size of the shift
// alone, 0.9 here, so both sides look alike.
void DragAndLaunch3D::SetPointerDirection(float targetX) {
  Slingshot* s = slingshot();
  if (!s || !s->target) return;
  const float dx = originalPosition.x - targetX;
  Vec3 local = s->target->localPosition();
  local.x = dx * 0.45f - 1.8f;
  s->target->setLocalPosition(local);
  if (directionPointer) {
    directionPointer->SetPosition(1, directionPointer->transform().inverseTransformPoint(s->target->position()));
    directionPointer->SetColorDeviation(std::fabs(dx * 0.45f));
  }
}

void DragAndLaunch3D::LaunchVehicle() {
  const Vec3 toStart = originalPosition - dragPoint;
  const float len = glm::length(toStart);
  // A pointer exactly on the rest position has no direction; the zero vector then fails the test
  // against the axis.
  const Vec3 dir = len > 1e-5f ? toStart / len : Vec3(0.f);

  if (SoundManager::Instance) SoundManager::Instance->StopCarEngineSound();
  ShowPointer(false);
  ShowBackButton(false);

  // The pull is judged against the slingshot's own axis: the vehicle yaws against a sideways pull,
  // so against its heading a long sideways drag would read as a backward one and launch.
  Slingshot* s = slingshot();
  const Vec3 axis = s ? s->transform().forward() : transform().forward();
  // Two tests must pass: enough pointer travel since the press, and a direction back to the rest
  // position that leans along the axis. A pull square to the axis has a dot product of 0 and is
  // refused however long it is.
  const bool valid = glm::length(dragPoint - startPoint) >= dragThreshold && glm::dot(dir, axis) > 0.1f;
  if (valid) {
    if (rb) {
      // The body must be dynamic before ApplyForce() sets its velocity, or physics would not carry
      // the launch on.
      rb->setIsKinematic(false);
      // Pitch turns freely on the ramp; yaw and roll stay locked.
      rb->setConstraints(~(engine::RigidbodyConstraints::FreezePosition | engine::RigidbodyConstraints::FreezeRotationX));
      rb->setAngularVelocity(Vec3(0.f));
    }
    // A weak but valid pull still launches at half strength: a normalizedVal of 0.8 means 0.2,
    // raised to 0.5, while 0.25 gives 0.75. The slingshot level's scale comes on top.
    if (addForceCoroutine) addForceCoroutine->ApplyForce(std::clamp(1.f - normalizedVal, 0.5f, 1.f) * launchScale_);
    if (SlingShotUpgradeManager* track = slingTrack()) track->DisableStretchPercent();
    invoke([this] { DisableSlingShot(); }, kRetireDelay);
    invoke([] { playAudio(Audios::CarRelease); }, 0.2f);
    stopLoopingEffect();
    if (baseModelInFirstStage() && SoundManager::Instance)
      SoundManager::Instance->PlayAudioClip(SoundManager::Instance->slingRelease, 0.5f);
    else
      playAudio(Audios::Skid);
    ReferenceManger* r = registry();
    if (r && r->playerPrefManager && r->playerPrefManager->Tutorial() == 0) r->playerPrefManager->setTutorial(1);
    isReleased = true;
    ReferenceManger::SetRunState(RunState::Released);
    startRoutine(OnRelease());
  } else {
    stopLoopingEffect();
    isAudioPlayed = false;
    // Ends a slide back that is still running, so that two routines do not move the vehicle at
    // once.
    stopAllRoutines();
    ReferenceManger::SetRunState(RunState::Returning);
    startRoutine(ResetPosition());
    if (SlingShotUpgradeManager* track = slingTrack()) track->DisableStretchPercent();
  }
  if (s) s->ShowSparks(false);
  isDragging = false;
}

// Slides in a straight line from wherever the vehicle is when the routine starts. Frame times
// rarely add up to exactly kReturnTime, so the assignment after the loop makes the end position
// exact.
engine::Routine DragAndLaunch3D::ResetPosition() {
  const Vec3 from = transform().position();
  if (rb) {
    rb->setVelocity(Vec3(0.f));
    rb->setAngularVelocity(Vec3(0.f));
  }
  float elapsed = 0.f;
  while (elapsed < kReturnTime) {
    elapsed += engine::Time::deltaTime();
    transform().setPosition(engine::lerp(from, originalPosition, elapsed / kReturnTime));
    co_await engine::nextFrame();
  }
  transform().setPosition(originalPosition);
  if (tutorialCount() > 0) ShowBackButton(true);
  // Arms again only if nothing has changed the state during the slide; a new drag keeps its own
  // state.
  if (ReferenceManger::runState == RunState::Returning) ReferenceManger::SetRunState(RunState::Armed);
}

// Called by a timer after a valid launch. It marks the game as started, lets the band go, shows
// the run read-outs and starts the distance count, then disables the slingshot component.
void DragAndLaunch3D::DisableSlingShot() {
  ReferenceManger* r = registry();
  if (r && r->c_GameManager) r->c_GameManager->gameStarted = true;
  Slingshot* s = slingshot();
  if (s) s->ReleaseVehicle();
  if (UiManager* ui = r ? r->uiManager.get() : nullptr) {
    show(ui->progressSlider, true);
    show(ui->meter, true);
  }
  // The registry's counter comes first; without one, a counter on the vehicle itself is used.
  DistanceCounter* counter = r && r->distanceCounter ? r->distanceCounter.get() : getComponent<DistanceCounter>();
  if (counter) counter->setEnabled(true);
  if (s) s->setEnabled(false);
  // Advances only from Released, so a run that has already moved on within the delay is not set
  // back.
  if (ReferenceManger::runState == RunState::Released) ReferenceManger::SetRunState(RunState::OnRamp);
}

// Samples the run at 3 s and then every 0.25 s, until the vehicle has landed or its speed is below
// 1.
engine::Routine DragAndLaunch3D::OnRelease() {
  co_await engine::seconds(kWatchdogDelay);
  for (;;) {
    FlyHandler* fly = getComponent<FlyHandler>();
    // After take-off the landing ends the run; the watch goes on only for a vehicle that took off
    // and came to rest without ever touching ground, water or the finish (caught on the ramp's
    // lip or rail), which would otherwise wait for ever.
    const bool landed = fly && (fly->isCompletionRoutineCalled || fly->hitByGround || fly->hitByWater ||
                                fly->isLevelCompleted || fly->isLevelCompleteLoaded);
    if (landed) co_return;
    if (rb && glm::length(rb->velocity()) < kStallSpeed) {
      if (fly) {
        fly->LevelCompletePannel();  // opens at most once
      } else {
        // Without a FlyHandler there is nothing to close the run, so the panel and the final state
        // are set here.
        ReferenceManger* r = registry();
        if (r && r->uiManager) r->uiManager->LoadPannel(UiPannels::FlightComplete);
        ReferenceManger::SetRunState(RunState::Ended);
      }
      co_return;
    }
    co_await engine::seconds(kWatchdogPeriod);
  }
}

void DragAndLaunch3D::ShowPointer(bool shown) {
  if (directionPointer) directionPointer->gameObject().setActive(shown);
}

void DragAndLaunch3D::ShowBackButton(bool shown) {
  ReferenceManger* r = registry();
  if (r && r->uiManager) show(r->uiManager->back, shown);
}

}  // namespace game
