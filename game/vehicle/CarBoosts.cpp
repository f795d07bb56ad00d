// The boosts of the play vehicle's controller: the launch boost, the lateral boost after it, and the
// power-up boost of boost pickups and the boost button. Each pushes once a frame from a routine;
// a ground or prop contact ends them all (StopBoosts).
#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTween.h"
#include "game/camera/CarFollowCam.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/InputManagerCar.h"

namespace game {

namespace {

ReferenceManger* registry() { return ReferenceManger::Instance; }
UiManager* runUi() { return registry() ? registry()->uiManager.get() : nullptr; }

void show(engine::GameObject* object, bool shown) {
  if (object) object->setActive(shown);
}
void showOverlay(engine::Ref<engine::GameObject> UiManager::*which, bool shown) {
  if (UiManager* ui = runUi()) show((ui->*which).get(), shown);
}

// Per-frame forces are tuned at 60 frames a second.
float frameScale() { return engine::Time::deltaTime() * 60.f; }

// The car track's stage: the base stage (State1) pushes at half strength and has a fifth of the
// lateral thrust. Without a car track in the registry the vehicle is at the base stage.
bool atBaseStage() {
  CarUpgradeManager* track = registry() ? registry()->carUpgradeManager.get() : nullptr;
  return !track || track->carState == CarState::State1;
}

int carLevel() {
  ReferenceManger* r = registry();
  if (!r || !r->playerPrefManager) return 0;
  return r->playerPrefManager->LoadCarLevel(r->carName);
}

int slingshotLevel() {
  ReferenceManger* r = registry();
  if (!r || !r->playerPrefManager) return 0;
  return r->playerPrefManager->LoadSlingShotProgress().minDrag;
}

}  // namespace

float C_CarController::ThrustFactor() const {
  ReferenceManger* r = registry();
  const float torque = r ? r->torqueMultiplyer : 1.5f;
  const float ceiling = r ? r->maxRequiredTorque : 0.f;
  return std::clamp(torque * carTorqueMultiplyer, 0.f, std::max(ceiling, 0.f));
}

float C_CarController::LevelFactor(int level) {
  if (level < 2) return 0.f;
  return std::min(std::clamp(static_cast<float>(level) / 15.f, 0.f, 1.f) * 9.f, 7.f);
}

void C_CarController::thrustStep() {
  if (!rigid) return;
  rigid->setUseGravity(true);
  float a = LevelFactor(carLevel()) * ThrustFactor() * boostTorque;
  if (atBaseStage()) a *= 0.5f;
  // The world forward's components, applied in the vehicle's own axes: a nose-up vehicle climbs
  // steeper than it points.
  rigid->addRelativeForce(transform().forward() * a * frameScale());
}

void C_CarController::FillBar(float time) {
  UiManager* ui = runUi();
  engine::Image* bar = ui ? ui->flyBarTimerImage.get() : nullptr;
  if (!bar) return;
  engine::Tween::killTarget(static_cast<const engine::Object*>(bar));
  bar->fillAmount = 1.f;
  engine::UiTween::fillAmount(*bar, 0.f, time).setEase(engine::Ease::Linear);
}

void C_CarController::setExhaust(bool on) {
  for (const auto& exhaust : boostParticles)
    if (exhaust) exhaust->emissionEnabled = on;
}

void C_CarController::loopBooster() {
  SoundManager* sound = SoundManager::Instance;
  engine::AudioSource* source = sound ? sound->loopEffectAudioSource.get() : nullptr;
  if (!source) return;
  // On, then the booster through the sound table: its volume, and silence while sound is off.
  source->gameObject().setActive(true);
  sound->PlayAudio(Audios::Booster, 0.5f);
}

void C_CarController::stopBoostEffects() {
  if (SoundManager* sound = SoundManager::Instance; sound && sound->loopEffectAudioSource)
    sound->loopEffectAudioSource->gameObject().setActive(false);
  setExhaust(false);
  if (rigid) rigid->setUseGravity(true);
}

void C_CarController::swingCamera(float angle) {
  if (CarFollowCam* cam = registry() ? registry()->carFollowCam.get() : nullptr) cam->OrbitCameraLeft(angle, kSwingTime);
}

void C_CarController::setLift(float pitch) {
  CarRefrences* refs = getComponent<CarRefrences>();
  InputManagerCar* input = refs && refs->inputManagerCar ? refs->inputManagerCar.get() : getComponent<InputManagerCar>();
  if (input) input->boostFactor = pitch;
}

void C_CarController::StartLaunchBoost(CarType type) {
  if (_fullBoostCoroutine) return;
  ReferenceManger* r = registry();
  float divisor = type == CarType::Truck ? (r ? r->boostDivisorForTruck : 5.f) : (r ? r->boostDivisorForCar : 5.f);
  if (!(divisor > 0.f)) {
    engine::log::error("C_CarController: boost divisor {} is not above 0; using 5", divisor);
    divisor = 5.f;
  }
  const float duration = static_cast<float>(slingshotLevel()) * 0.2f + 1.f + static_cast<float>(carLevel()) / divisor;
  _fullBoostCoroutine = startRoutine(boostRoutine(duration, true, kLaunchSwing));
}

engine::Routine C_CarController::boostRoutine(float duration, bool lift, float cameraAngle) {
  swingCamera(cameraAngle);
  showOverlay(&UiManager::vintageScreen, true);
  showOverlay(&UiManager::flyBarParent, true);
  if (lift) setLift(kBoostLift);
  loopBooster();
  _boostRemaining += duration;
  FillBar(_boostRemaining);
  setExhaust(true);

  while (_boostRemaining > 0.f) {
    _boostRemaining -= engine::Time::deltaTime();
    thrustStep();
    co_await engine::nextFrame();
  }

  if (!_boostRoutinePU) {
    stopBoostEffects();
    showOverlay(&UiManager::vintageScreen, false);
    setLift(0.f);
    showOverlay(&UiManager::flyBarParent, false);
  }
  _lateralBoost = startRoutine(lateralBoost());
  _fullBoostCoroutine = {};
}

engine::Routine C_CarController::lateralBoost() {
  for (;;) {
    if (rigid) {
      float a = ThrustFactor() * boostTorque * kLateralShare;
      if (atBaseStage()) a /= kBaseStageLateral;
      rigid->addRelativeForce(transform().forward() * a * frameScale());
    }
    co_await engine::nextFrame();
  }
}

void C_CarController::UseBoostPowerUp(float duration) {
  if (rigid) rigid->addForce(transform().forward() * boostTorque * kBoostKick, engine::ForceMode::Impulse);
  ApplyBoost(duration);
}

void C_CarController::ApplyBoost(float duration) {
  if (_boostRoutinePU) {
    swingCamera(kPowerUpSwing);
    _boostTimePU += duration;
    FillBar(_boostTimePU);
    return;
  }
  _boostRoutinePU = startRoutine(powerUpRoutine(duration));
}

engine::Routine C_CarController::powerUpRoutine(float duration) {
  co_await engine::endOfFrame();
  show(fullBoostTrail.get(), true);
  swingCamera(kPowerUpSwing);
  showOverlay(&UiManager::vintageScreen2, true);
  _boostTimePU += duration;
  if (_fullBoostCoroutine) {
    FillBar(_boostTimePU + _boostRemaining);
  } else {
    setExhaust(true);
    showOverlay(&UiManager::flyBarParent, true);
    loopBooster();
    FillBar(_boostTimePU);
  }

  while (_boostTimePU > 0.f) {
    _boostTimePU -= engine::Time::deltaTime();
    thrustStep();
    co_await engine::nextFrame();
  }

  stopBoostEffects();
  showOverlay(&UiManager::vintageScreen2, false);
  // A launch boost that ended meanwhile left its overlay to this boost.
  if (!_fullBoostCoroutine) showOverlay(&UiManager::vintageScreen, false);
  setLift(0.f);
  showOverlay(&UiManager::flyBarParent, false);
  show(fullBoostTrail.get(), false);
  _boostRoutinePU = {};
}

void C_CarController::StopBoosts() {
  stopBoostEffects();
  // The handle stays: no second launch boost for this vehicle.
  if (_fullBoostCoroutine) stopRoutine(_fullBoostCoroutine);
  if (_lateralBoost) stopRoutine(_lateralBoost);
  _lateralBoost = {};
  if (_boostRoutinePU) stopRoutine(_boostRoutinePU);
  _boostRoutinePU = {};
  // Whichever boost put them up (a launch boost that ended during a power-up leaves its overlay to
  // it), nothing of them stays on screen.
  showOverlay(&UiManager::vintageScreen, false);
  showOverlay(&UiManager::vintageScreen2, false);
  showOverlay(&UiManager::flyBarParent, false);
  show(fullBoostTrail.get(), false);
  setLift(0.f);
}

}  // namespace game
