/*
 * Shows the band pieces reached so far, lets the band return after a launch and switches the winch
 * sparks. start() reads the reached level once, while the drag code calls the other two methods as
 * the pull goes on and ends. That code also takes the posts, gears, target and arrow from here.
 */
#include "game/launch/Slingshot.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rope/RopeSolver.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/launch/DirectionPointer.h"

namespace game {

void Slingshot::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("stringObjectsLeft", &Slingshot::stringObjectsLeft);
  f.field("stringObjectsRight", &Slingshot::stringObjectsRight);
  f.field("center", &Slingshot::center);
  f.field("resetCenter", &Slingshot::resetCenter);
  f.field("gearSparkLeft", &Slingshot::gearSparkLeft);
  f.field("gearSparkRight", &Slingshot::gearSparkRight);
  f.field("obiSolver", &Slingshot::obiSolver);
  f.field("secondGearLeft", &Slingshot::secondGearLeft);
  f.field("secondGearRight", &Slingshot::secondGearRight);
  f.field("poolLeft", &Slingshot::poolLeft);
  f.field("poolRight", &Slingshot::poolRight);
  f.field("target", &Slingshot::target);
  f.field("directionPointer", &Slingshot::directionPointer);
}

void Slingshot::start() {
  int reached = 0;
  ReferenceManger* r = ReferenceManger::Instance;
  if (r && r->playerPrefManager)
    reached = r->playerPrefManager->StringTextureReached(r->carName);
  else
    engine::log::error("Slingshot: no PlayerPrefManager in the registry; showing the first band only");
  // The bound is inclusive, so level 0 still shows the first piece and level 2 shows pieces 0, 1
  // and 2. Levels beyond the list and empty slots are skipped.
  for (int i = 0; i <= reached; ++i) {
    if (i >= static_cast<int>(stringObjectsLeft.size()) || !stringObjectsLeft[i]) continue;
    stringObjectsLeft[i]->setActive(true);
    if (i < static_cast<int>(stringObjectsRight.size()) && stringObjectsRight[i]) stringObjectsRight[i]->setActive(true);
  }
  // ShowSparks() calls play() only when it switches an effect on, so looping keeps it going
  // through a long drag.
  for (auto* spark : {gearSparkLeft.get(), gearSparkRight.get()})
    if (spark) spark->looping = true;
}

void Slingshot::ReleaseVehicle() {
  if (!center) return;
  // The parent changes first because the tween's goal is local: zero means the origin of whichever
  // parent the centre has by then.
  if (resetCenter) center->setParent(resetCenter.get(), true);
  engine::Tween::moveLocal(*center, engine::Vec3(0.f), 1.f);
}

void Slingshot::ShowSparks(bool shown) {
  for (auto* spark : {gearSparkLeft.get(), gearSparkRight.get()}) {
    if (!spark) continue;
    engine::GameObject& go = spark->gameObject();
    // Drag() asks for sparks every frame; acting only on an inactive object keeps the effect from
    // restarting each time.
    if (shown && !go.activeSelf()) {
      go.setActive(true);
      spark->play();
    } else if (!shown) {
      go.setActive(false);
    }
  }
}

}  // namespace game
