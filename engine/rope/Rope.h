#pragma once
// A chain of particles stepped by the nearest RopeSolver up the hierarchy. The first, the last and
// the middle particle (index count / 2) may each be pinned to a transform and follow it; a slingshot
// band is one rope from post to post pinned through its centre, which is then dragged about.
// Consecutive particles keep their rest distance through compliant constraints. When the object
// has a LineRenderer, its points follow the particles after every step.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class RopeSolver;

class Rope final : public Component {
  ENGINE_COMPONENT(Rope)
 public:
  Ref<Transform> start;       // pins the first particle; null: free (laid out from this object)
  Ref<Transform> end;         // pins the last particle; null: free (laid out hanging from the start)
  Ref<Transform> middle;      // pins the middle particle; null: free
  int particleCount = 24;     // used clamped to 2..4096 (3 with a middle)
  float restLength = 0.f;     // m; 0: the path's length through the attachments when built
  float stretchCompliance = 0.f;  // m/N: the whole rope's stretch per newton of tension; 0: inextensible
  float particleMass = 0.05f; // kg
  float radius = 0.05f;       // m, for the ground

  // Particles the solver holds for this rope: 0 until the solver first steps it.
  int activeParticleCount() const { return count_; }
  // Index of this rope's particle i in the solver's list; -1 when out of range.
  int solverIndex(int i) const;
  Vec3 localPosition(int i) const;  // solver space
  Vec3 worldPosition(int i) const;
  std::vector<Vec3> worldPositions() const;
  // The sum of the distances between consecutive particles, and of their rest distances (m, solver space).
  float currentLength() const;
  float builtRestLength() const { return restTotal_; }
  RopeSolver* solver() const { return solver_.get(); }

  // Lays the particles out again along the attachments at the solver's next step (changed count,
  // rest length or attachments to take over from the current shape).
  void rebuild() { needsBuild_ = true; }

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class RopeSolver;
  int middleIndex() const { return count_ / 2; }

  Ref<RopeSolver> solver_;
  bool needsBuild_ = true;
  bool nonFinite_ = false;  // reported once until it recovers
  int offset_ = 0;  // first particle in the solver's list
  int count_ = 0;
  std::vector<float> rest_;  // per segment
  float restTotal_ = 0.f;
  // Pins in solver space at the previous step; substeps move them linearly to the current pose.
  struct Pin {
    Vec3 from{0};
    bool held = false;
  };
  Pin pins_[3];  // start, middle, end
};

}  // namespace engine
