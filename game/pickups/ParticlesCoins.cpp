/*
 * Exposes the three lists of UI coin emitters as named fields and plays nothing itself; callers
 * reach the emitters through the public members.
 */
#include "game/pickups/ParticlesCoins.h"

#include "engine/core/Fields.h"
#include "engine/ui/UiParticleEmitter.h"

namespace game {

void ParticlesCoins::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("slingShotUpgradeParticle", &ParticlesCoins::slingShotUpgradeParticle);
  f.field("carUpgradeParticle", &ParticlesCoins::carUpgradeParticle);
  f.field("rewardUpgradeParticle", &ParticlesCoins::rewardUpgradeParticle);
}

}  // namespace game
