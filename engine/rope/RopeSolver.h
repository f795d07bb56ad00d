#pragma once
// Steps the ropes below it (Rope.h) once per fixed step, after the physics step, so attachments
// moved by rigid bodies are current. All particles live in one list in the solver's local space
// (moving the solver carries them along, without inertia); each rope owns a contiguous range of it,
// in the order the ropes joined. A step is split into
// `substeps` Verlet steps, each solving every rope's distance constraints `iterations` times.
// The constraints are compliant (XPBD): a rope's compliance gives the same stretch at any substep
// count, and more substeps only make stiff ropes stiffer and pins smoother.
// Ropes that have come to rest (no attachment moved and no particle by more than kSleepDistance for
// kQuietSteps steps) sleep: steps cost nothing until an attachment moves, a rope is rebuilt or a
// setting that shapes them changes.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

class Rope;

class RopeSolver final : public Behaviour {
  ENGINE_COMPONENT(RopeSolver)
 public:
  int substeps = 4;               // Verlet steps per fixed step, used clamped to 1..64
  int iterations = 1;             // constraint passes per substep, used clamped to 1..16
  Vec3 gravity{0, -9.81f, 0};     // m/s², world space
  float damping = 2.f;            // 1/s: velocity decays as exp(-damping t)
  bool collideWithGround = false; // keeps particles above the plane y = groundHeight (solver space)
  float groundHeight = 0.f;       // m, solver space
  float groundFriction = 0.5f;    // 0..1: the share of sliding motion a ground contact removes

  // The solver's list of particles, in its local space.
  int particleCount() const { return static_cast<int>(positions_.size()); }
  const std::vector<Vec3>& positions() const { return positions_; }
  Vec3 position(int index) const;       // local; out of range: (0, 0, 0)
  Vec3 worldPosition(int index) const;  // world
  const std::vector<Rope*>& ropes() const { return ropes_; }

  // One fixed step of dt seconds. The engine calls it after every physics step while the solver is
  // enabled; tests and benchmarks may call it directly.
  void step(float dt);
  bool asleep() const { return asleep_; }

  // m a particle may move in a step and count as at rest: 5 mm/s at 50 steps a second, the last
  // creep of a band settling under its own weight.
  static constexpr float kSleepDistance = 1e-4f;
  static constexpr int kQuietSteps = 30;

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class Rope;
  struct Particle {
    Vec3 previous{0};
    float invMass = 0.f;  // 0: pinned
  };
  Routine stepAfterPhysics();
  void join(Rope* rope);
  void leave(Rope* rope);
  void build(Rope& rope);
  void solveSegments(Rope& rope, float h, std::vector<float>& lambdas);

  std::vector<Rope*> ropes_;
  std::vector<Vec3> positions_;
  std::vector<Particle> particles_;
  struct PinMove {
    std::size_t index;
    Vec3 from, to;  // solver space, at the previous and at this step
  };
  std::vector<float> lambdas_;     // scratch: constraint impulses of this substep, by first particle
  std::vector<PinMove> pinMoves_;  // scratch
  std::vector<Vec3> before_;       // scratch: positions at the start of the step
  // What shapes the ropes besides their attachments, as of the last step taken: a change wakes them.
  std::vector<float> settings() const;
  std::vector<float> settled_;
  bool asleep_ = false;
  int quietSteps_ = 0;
  RoutineHandle routine_;
};

}  // namespace engine
