#include "game/damage/Breakable.h"

#include "engine/core/Fields.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/physics/Rigidbody.h"

namespace game {

void Breakable::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("hitsRequired", &Breakable::hitsRequired);
  f.field("_hitCount", &Breakable::_hitCount);
  f.field("isBroken", &Breakable::isBroken);
  f.field("_canDetach", &Breakable::_canDetach);
  f.field("_collider", &Breakable::_collider);
  f.field("_car", &Breakable::_car);
  f.field("_body", &Breakable::_body);
  f.field("spark", &Breakable::spark);
  f.field("lastHitTime", &Breakable::lastHitTime, "s");
  f.field("_hitDelay", &Breakable::_hitDelay, "s");
  f.field("siblings", &Breakable::siblings);
}

void Breakable::setCar(engine::Rigidbody* body) { _car = body; }
bool Breakable::CanDetach() const { return _car && _hitCount >= hitsRequired - 1; }
bool Breakable::CanAdd() { return false; }
void Breakable::Detach() {}
void Breakable::onEnable() {}
void Breakable::start() {}

void BreakableTyres::describe(engine::Fields& f) {
  Breakable::describe(f);
  f.field("wheelRef", &BreakableTyres::wheelRef);
  f.field("crashMagnitudeThreshold", &BreakableTyres::crashMagnitudeThreshold, "m/s");
}

void BreakableTyres::Detach() {}
void BreakableTyres::onEnable() {}
void BreakableTyres::onDisable() {}

void DeAttachAbles::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("velocity", &DeAttachAbles::velocity, "m/s");
  f.field("angularVelocity", &DeAttachAbles::angularVelocity, "rad/s");
}

void DeAttachAbles::onEnable() {}

void ChildComponentsCollector::describe(engine::Fields& f) { Behaviour::describe(f); }
void ChildComponentsCollector::CollectComponents() {}
void ChildComponentsCollector::start() {}

void C_Obstable::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("isSleeping", &C_Obstable::isSleeping);
}

void C_Fragments::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rigid", &C_Fragments::rigid);
}

}  // namespace game
