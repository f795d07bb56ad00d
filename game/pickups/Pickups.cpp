/*
 * Gives pickups their idle motion and their reaction to the vehicle. A contact arrives through
 * Interact, which checks a flag on the pickup, clears it so that further contacts do nothing, and
 * hands the effect on: coins to the cash handler, a boost to the car, magnets and hoops to events.
 * PickupBase supplies the shared flight, shrinking, particles and feedback. The flight is a
 * routine spread over frames, so whatever must happen on arrival waits for it.
 */
#include "game/pickups/Pickups.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/render/MeshRenderer.h"
#include "game/economy/CashHandler.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/stunts/StuntManager.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/FlyHandler.h"

namespace game {

void PickupIdle::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("spinSpeed", &PickupIdle::spinSpeed);
  f.field("bobHeight", &PickupIdle::bobHeight);
  f.field("bobPeriod", &PickupIdle::bobPeriod);
}

void PickupIdle::start() {
  // Neighbours out of step, so that a line of coins ripples instead of moving as one.
  const engine::Vec3 p = transform().localPosition();
  // The phase is a fraction of one bob cycle, from 0 up to 1. Coins 1 m apart along z differ by
  // 0.21 of a cycle.
  phase_ = std::fmod(std::fabs(p.x * 0.37f + p.z * 0.21f), 1.f);
}

void PickupIdle::update() {
  const float dt = engine::Time::deltaTime();
  if (spinSpeed != 0.f)
    transform().setLocalRotation(transform().localRotation() *
                                 engine::quatFromEuler({0.f, spinSpeed * dt, 0.f}));
  if (bobHeight != 0.f && bobPeriod > 0.f) {
    // Time is counted in cycles here: with a period of 2 s, one second adds 0.5, and the factor
    // below turns that into half a circle in radians.
    const float t = static_cast<float>(engine::Time::time()) / bobPeriod + phase_;
    const float bob = bobHeight * std::sin(t * 6.2831853f);
    transform().setLocalPosition(transform().localPosition() + engine::Vec3(0.f, bob - bob_, 0.f));
    bob_ = bob;
  }
}

// Gives 0.1 s at no distance, 0.15 s at 5 m and 0.2 s from 10 m on, so far pickups fly faster
// rather than longer.
float PickupBase::FlyDuration(float distance) { return std::min(distance / 10.f, 1.f) * 0.1f + 0.1f; }

// Blends from the fixed starting point to wherever the target is in the current frame, so the
// pickup closes in on a moving vehicle. The duration is set once, from the distance at the start.
engine::Routine PickupBase::FlyToVehicle(engine::Ref<engine::Transform> target) {
  if (!target) co_return;
  const engine::Vec3 from = transform().position();
  const float duration = FlyDuration(glm::length(target->position() - from));
  float t = 0.f;
  while (t < duration) {
    if (!target) co_return;  // the vehicle went away: the pickup stays where it got to
    transform().setPosition(from + (target->position() - from) * std::clamp(t / duration, 0.f, 1.f));
    t += engine::Time::deltaTime();
    co_await engine::nextFrame();
  }
  // The loop ends without drawing the full blend, so this last step puts the pickup exactly on the
  // target.
  if (target) transform().setPosition(target->position());
}

void PickupBase::ShrinkAway() {
  if (auto* idle = gameObject().getComponentInChildren<PickupIdle>()) idle->setEnabled(false);
  // Running tweens on this transform are ended first, so that none of them competes with the
  // shrink over the scale.
  engine::Tween::killTarget(&transform());
  engine::Tween::scale(transform(), engine::Vec3(0.f), kShrinkTime);
}

void PickupBase::SwitchOn(const std::vector<engine::Ref<engine::GameObject>>& objects) {
  for (const auto& go : objects)
    if (go) go->setActive(true);
}

void PickupBase::Feedback(Audios audio, HapticTypes haptic) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(audio, 0.5f);
  VibrationManager::Instance()->PlayHaptics(haptic);
}

// Coin ---------------------------------------------------------------------------------------------

void InteractionCoin::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("particles", &InteractionCoin::particles);
  f.field("_mesh", &InteractionCoin::_mesh);
  f.field("canInteract", &InteractionCoin::canInteract);
}

void InteractionCoin::start() {
  if (!_mesh) _mesh = gameObject().getComponentInChildren<engine::MeshRenderer>();
}

void InteractionCoin::Interact(FlyHandler& vehicle) {
  if (!canInteract) return;
  // Cleared before the flight starts, because the coin keeps moving for several frames and a
  // second contact would otherwise start another Collect and pay twice.
  canInteract = false;
  if (auto* idle = gameObject().getComponentInChildren<PickupIdle>()) idle->setEnabled(false);
  startRoutine(Collect(&vehicle.transform()));
}

// Everything after the flight happens at the vehicle. If the vehicle disappears on the way, the
// flight ends early and the coin is still paid, from the place it got to.
engine::Routine InteractionCoin::Collect(engine::Ref<engine::Transform> target) {
  co_await FlyToVehicle(target);
  VibrationManager::Instance()->PlayHaptics(HapticTypes::LightImpact);
  if (particles) particles->setActive(true);
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(Audios::SingleCoin, 0.5f);
  CashHandler* cash = ReferenceManger::Instance ? ReferenceManger::Instance->cashHandler.get() : nullptr;
  if (cash)
    cash->PopCoins(kCoinValue, transform().position());
  else {
    engine::log::error("InteractionCoin: no cash handler in the registry; the coin counts without its label");
    StuntManager::coinsCollected += kCoinValue;
  }
  if (_mesh) _mesh->setEnabled(false);
  // The look is already hidden; the delay keeps the object alive so that the collect effect can
  // still show.
  engine::GameObject::destroy(&gameObject(), kDestroyDelay);
}

// Boost --------------------------------------------------------------------------------------------

void InteractionBoost::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("_item", &InteractionBoost::_item);
  f.field("_particles", &InteractionBoost::_particles);
  f.field("isInteractable", &InteractionBoost::isInteractable);
}

void InteractionBoost::Interact(FlyHandler& vehicle) {
  if (!isInteractable) return;
  auto* car = vehicle.getComponent<C_CarController>();
  // This check comes before the flag is cleared, so a contact without a car controller leaves the
  // boost available.
  if (!car) return;
  SwitchOn(_particles);
  isInteractable = false;
  ShrinkAway();
  // The registry's duration applies when there is one; 2.5 s stands in without it.
  const float duration = ReferenceManger::Instance ? ReferenceManger::Instance->boostDuration : 2.5f;
  car->ApplyBoost(duration);
  Feedback(Audios::BoostCollect, HapticTypes::Success);
}

// Magnet -------------------------------------------------------------------------------------------

void InteractionMagnet::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("_particles", &InteractionMagnet::_particles);
  f.field("isInteractable", &InteractionMagnet::isInteractable);
}

void InteractionMagnet::Interact(FlyHandler& vehicle) {
  if (!isInteractable) return;
  SwitchOn(_particles);
  // C_PowerUps listens to this event while enabled and widens the vehicle's reach in answer.
  EventManager::OnMagnetCollect.raise();
  isInteractable = false;
  ShrinkAway();
  Feedback(Audios::BoostCollect, HapticTypes::Success);
  // The flight takes 0.1 to 0.2 s against 0.25 s for the shrink, so the magnet normally arrives
  // before it has shrunk to nothing.
  startRoutine(FlyToVehicle(&vehicle.transform()));
}

// Hoop ---------------------------------------------------------------------------------------------

void InteractionHoop::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("stuntDirection", &InteractionHoop::stuntDirection);
  f.field("_particle", &InteractionHoop::_particle);
  f.field("isInteractable", &InteractionHoop::isInteractable);
}

// The hoop neither flies nor shrinks: it stays where it is and just stops reacting.
void InteractionHoop::Interact(FlyHandler& vehicle) {
  if (!isInteractable) return;
  if (_particle) _particle->setActive(true);
  StuntManager::PerformStuntEvent.raise(&vehicle.transform(), stuntDirection);
  isInteractable = false;
  Feedback(Audios::Hoop, HapticTypes::Success);
}

}  // namespace game
