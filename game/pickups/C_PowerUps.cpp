#include "game/pickups/C_PowerUps.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/pickups/PickupLayers.h"

namespace game {

void C_PowerUps::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("coinsCollector", &C_PowerUps::coinsCollector);
  f.field("_magnetTime", &C_PowerUps::_magnetTime);
}

// The vehicle controller (an earlier component) puts the whole vehicle on the player's layer when
// it wakes; the reach goes back onto its own right after, and again once everything has started.
void C_PowerUps::awake() { keepReachOnItsLayer(false); }
void C_PowerUps::start() { keepReachOnItsLayer(true); }

void C_PowerUps::keepReachOnItsLayer(bool report) {
  if (!coinsCollector) {
    if (report)
      engine::log::error("C_PowerUps: {} has no coinsCollector; pickups are reached by the body alone",
                         gameObject().name());
    return;
  }
  coinsCollector->gameObject().setLayer(PickupLayers::reach());
}

void C_PowerUps::onEnable() { EventManager::OnMagnetCollect.add(this, &C_PowerUps::CollectMagnet); }

void C_PowerUps::onDisable() {
  EventManager::OnMagnetCollect.remove(this, &C_PowerUps::CollectMagnet);
  // A routine does not outlive its object's deactivation: end the magnet now rather than leave
  // the wide reach on with nothing to count it down.
  if (_magnetCoroutine) {
    stopRoutine(_magnetCoroutine);
    _magnetCoroutine = {};
    _magnetTime = 0.f;
    if (coinsCollector) coinsCollector->setRadius(kNormalReach);
    EventManager::OnMagnetEnd.raise();
  }
}

void C_PowerUps::CollectMagnet() {
  if (coinsCollector) coinsCollector->setRadius(kMagnetReach);
  _magnetTime = ReferenceManger::Instance ? ReferenceManger::Instance->magnetDuration : 4.f;
  if (!_magnetCoroutine) _magnetCoroutine = startRoutine(MagnetRoutine());
}

engine::Routine C_PowerUps::MagnetRoutine() {
  // Counted in 0.1 s steps; the tolerance keeps 40 subtractions of 0.1 from 4 at 40 steps, not 41.
  while (_magnetTime > kTick * 0.5f) {
    co_await engine::seconds(kTick);
    _magnetTime -= kTick;
  }
  _magnetTime = 0.f;
  if (coinsCollector) coinsCollector->setRadius(kNormalReach);
  _magnetCoroutine = {};
  EventManager::OnMagnetEnd.raise();
}

}  // namespace game
