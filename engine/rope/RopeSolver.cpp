/*
 * Simulates all joined ropes together with position-based dynamics. Each fixed step is cut into
 * substeps that move the free particles, place the pinned ones, correct segment lengths and
 * finally apply the ground. The particles lie in two parallel arrays, positions_ and particles_,
 * in which each rope owns the run of count_ entries from offset_; join, leave and build must keep
 * those runs in step. When motion stays small for long enough the solver sleeps until a setting,
 * an attachment or the set of ropes changes.
 */
#include "engine/rope/RopeSolver.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/rope/Rope.h"

namespace engine {

namespace {
constexpr int kMaxSubsteps = 64;
constexpr int kMaxIterations = 16;
constexpr int kMaxParticles = 4096;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Mass is floored at 0.1 g, so a zero mass does not divide by zero. An inverse mass of 0 is
// reserved for pinned particles.
float invMassOf(const Rope& r) { return 1.f / std::max(r.particleMass, 1e-4f); }
}  // namespace

Vec3 RopeSolver::position(int index) const {
  if (index < 0 || index >= particleCount()) return Vec3(0);
  return positions_[static_cast<std::size_t>(index)];
}

Vec3 RopeSolver::worldPosition(int index) const { return transform().transformPoint(position(index)); }

void RopeSolver::onEnable() {
  // Ropes enabled before their solver existed join now.
  for (Rope* r : getComponentsInChildren<Rope>())
    if (r->isActiveAndEnabled() && !r->solver_) join(r);
  routine_ = startRoutine(stepAfterPhysics());
}

// The ropes stay joined and keep their particles, so enabling again resumes from the same shape.
void RopeSolver::onDisable() { stopRoutine(routine_); }

// Detaches the ropes directly, because leave() would erase from ropes_ during the loop.
void RopeSolver::onDestroy() {
  for (Rope* r : ropes_) {
    r->solver_ = nullptr;
    r->count_ = 0;
  }
  ropes_.clear();
}

Routine RopeSolver::stepAfterPhysics() {
  for (;;) {
    co_await nextFixedStep();
    step(Time::fixedDeltaTime());
  }
}

// Only registers the rope, with an empty run at the end of the list; its particles are made by
// build() in the next step.
void RopeSolver::join(Rope* rope) {
  if (std::find(ropes_.begin(), ropes_.end(), rope) != ropes_.end()) return;
  ropes_.push_back(rope);
  rope->solver_ = this;
  rope->needsBuild_ = true;
  rope->offset_ = particleCount();
  rope->count_ = 0;
}

void RopeSolver::leave(Rope* rope) {
  auto it = std::find(ropes_.begin(), ropes_.end(), rope);
  if (it == ropes_.end()) return;
  // Both arrays lose the same range, after which the later runs move down: with ropes of 24, 10
  // and 8 particles, removing the second moves the third from offset 34 to 24.
  auto off = static_cast<std::ptrdiff_t>(rope->offset_), n = static_cast<std::ptrdiff_t>(rope->count_);
  ropes_.erase(it);
  positions_.erase(positions_.begin() + off, positions_.begin() + off + n);
  particles_.erase(particles_.begin() + off, particles_.begin() + off + n);
  int next = 0;
  for (Rope* r : ropes_) r->offset_ = next, next += r->count_;
  rope->solver_ = nullptr;
  rope->count_ = 0;
}

// Lays the rope out along start → middle → end, with the middle particle on the middle attachment,
// and appends it to the list.
void RopeSolver::build(Rope& r) {
  const Transform& self = transform();
  // A middle pin needs a particle of its own between the two ends, hence the minimum of 3.
  int n = std::clamp(r.particleCount, r.middle ? 3 : 2, kMaxParticles);
  if (n != r.particleCount)
    log::warn("Rope '{}': particleCount {} used as {}", r.name(), r.particleCount, n);
  // An attachment at a non-finite place counts as none.
  auto at = [&](const Ref<Transform>& t) -> const Transform* { return t && finite(t->position()) ? t.get() : nullptr; };
  const Transform *start = at(r.start), *end = at(r.end), *middle = at(r.middle);
  Vec3 a = self.inverseTransformPoint(start ? start->position() : r.transform().position());
  Vec3 b;
  if (end) {
    b = self.inverseTransformPoint(end->position());
  } else {
    Vec3 down = self.inverseTransformDirection(gravity);
    down = glm::length(down) > 1e-6f ? glm::normalize(down) : Vec3(0, -1, 0);
    b = a + down * (r.restLength > 0.f ? r.restLength : 1.f);
  }
  // With 24 particles and a middle, k is 12: 12 segments before the middle and 11 after it.
  int k = r.middle ? n / 2 : n - 1;  // segments before the middle (all of them without one)
  Vec3 m = !r.middle ? b : middle ? self.inverseTransformPoint(middle->position()) : glm::mix(a, b, 0.5f);
  float first = glm::length(m - a), second = glm::length(b - m), total = first + second;
  // A set restLength is spread over the path in proportion: a 4 m path with a rest length of 3
  // gives 0.75, so the rope starts out stretched. Without one, the path's own length is the rest
  // length.
  float scale = r.restLength > 0.f && total > 1e-6f ? r.restLength / total : 1.f;
  if (total <= 1e-6f && r.restLength > 0.f) first = second = r.restLength * 0.5f, scale = 1.f;

  r.offset_ = particleCount();
  r.count_ = n;
  r.rest_.assign(static_cast<std::size_t>(n - 1), 0.f);
  float inv = invMassOf(r);
  for (int i = 0; i < n; ++i) {
    // Without a middle, k is n - 1 and the second branch, whose divisor would be 0, is not
    // reached.
    Vec3 p = i <= k ? glm::mix(a, m, static_cast<float>(i) / static_cast<float>(k))
                    : glm::mix(m, b, static_cast<float>(i - k) / static_cast<float>(n - 1 - k));
    positions_.push_back(p);
    // The previous position equals the current one, so the particle starts at rest.
    particles_.push_back({p, inv});
  }
  for (int s = 0; s < n - 1; ++s)
    r.rest_[static_cast<std::size_t>(s)] =
        scale * (s < k ? first / static_cast<float>(k) : second / static_cast<float>(n - 1 - k));
  r.restTotal_ = std::accumulate(r.rest_.begin(), r.rest_.end(), 0.f);
  // Forgets the old pin poses, so the next step does not sweep the new particles in from there.
  for (auto& pin : r.pins_) pin.held = false;
  r.needsBuild_ = false;
}

// One pass of compliant distance constraints over a rope. It corrects compression as well as
// stretch, and lambdas carries what each segment has accumulated over the passes of the current
// substep.
void RopeSolver::solveSegments(Rope& r, float h, std::vector<float>& lambdas) {
  // The rope's compliance shared out by length, so a finer rope stretches as much as a coarse one.
  const float alphaPerMetre = std::max(r.stretchCompliance, 0.f) / (std::max(r.restTotal_, 1e-6f) * h * h);
  Vec3* x = positions_.data() + r.offset_;
  const Particle* p = particles_.data() + r.offset_;
  const float* rest = r.rest_.data();
  float* lambda = lambdas.data() + r.offset_;
  const int segments = r.count_ - 1;
  // Even segments first, then odd ones: each half touches every particle at most once, so its
  // segments do not wait on one another.
  for (int parity = 0; parity < 2; ++parity)
    for (int s = parity; s < segments; s += 2) {
      const float wi = p[s].invMass, wj = p[s + 1].invMass;
      Vec3 d = x[s + 1] - x[s];
      float len2 = glm::dot(d, d);
      // Nothing to do between two pinned particles, and no direction to push along when two
      // coincide.
      if (wi + wj <= 0.f || len2 < 1e-18f) continue;
      float len = std::sqrt(len2);
      const float alpha = alphaPerMetre * rest[s];
      // Rest 0.1, length 0.12, both inverse masses 20 and no compliance give dl = -0.02 / 40 =
      // -0.0005, so each end moves 0.01 inwards. If one end is pinned, the other moves the full
      // 0.02. The alpha * lambda term keeps extra iterations from stiffening a compliant rope.
      float dl = (rest[s] - len - alpha * lambda[s]) / (wi + wj + alpha);
      lambda[s] += dl;
      Vec3 corr = d * (dl / len);
      x[s] -= wi * corr;
      x[s + 1] += wj * corr;
    }
}

// A snapshot compared exactly to decide whether sleeping ropes may stay asleep. A new setting that
// affects the motion or the drawn line must be added here, or changing it will not wake them.
std::vector<float> RopeSolver::settings() const {
  // The solver's pose too: its particles ride along with it, and the lines drawn from them must.
  const Vec3 g = transform().inverseTransformDirection(gravity), at = transform().position();
  const Quat q = transform().rotation();
  std::vector<float> s{g.x, g.y, g.z, at.x, at.y, at.z, q.x, q.y, q.z, q.w, damping, static_cast<float>(substeps),
                       static_cast<float>(iterations), collideWithGround ? 1.f : 0.f, groundHeight, groundFriction};
  // Six values per rope, so a rope that leaves changes the length and wakes the rest.
  for (const Rope* r : ropes_) {
    const Vec3 own = r->transform().position();
    s.insert(s.end(), {r->stretchCompliance, r->particleMass, r->radius, own.x, own.y, own.z});
  }
  return s;
}

void RopeSolver::step(float dt) {
  // Written as a negated comparison so that NaN is refused too; h is a divisor later.
  if (!(dt > 0.f) || !std::isfinite(dt)) return;
  const bool rebuild = std::any_of(ropes_.begin(), ropes_.end(), [](const Rope* r) { return r->needsBuild_; });
  if (asleep_ && !rebuild && settings() == settled_) {
    // Asleep: only a moved attachment wakes the ropes.
    bool moved = false;
    for (const Rope* r : ropes_) {
      const Ref<Transform>* refs[3] = {&r->start, &r->middle, &r->end};
      for (int p = 0; p < 3 && !moved; ++p) {
        // With two particles the middle index is 1, which is the last particle and belongs to the
        // end pin.
        if (p == 1 && r->count_ < 3) continue;
        const Transform* t = refs[p]->get();
        const auto& pin = r->pins_[p];
        // Gaining or losing an attachment counts as movement, and so does any change of its place
        // in solver space.
        moved = (t != nullptr) != pin.held || (t && transform().inverseTransformPoint(t->position()) != pin.from);
      }
      if (moved) break;
    }
    if (!moved) return;
  }
  asleep_ = false;
  // Ropes that changed (or just joined) are laid out anew at the end of the list.
  if (rebuild) {
    // Collected first, because leave() and join() reorder ropes_.
    std::vector<Rope*> dirty;
    for (Rope* r : ropes_)
      if (r->needsBuild_) dirty.push_back(r);
    for (Rope* r : dirty) {
      // leave() drops the old particles and join() moves the rope to the end, where build()
      // appends; another order would break the runs.
      leave(r);
      join(r);
      build(*r);
    }
  }

  const Transform& self = transform();
  const int S = std::clamp(substeps, 1, kMaxSubsteps);
  const int I = std::clamp(iterations, 1, kMaxIterations);
  const float h = dt / static_cast<float>(S);
  // Gravity as a displacement per substep: a dt of 0.02 in 4 substeps gives h = 0.005, and 9.81
  // becomes about 0.00025 m.
  const Vec3 g = self.inverseTransformDirection(gravity) * (h * h);
  // Exponential, so the damping over a whole step is the same for any number of substeps.
  const float keep = std::exp(-std::max(damping, 0.f) * h);

  pinMoves_.clear();
  for (Rope* r : ropes_) {
    Ref<Transform>* refs[3] = {&r->start, &r->middle, &r->end};
    int index[3] = {0, r->middleIndex(), r->count_ - 1};
    for (int p = 0; p < 3; ++p) {
      auto& pin = r->pins_[p];
      auto slot = static_cast<std::size_t>(r->offset_ + index[p]);
      if (p == 1 && r->count_ < 3) continue;
      if (Transform* t = refs[p]->get()) {
        Vec3 to = self.inverseTransformPoint(t->position());
        if (!finite(to)) to = pin.held ? pin.from : positions_[slot];  // holds its last good place
        // A newly held pin starts at its target instead of sweeping from an outdated place.
        Vec3 from = pin.held ? pin.from : to;
        pin.from = to;
        pin.held = true;
        // Zero inverse mass exempts the particle from integration, segment corrections and the
        // ground.
        particles_[slot].invMass = 0.f;
        pinMoves_.push_back({slot, from, to});
      } else if (pin.held) {
        pin.held = false;  // let go: the particle keeps the pin's last motion
        particles_[slot].invMass = invMassOf(*r);
      }
    }
  }

  lambdas_.resize(positions_.size());
  before_ = positions_;
  for (int s = 0; s < S; ++s) {
    for (std::size_t i = 0; i < positions_.size(); ++i) {
      Particle& p = particles_[i];
      Vec3& x = positions_[i];
      // Velocity is not stored: it is the distance covered since the previous substep, so every
      // later correction of x also changes the speed.
      Vec3 v = p.invMass > 0.f ? (x - p.previous) * keep + g : Vec3(0);
      p.previous = x;
      x += v;
    }
    float t = static_cast<float>(s + 1) / static_cast<float>(S);
    // Pins are placed before the segments are solved, so the rope follows them within the same
    // substep. With 4 substeps they stand at 0.25, 0.5, 0.75 and 1 of their way.
    for (const PinMove& m : pinMoves_) positions_[m.index] = glm::mix(m.from, m.to, t);
    // Lambdas add up over the iterations of one substep only and must start from zero in the next.
    std::fill(lambdas_.begin(), lambdas_.end(), 0.f);
    for (int it = 0; it < I; ++it)
      for (Rope* r : ropes_) solveSegments(*r, h, lambdas_);
    // Applied last, so no segment correction can pull a free particle below the ground again in
    // this substep.
    if (collideWithGround)
      for (Rope* r : ropes_) {
        const float floor = groundHeight + std::max(r->radius, 0.f);
        for (int i = r->offset_, e = r->offset_ + r->count_; i < e; ++i) {
          Vec3& x = positions_[static_cast<std::size_t>(i)];
          Particle& p = particles_[static_cast<std::size_t>(i)];
          if (p.invMass <= 0.f || x.y >= floor) continue;
          x.y = floor;
          // Friction: take back part of this substep's sliding.
          float f = std::clamp(groundFriction, 0.f, 1.f);
          // At friction 0.25 a slide of 0.04 m becomes 0.03; at 1 the particle stays where it was.
          // The next substep's velocity shrinks with it.
          x.x = glm::mix(x.x, p.previous.x, f);
          x.z = glm::mix(x.z, p.previous.z, f);
        }
      }
  }

  float moved2 = 0.f;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    const Vec3 d = positions_[i] - before_[i];
    moved2 = std::max(moved2, glm::dot(d, d));
  }
  // A single particle that moved farther than kSleepDistance restarts the count. Squared lengths
  // spare the square roots.
  quietSteps_ = moved2 <= kSleepDistance * kSleepDistance ? quietSteps_ + 1 : 0;

  bool allFinite = true;
  for (Rope* r : ropes_) {
    bool ok = true;
    for (int i = r->offset_, e = r->offset_ + r->count_; i < e && ok; ++i) ok = finite(positions_[static_cast<std::size_t>(i)]);
    if (!ok) {
      // A non-finite setting (gravity, mass, compliance): start over rather than spread NaNs.
      if (!r->nonFinite_) log::error("Rope '{}': particles became non-finite; laid out again", r->name());
      r->nonFinite_ = true;
      // The layout happens in the next step; until then the line keeps its last good points.
      r->needsBuild_ = true;
      allFinite = false;
      continue;
    }
    r->nonFinite_ = false;
    if (auto* line = r->getComponent<LineRenderer>()) {
      if (line->positionCount() != r->count_) line->setPositionCount(r->count_);
      for (int i = 0; i < r->count_; ++i) {
        Vec3 w = self.transformPoint(positions_[static_cast<std::size_t>(r->offset_ + i)]);
        line->setPosition(i, line->useWorldSpace ? w : line->transform().inverseTransformPoint(w));
      }
    }
  }
  // std::max passes over NaN distances, so broken particles could look still; allFinite keeps the
  // solver awake to rebuild them.
  if (allFinite && quietSteps_ >= kQuietSteps) {
    asleep_ = true;
    settled_ = settings();
  }
}

void RopeSolver::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("substeps", &RopeSolver::substeps);
  f.field("iterations", &RopeSolver::iterations);
  f.field("gravity", &RopeSolver::gravity, "m/s2");
  f.field("damping", &RopeSolver::damping, "1/s");
  f.field("collideWithGround", &RopeSolver::collideWithGround);
  f.field("groundHeight", &RopeSolver::groundHeight, "m");
  f.field("groundFriction", &RopeSolver::groundFriction);
  f.observe("particleCount", &RopeSolver::particleCount);
  f.observe("positions", &RopeSolver::positions, "m");
}

}  // namespace engine
