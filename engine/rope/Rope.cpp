/*
 * The rope holds settings and a window into its solver's particle list; the solver does the
 * simulation. Enabling joins the nearest solver and disabling leaves it, and position queries go
 * through offset_ and count_, which the solver maintains.
 */
#include "engine/rope/Rope.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/rope/RopeSolver.h"

namespace engine {

void Rope::onEnable() {
  if (RopeSolver* s = getComponentInParent<RopeSolver>()) {
    s->join(this);
  } else {
    // A solver added later picks the rope up when it is enabled.
    log::warn("Rope '{}' has no RopeSolver on it or above it; it does not move until one is added", name());
  }
}

// Uses the solver it joined rather than searching again, since the hierarchy may have changed
// since.
void Rope::onDisable() {
  if (RopeSolver* s = solver_.get()) s->leave(this);
}

// With offset_ 24, particle 3 is at index 27. Do not store the result: offset_ shifts when an
// earlier rope leaves or is rebuilt.
int Rope::solverIndex(int i) const { return i >= 0 && i < count_ ? offset_ + i : -1; }

Vec3 Rope::localPosition(int i) const {
  const RopeSolver* s = solver_.get();
  return s && solverIndex(i) >= 0 ? s->position(offset_ + i) : Vec3(0);
}

Vec3 Rope::worldPosition(int i) const {
  const RopeSolver* s = solver_.get();
  return s && solverIndex(i) >= 0 ? s->worldPosition(offset_ + i) : Vec3(0);
}

// Empty until the solver has built the rope.
std::vector<Vec3> Rope::worldPositions() const {
  std::vector<Vec3> out;
  out.reserve(static_cast<std::size_t>(count_));
  for (int i = 0; i < count_; ++i) out.push_back(worldPosition(i));
  return out;
}

float Rope::currentLength() const {
  float sum = 0.f;
  // Written as i + 1 < count_ so that a rope without particles gives 0.
  for (int i = 0; i + 1 < count_; ++i) sum += glm::length(localPosition(i + 1) - localPosition(i));
  return sum;
}


void Rope::describe(Fields& f) {
  Component::describe(f);
  f.field("start", &Rope::start);
  f.field("end", &Rope::end);
  f.field("middle", &Rope::middle);
  f.field("particleCount", &Rope::particleCount);
  f.field("restLength", &Rope::restLength, "m");
  f.field("stretchCompliance", &Rope::stretchCompliance, "m/N");
  f.field("particleMass", &Rope::particleMass, "kg");
  f.field("radius", &Rope::radius, "m");
  f.observe("activeParticleCount", &Rope::activeParticleCount);
  f.observe("length", &Rope::currentLength, "m");
  f.observe("worldPositions", &Rope::worldPositions, "m");
}

}  // namespace engine
