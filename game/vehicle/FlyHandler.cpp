#include "game/vehicle/FlyHandler.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/damage/Breakable.h"

namespace game {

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

void FlyHandler::StartFly() {}
void FlyHandler::CarFly() {}
void FlyHandler::LevelCompletePannel() {}
void FlyHandler::DetachItems() {}

}  // namespace game
