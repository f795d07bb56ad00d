/*
 * Runs the flight from take-off to the end-of-run panel. Enabling the component starts the flight
 * and pays the jump reward. Touching down, through a trigger, a solid collision or a wheel ray,
 * takes control away and starts the completion routine, which waits for rest or water, stores a
 * record distance, plants the flag and opens the panel. The finish trigger and a fall below the
 * world reach the panel without that routine. These paths can overlap, so shared flags such as
 * hitByGround, hitByWater, checkGround and isLevelCompleteLoaded keep one-time steps from
 * repeating.
 */
#include "game/vehicle/FlyHandler.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/camera/CarFollowCam.h"
#include "game/damage/Breakable.h"
#include "game/economy/CashHandler.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/pickups/Interactables.h"
#include "game/vehicle/C_CarController.h"

namespace game {

namespace {

constexpr float kCashRefreshDelay = 1.f;      // s after the jump reward
constexpr float kJumpRewardShown = 2.f;       // s the jump reward's label stays up
constexpr float kCompletionStart = 1.f;       // s before the completion routine looks at the vehicle
constexpr float kRecordPause = 0.5f;          // s the new-record text shows before the flag
constexpr float kFlagPopDelay = 0.65f;        // s from planting to standing the flag up
constexpr float kPanelDelay = 1.5f;           // s from the upright flag to the panel
constexpr float kOrbitDelay = 1.f;            // s from the finish zone to the camera's orbit
constexpr float kWaterDrag = 5.f;             // 1/s, linear and angular, once in water
constexpr float kWaterFreeze = 3.f;           // s in water before the body stops moving
constexpr float kWaterDampingDelay = 0.5f;    // s before the follow rig damps hard
constexpr float kWaterDamping = 10.f;
constexpr float kSinkDelay = 3.5f;            // s before the vehicle sinks to the surface's height
constexpr float kSinkTime = 6.f;              // s
constexpr float kGroundMassFactor = 1.75f;
constexpr float kFlipStep = 0.1f;             // s of the flip's virtual clock per impulse
constexpr float kFlipEnd = 0.1f;              // s the flip routine lasts after the impulses
constexpr float kCrashVolumeSpeed = 20.f;     // m/s of vehicle speed for a full-volume crash

// Looked up afresh at each call, since delayed callbacks may run when the registry or its members
// are no longer there; callers test for null.
ReferenceManger* registry() { return ReferenceManger::Instance; }
UiManager* ui() { return registry() ? registry()->uiManager.get() : nullptr; }
CarFollowCam* followCam() { return registry() ? registry()->carFollowCam.get() : nullptr; }

void show(engine::GameObject* go, bool shown) {
  if (go) go->setActive(shown);
}

// The steering wheel is hidden in both cases; boostToo adds the boost button, which is a
// component, so its game object is what gets switched off.
void hideSteeringAndBoost(bool boostToo) {
  UiManager* u = ui();
  if (!u) return;
  show(u->steeringWheel.get(), false);
  if (boostToo && u->boostButton) show(&u->boostButton->gameObject(), false);
}

}  // namespace

void FlyHandler::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("carRigidbody", &FlyHandler::carRigidbody);
  f.field("flag", &FlyHandler::flag);
  f.field("carRoofmeshDeformers", &FlyHandler::carRoofmeshDeformers);
  f.field("waterSplash", &FlyHandler::waterSplash);
  f.field("deAttachAbles", &FlyHandler::deAttachAbles);
  f.field("_breakables", &FlyHandler::_breakables);
  f.field("_breakDelay", &FlyHandler::_breakDelay, "s");
  f.field("isCompletionRoutineCalled", &FlyHandler::isCompletionRoutineCalled);
  f.field("isHighRecord", &FlyHandler::isHighRecord);
  f.field("startedFlying", &FlyHandler::startedFlying);
  f.field("hitByGround", &FlyHandler::hitByGround);
  f.field("hitByWater", &FlyHandler::hitByWater);
  f.field("hitcount", &FlyHandler::hitcount);
  f.field("_waterHit", &FlyHandler::_waterHit, "m");
  f.field("isLevelCompleteLoaded", &FlyHandler::isLevelCompleteLoaded);
  f.field("checkGround", &FlyHandler::checkGround);
  f.field("isLevelCompleted", &FlyHandler::isLevelCompleted);
  f.field("isFlipDone", &FlyHandler::isFlipDone);
  f.field("notflying", &FlyHandler::notflying);
}

void FlyHandler::awake() {
  // Contacts reach the handler before take-off too; they need the body for the crash's loudness.
  if (!carRigidbody) carRigidbody = getComponent<engine::Rigidbody>();
}

// Enabling this component is what begins the flight. The part lists are rebuilt from the children
// each time, so enabling it again neither duplicates entries nor keeps parts that have left the
// vehicle.
void FlyHandler::onEnable() {
  deAttachAbles.clear();
  _breakables.clear();
  for (DeAttachAbles* part : getComponentsInChildren<DeAttachAbles>()) deAttachAbles.emplace_back(part);
  for (Breakable* part : getComponentsInChildren<Breakable>()) _breakables.emplace_back(part);
  carRigidbody = getComponent<engine::Rigidbody>();
  StartFly();
}

void FlyHandler::StartFly() {
  // Arms the first solid ground contact; solidContact clears it again after that contact has been
  // handled.
  checkGround = true;
  startedFlying = true;
  notflying = true;
  CarFly();
  if (ReferenceManger::runState != RunState::Flying) ReferenceManger::SetRunState(RunState::Flying);

  ReferenceManger* r = registry();
  PlayerPrefManager* store = r ? r->playerPrefManager.get() : nullptr;
  // The flight is already under way at this point, so a scene without a store loses only the
  // reward and its label.
  if (!store) {
    engine::log::error("FlyHandler: no PlayerPrefManager in the scene; no jump reward paid");
    return;
  }
  const int reward = jumpReward(store->LoadSlingShotProgress().minDrag);
  if (UiManager* u = ui()) {
    show(u->jumpRewardObject.get(), true);
    if (u->jumpRewardText) u->jumpRewardText->text = "+" + std::to_string(reward);
    // A pop-up, not a read-out: it would otherwise sit over the flight and the crash.
    invoke([this] {
      if (UiManager* shown = ui()) show(shown->jumpRewardObject.get(), false);
    }, kJumpRewardShown);
  }
  store->setCash(store->Cash() + reward);
  invoke([] {
    if (ReferenceManger* reg = registry(); reg && reg->cashHandler) reg->cashHandler->OnCashUpdateInvoke();
  }, kCashRefreshDelay);
}

void FlyHandler::CarFly() {
  if (carRigidbody) carRigidbody->setConstraints(engine::RigidbodyConstraints::None);
}

// In m/s, unlike C_CarController::speed, which is in km/h; it reads 0 without a body, which the
// completion routine takes for rest.
float FlyHandler::speed() const { return carRigidbody ? glm::length(carRigidbody->velocity()) : 0.f; }

// A water surface carries the tag "Ground" like land and is told apart by its layer. The tag
// "Water" in solidContact is a separate case.
bool FlyHandler::isWaterSurface(const engine::Collider& c) const {
  return c.gameObject().layer() == engine::Layers::nameToLayer("Water");
}

void FlyHandler::playSound(Audios audio, float volume) {
  // Logged so that a run can be read back (which crash, which splash) without an audio device.
  engine::log::info("flight sound: {} at {:.2f}", nameOf(audio), volume);
  if (SoundManager* s = SoundManager::Instance) s->PlayAudio(audio, volume);
}

void FlyHandler::soundsOff() {
  SoundManager* s = SoundManager::Instance;
  if (!s) return;
  if (s->loopEffectAudioSource) show(&s->loopEffectAudioSource->gameObject(), false);
  if (s->carSounds) show(&s->carSounds->gameObject(), false);
}

// Leaves the boost button alone; callers that want it gone as well use hideSteeringAndBoost(true).
void FlyHandler::endControl() {
  if (auto* car = getComponent<C_CarController>()) car->isControllable = false;
  hideSteeringAndBoost(false);
}

void FlyHandler::showCrushedRoof() {
  if (carRoofmeshDeformers.empty()) return;
  const int pick = engine::Random::range(0, static_cast<int>(carRoofmeshDeformers.size()));
  show(carRoofmeshDeformers[static_cast<std::size_t>(pick)].get(), true);
}

// Both routines check their own flag first, so a second call from the other kind of ground contact
// does nothing.
void FlyHandler::startCrashRoutines() {
  startRoutine(PerformFlipCrash());
  startRoutine(CompleteRoutine());
}

// The landing effects of the trigger path, run while hitByGround is still false. groundTrigger
// sets that flag at its end, so later triggers skip them.
void FlyHandler::firstGroundEffects() {
  soundsOff();
  if (SoundManager* s = SoundManager::Instance; s && s->bgAudioSource) s->bgAudioSource->stop();
  if (CarFollowCam* cam = followCam()) {
    cam->LerpHeight(4.f, 0.5f);
    cam->Shake(0.25f, 0.1f);
  }
  if (auto* car = getComponent<C_CarController>()) car->isCrashed = true;
  startCrashRoutines();
  showCrushedRoof();
}

void FlyHandler::onTriggerEnter(engine::Collider& other) {
  if (other.gameObject().tag() == "Ground" && startedFlying) groundTrigger(other);
  if (other.gameObject().tag() == "LevelComplete" && !isLevelCompleted) finishTrigger();
  // Pickups are served whatever the tag, and an object with several interactable components has
  // each of them called.
  for (IGenericInteractable* pickup : other.gameObject().getComponents<IGenericInteractable>()) pickup->Interact(*this);
}

// Handles land and water surfaces alike, as both are tagged "Ground". Water adds drag, a splash
// and the sinking; land sheds parts and plays the crash.
void FlyHandler::groundTrigger(engine::Collider& other) {
  if (carRigidbody) {
    carRigidbody->setUseGravity(true);
    carRigidbody->setIsKinematic(false);
  }
  if (ReferenceManger::runState == RunState::Flying) ReferenceManger::SetRunState(RunState::Down);
  if (!hitByGround) firstGroundEffects();

  const bool water = isWaterSurface(other);
  if (water) {
    if (carRigidbody) {
      carRigidbody->setDrag(kWaterDrag);
      carRigidbody->setAngularDrag(kWaterDrag);
      // The body drifts under the heavy drag for 3 s and is then frozen, shortly before
      // SinkRoutine starts moving it by its transform at 3.5 s.
      invoke([this] {
        if (carRigidbody) carRigidbody->setConstraints(engine::RigidbodyConstraints::FreezeAll);
      }, kWaterFreeze);
    }
    hideSteeringAndBoost(false);
    if (UiManager* u = ui()) show(u->waterSplash.get(), true);
    if (CarFollowCam* cam = followCam()) {
      cam->LerpHeight(8.f, 1.f);
      invoke([] {
        if (CarFollowCam* c = followCam(); c && c->transposer) c->transposer->damping = engine::Vec3(kWaterDamping);
      }, kWaterDampingDelay);
    }
    if (!hitByWater) playSound(Audios::WaterSplash, 0.5f);
    // solidContact may have set hitByWater already without raising hitcount. The second test lets
    // the first surface trigger still make its splash, record the height and start the sinking in
    // that case.
    if (!hitByWater || hitcount < 1) {
      const engine::Vec3 at = other.closestPoint(transform().position());
      if (!waterSplash.empty()) engine::Resources::instantiate(waterSplash, at, engine::Quat(1, 0, 0, 0));
      hitByWater = true;
      // This height is used twice later: SinkRoutine moves the vehicle to it and CompleteRoutine
      // sets the flag on it.
      _waterHit = at;
      startRoutine(SinkRoutine());
    }
  } else {
    DetachItems();
  }
  // Counted after the water test above, which needs to see 0 on the first trigger.
  ++hitcount;
  if (!water) {
    if (auto* car = getComponent<C_CarController>()) car->isCrashed = true;
    // The volume grows with the speed at this moment: 10 m/s gives 10 / 20 = 0.5.
    playSound(Audios::CarCrash, speed() / kCrashVolumeSpeed);
  }
  endControl();
  hideSteeringAndBoost(true);
  hitByGround = true;
}

// The caller lets this run once, as long as isLevelCompleted is false. Setting that flag before
// the panel is scheduled matters, because LevelCompletePannel uses it to choose the panel.
void FlyHandler::finishTrigger() {
  if (UiManager* u = ui(); u && u->progressSlider) u->progressSlider->setValue(u->progressSlider->maxValue);
  soundsOff();
  endControl();
  isLevelCompleted = true;
  // A run that has already ended stays ended, even if the vehicle rolls into the zone afterwards.
  if (ReferenceManger::runState != RunState::Ended) ReferenceManger::SetRunState(RunState::Finished);
  invoke([] {
    if (CarFollowCam* cam = followCam()) cam->isRotating = true;
  }, kOrbitDelay);
  if (ReferenceManger* r = registry()) r->loadingNextLevel = true;
  playSound(Audios::NextLevel, 0.5f);
  // If the completion routine opens the panel before this delay is over, the call finds
  // isLevelCompleteLoaded set and returns.
  invoke([this] { LevelCompletePannel(); }, kFinishPanelDelay);
}

void FlyHandler::fixedUpdate() {
  // A vehicle that flew past the level's ground falls for ever: no contact, no rest, no panel.
  // Below the floor the run ends where it is.
  if (carRigidbody && !isLevelCompleteLoaded && transform().position().y < kFallFloor) {
    engine::log::warn("FlyHandler: the vehicle fell below the world ({:.0f} m); the run ends",
                      transform().position().y);
    if (auto* car = getComponent<C_CarController>()) car->StopBoosts();
    // A kinematic body no longer falls, so the vehicle stays where it is behind the panel. The
    // panel call below sets isLevelCompleteLoaded, which keeps this branch from running again.
    carRigidbody->setIsKinematic(true);
    endControl();
    LevelCompletePannel();
    return;
  }
  // The wheels are rays, not solids: a vehicle that comes down on them touches the ground without a
  // collision, and its run would never end. Their first touch of the ground is that contact.
  if (!checkGround || !carRigidbody) return;
  auto* car = getComponent<C_CarController>();
  if (!car) return;
  for (const C_CarController::Wheel& w : car->wheels) {
    engine::WheelHit hit;
    // Trigger colliders are skipped here because they are handled by onTriggerEnter.
    if (!w.wheelCollider || !w.wheelCollider->getGroundHit(hit) || !hit.collider || hit.collider->isTrigger()) continue;
    if (hit.collider->gameObject().tag() != "Ground") continue;
    // A collision record is built by hand so that a wheel touch takes the same path as a real
    // contact. It names no part of the vehicle as the one touching, so no breakable reacts to it.
    engine::Collision touch;
    touch.collider = hit.collider;
    touch.gameObject = &hit.collider->gameObject();
    touch.rigidbody = hit.collider->attachedRigidbody();
    touch.contacts.push_back({hit.point, hit.normal, 0.f, nullptr, hit.collider});
    solidContact(touch);
    // One wheel is enough: with four wheels down in the same step the contact must still be
    // handled once.
    return;
  }
}

void FlyHandler::onCollisionEnter(const engine::Collision& collision) { solidContact(collision); }

// The ground block at the top runs for one contact only, guarded by checkGround. The block after
// it runs for each contact with ground or an interactable, so the first ground contact goes
// through both.
void FlyHandler::solidContact(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  const std::string& tag = collision.gameObject->tag();
  auto* car = getComponent<C_CarController>();

  if (tag == "Ground" && checkGround && carRigidbody) {
    soundsOff();
    carRigidbody->setIsKinematic(false);
    carRigidbody->setUseGravity(true);
    // Multiplies the current mass, so it must not repeat: 1000 kg becomes 1750 kg, and a second
    // pass would make it 3062.5 kg. Clearing checkGround below prevents that.
    carRigidbody->setMass(carRigidbody->mass() * kGroundMassFactor);
    if (car) car->isCrashed = true;
    checkGround = false;
    if (ReferenceManger::runState == RunState::Flying) ReferenceManger::SetRunState(RunState::Down);
    if (CarFollowCam* cam = followCam()) cam->StartLerpDistance(-19.f, 0.5f);
    // When the trigger path came first, it has already started the routines and shown the roof,
    // and the speed is not doubled.
    if (!hitByGround) {
      // Doubled before the flip's impulses land, so that they add to the doubled speed.
      carRigidbody->setVelocity(carRigidbody->velocity() * 2.f);
      startCrashRoutines();
      showCrushedRoof();
    }
    playSound(Audios::CarCrash, speed() / kCrashVolumeSpeed);
    DetachItems();
  }

  if (tag == "Ground" || tag == "Interactable") {
    if (car) car->StopBoosts();
    playSound(Audios::CarCrash, speed() / kCrashVolumeSpeed);
    DetachItems();
    CheckCollisionOnBreakables(collision);
    hideSteeringAndBoost(true);
    endControl();
  }

  if (tag == "Water" && checkGround && carRigidbody && !hitByWater) {
    if (car) car->isCrashed = true;
    if (UiManager* u = ui()) show(u->waterSplash.get(), true);
    carRigidbody->setUseGravity(true);
    carRigidbody->setIsKinematic(false);
    soundsOff();
    playSound(Audios::WaterSplash, 0.5f);
    // checkGround stays set, so hitting solid ground later still adds mass and sheds parts. With
    // hitByGround set, that contact neither doubles the speed nor starts the flip.
    hitByGround = hitByWater = true;
    endControl();
    if (ReferenceManger::runState == RunState::Flying) ReferenceManger::SetRunState(RunState::Down);
    // Entering the water body past its surface is a landing too: without the completion routine the
    // run would never reach its panel, as every later contact takes this one for the first.
    startRoutine(CompleteRoutine());
  }

  if (tag == "LevelComplete" && !isLevelCompleted) {
    isLevelCompleted = true;
    if (ReferenceManger* r = registry()) r->loadingNextLevel = true;
    if (ReferenceManger::runState != RunState::Ended) ReferenceManger::SetRunState(RunState::Finished);
    endControl();
  }
}

engine::Routine FlyHandler::PerformFlipCrash() {
  if (isFlipDone) co_return;
  // The boosts push once a frame from their own routines; they are stopped first so that their
  // thrust does not mix with the flip.
  if (auto* car = getComponent<C_CarController>()) car->StopBoosts();
  isFlipDone = true;
  ReferenceManger* r = registry();
  const float duration = r ? r->flipDuration : 1.5f;
  const float torque = r ? r->torqueForce : 10000.f;
  const float forward = r ? r->forwardForce : 1500.f;
  // Every pass lands in this one step: the vehicle gets all the impulses at once.
  if (carRigidbody)
    for (float t = 0.f; t < duration; t += kFlipStep) {
      carRigidbody->addTorque(engine::Vec3(torque, 0, 0), engine::ForceMode::Impulse);
      carRigidbody->addForce(engine::Vec3(0, 0, forward), engine::ForceMode::Impulse);
    }
  co_await engine::seconds(kFlipEnd);
}

// The flag at the top makes this a single pass per vehicle, whichever contact starts it first.
engine::Routine FlyHandler::CompleteRoutine() {
  if (isCompletionRoutineCalled) co_return;
  isCompletionRoutineCalled = true;
  co_await engine::seconds(kCompletionStart);
  // Water ends the wait at once, as there the vehicle sinks instead of coming to rest. The flag is
  // tested again while waiting, so a vehicle that crashes on land and then slides into water does
  // not have to slow down first.
  if (!hitByWater) co_await engine::until([this] { return hitByWater || speed() < kRestSpeed; });

  DistanceCounter* counter = getComponent<DistanceCounter>();
  // Counting stops before the comparison, so the distance that is compared is also the one that is
  // stored.
  if (counter) counter->canCalculate = false;

  ReferenceManger* r = registry();
  PlayerPrefManager* store = r ? r->playerPrefManager.get() : nullptr;
  // Strictly greater: matching the record exactly is not a new one.
  if (counter && store && counter->distance > store->RecordDistance()) {
    store->setRecordDistance(counter->distance);
    isHighRecord = true;
    if (counter->distanceCovered) show(&counter->distanceCovered->gameObject(), false);
    if (UiManager* u = ui()) show(u->newHighScoreText.get(), true);
    co_await engine::seconds(kRecordPause);
  }

  if (flag) {
    show(flag.get(), true);
    engine::Transform& f = flag->transform();
    // Detached with its world pose kept, so the flag stays planted while the vehicle goes on
    // moving or sinking.
    f.setParent(nullptr, true);
    if (hitByWater) {
      const engine::Vec3 p = f.position();
      f.setPosition(engine::Vec3(p.x, _waterHit.y, p.z - kFlagWaterShift));
    }
  }
  playSound(Audios::Flag, 0.5f);
  co_await engine::seconds(kFlagPopDelay);

  // The identity rotation stands the flag upright, whatever way the vehicle was lying when it was
  // detached.
  if (flag) flag->transform().setRotation(engine::Quat(1, 0, 0, 0));
  playSound(Audios::FlagPopUp, 0.5f);
  co_await engine::seconds(kPanelDelay);

  LevelCompletePannel();
}

// Moves only the height, in a straight line over 6 s, and reads x and z afresh each step. From y =
// −4 to a surface at y = 0, the vehicle is at −2 after 3 s. Capping k at 1 makes the last step end
// exactly on the target height.
engine::Routine FlyHandler::SinkRoutine() {
  co_await engine::seconds(kSinkDelay);
  if (!carRigidbody) co_return;
  // Gravity would otherwise keep working against the positions written below.
  carRigidbody->setUseGravity(false);
  const float from = transform().position().y;
  const float to = _waterHit.y;
  float elapsed = 0.f;
  while (elapsed < kSinkTime) {
    co_await engine::nextFixedStep();
    if (!carRigidbody) co_return;
    elapsed += engine::Time::fixedDeltaTime();
    const float k = std::min(elapsed / kSinkTime, 1.f);
    engine::Vec3 p = transform().position();
    p.y = from + (to - from) * k;
    transform().setPosition(p);
  }
}

void FlyHandler::CheckCollisionOnBreakables(const engine::Collision& collision) {
  if (!notflying) return;
  for (const engine::ContactPoint& contact : collision.contacts) {
    // Walks backwards so that erasing an entry does not shift the ones still to be visited.
    // Entries whose part no longer exists are dropped on the way.
    for (std::size_t i = _breakables.size(); i-- > 0;) {
      Breakable* part = _breakables[i].get();
      if (!part) {
        _breakables.erase(_breakables.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // Only a part whose own collider made this contact is hit; the rest of the vehicle may touch
      // the ground without harming it.
      if (!part->gameObject().activeInHierarchy() || !part->collider() ||
          contact.thisCollider != static_cast<engine::Collider*>(part->collider()))
        continue;
      part->setCar(carRigidbody.get());
      part->setCanDetach(true);
      if (part->CanDetach()) {
        part->Detach();
        _breakables.erase(_breakables.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (part->CanAdd()) {
        // Counted per contact point, so one collision that touches a part at two points adds two
        // hits unless the part detaches in between.
        part->setHitCount(part->hitCount() + 1);
      }
    }
    if (_breakables.empty()) break;
  }
}

// Despite its name, _breakDelay holds the time of the last shedding, with 0 meaning none yet.
// Calls that follow within kShedInterval return early, which covers the repeated calls made for a
// single impact.
void FlyHandler::DetachItems() {
  const float now = static_cast<float>(engine::Time::time());
  if (_breakDelay > 0.f && now - _breakDelay < kShedInterval) return;
  _breakDelay = now;
  const engine::Vec3 v = carRigidbody ? carRigidbody->velocity() : engine::Vec3(0.f);
  const engine::Vec3 w = carRigidbody ? carRigidbody->angularVelocity() : engine::Vec3(0.f);
  for (std::size_t i = deAttachAbles.size(); i-- > 0;) {
    DeAttachAbles* part = deAttachAbles[i].get();
    // An inactive part stays in the list and can still be shed by a later call.
    if (!part || !part->gameObject().activeInHierarchy()) continue;
    // The part takes over the body's motion, written before it is enabled so that the values are
    // in place when it starts to act.
    part->velocity = v;
    part->angularVelocity = w;
    part->setEnabled(true);
    deAttachAbles.erase(deAttachAbles.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// All endings meet here and the first one wins. The rating panel needs both a reached finish and
// no rating so far, and missing preferences count as not rated; any other run gets the flight
// panel.
void FlyHandler::LevelCompletePannel() {
  if (isLevelCompleteLoaded) return;
  isLevelCompleteLoaded = true;
  const UserPrefs* prefs = UserPrefs::Instance();
  const bool rated = prefs && prefs->isRateUsDone;
  const UiPannels panel = !rated && isLevelCompleted ? UiPannels::RateUsPanel : UiPannels::FlightComplete;
  if (UiManager* u = ui())
    u->LoadPannel(panel);
  else
    engine::log::error("FlyHandler: no run UI to open the end-of-run panel on");
  // Set even when there is no UI to show the panel, so the run still counts as ended.
  ReferenceManger::SetRunState(RunState::Ended);
}

}  // namespace game
