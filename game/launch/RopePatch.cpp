/*
 * Places the object on the rope's middle active particle, plus an offset, in the late update. The
 * particle's position is held in the solver's space, so it goes through the solver's transform to
 * reach world space.
 */
#include "game/launch/RopePatch.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"

namespace game {

void RopePatch::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rope", &RopePatch::rope);
  f.field("offset", &RopePatch::offset);
}

void RopePatch::lateUpdate() {
  // Two particles or fewer leave none between the ends, so the object stays put.
  if (!rope || rope->activeParticleCount() <= 2 || !rope->solver()) return;
  const engine::RopeSolver& solver = *rope->solver();
  // Integer division: 9 active particles give 4, the exact middle.
  const int index = rope->solverIndex(rope->activeParticleCount() / 2);
  const engine::Vec3 goal = solver.transform().transformPoint(solver.position(index)) + offset;
  // Moves by at most 1000 units a frame: in practice straight onto the band.
  const engine::Vec3 step = goal - transform().position();
  const float len = glm::length(step);
  transform().setPosition(len > 1000.f ? transform().position() + step * (1000.f / len) : goal);
}

}  // namespace game
