// Ropes stepped by their solver through real engine frames (the solver steps after each fixed step).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Core.h"
#include "engine/core/Fields.h"
#include "engine/render/LineRenderer.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"

using namespace engine;

namespace {

// Each test gets a fresh engine, with an empty scene and one solver set up before its body runs.
// The helpers only build objects and set fields; particles appear once steps() has run a frame, so
// settings made between building a rope and the first step still count for its layout.
struct RopeTest : ::testing::Test {
  Engine engine;
  RopeSolver* solver = nullptr;

  void SetUp() override {
    SceneManager::get().addScene("Rope", [](Scene&) {});
    SceneManager::get().loadScene(0);
    solver = GameObject::create("Solver")->addComponent<RopeSolver>();
  }
  // Each frame passes 0.02 s, so steps(50) is one second of game time.
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.frame(0.02f);
  }
  Transform* post(const char* name, Vec3 at) {
    Transform* t = &GameObject::create(name)->transform();
    t->setPosition(at);
    return t;
  }
  // The rope goes under the solver because it looks for its solver there. A null start or end
  // leaves that end free to fall.
  Rope* rope(Transform* start, Transform* end, int particles = 24) {
    GameObject* go = GameObject::create("Rope");
    go->transform().setParent(&solver->transform(), false);
    auto* r = go->addComponent<Rope>();
    r->start = start;
    r->end = end;
    r->particleCount = particles;
    return r;
  }
  // A band of 2 × 24 particles between posts 4 m apart, pinned through a centre pulled 3 m back.
  Rope* band(Transform*& centre) {
    // Handed back through the reference so that the test can move or release the pinned centre
    // later.
    centre = post("Centre", {0, 1, -3});
    Rope* r = rope(post("Left", {-2, 1, 0}), post("Right", {2, 1, 0}), 48);
    r->middle = centre;
    // The rest length is the straight distance between the posts, but the path through the centre
    // is 2 × √(2² + 3²) ≈ 7.2 m, so the band starts out stretched. The compliance below is what
    // lets it give that much.
    r->restLength = 4.f;
    r->stretchCompliance = 1e-3f;
    return r;
  }
  // Fails on infinities as well as NaN. A rope with no particles passes, so a test that relies on
  // this must have laid the rope out first.
  static bool allFinite(const Rope& r) {
    for (const Vec3& p : r.worldPositions())
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
  }
  // The largest distance a particle moved over one more step.
  float motion(const Rope& r) {
    // A copy, since the step moves the particles. Calling this also advances the whole simulation
    // by one frame.
    std::vector<Vec3> before = r.worldPositions();
    steps(1);
    float m = 0.f;
    for (int i = 0; i < r.activeParticleCount(); ++i) m = std::max(m, glm::length(r.worldPosition(i) - before[static_cast<std::size_t>(i)]));
    return m;
  }
};

// Compares axis by axis, so a failure shows which one is off. A NaN on either side fails too,
// because no comparison with it holds.
void expectNear(Vec3 a, Vec3 b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST_F(RopeTest, PinnedParticlesFollowTheirAttachmentsAndTheLineFollowsTheParticles) {
  Transform* centre = nullptr;
  Rope* r = band(centre);
  auto* line = r->gameObject().addComponent<LineRenderer>();
  solver->substeps = 15;
  EXPECT_EQ(r->activeParticleCount(), 0);  // laid out at the first step
  steps(1);
  ASSERT_EQ(r->activeParticleCount(), 48);
  // The vehicle drags the centre about; the posts move too.
  for (int i = 0; i < 50; ++i) {
    centre->setPosition({std::sin(i * 0.1f), 1, -3 - i * 0.04f});
    r->end->setPosition({2, 1, i * 0.01f});
    steps(1);
    // With 48 particles the middle attachment pins index 24, half the count; the ends are 0 and
    // 47.
    expectNear(r->worldPosition(24), centre->position(), 1e-4f);
    expectNear(r->worldPosition(47), r->end->position(), 1e-4f);
    expectNear(r->worldPosition(0), r->start->position(), 1e-4f);
  }
  ASSERT_EQ(line->positionCount(), 48);
  // Index 11 is a free particle; the others are pinned, and would match even if the line were
  // drawn from the attachments alone.
  for (int i : {0, 11, 24, 47}) expectNear(line->getPosition(i), r->worldPosition(i), 1e-5f);
}

TEST_F(RopeTest, LengthHoldsUnderLoad) {
  // A hanging rope, and one slack between posts with a weight of particles sagging in it.
  Rope* hanging = rope(post("Hook", {0, 10, 0}), nullptr, 30);
  hanging->restLength = 3.f;
  Rope* slack = rope(post("A", {-2, 5, 0}), post("B", {2, 5, 0}), 30);
  // Six metres of rope across a four metre gap leaves two metres to sag. Pulled into a taut V it
  // would reach √(3² - 2²) ≈ 2.2 m below the posts, so the middle being at least 1 m down is a
  // loose bound.
  slack->restLength = 6.f;
  slack->particleMass = 0.5f;
  solver->substeps = 15;
  // Four seconds, for the swing to die down before lengths are measured; both are then held to
  // within 1% of their rest length.
  steps(200);
  EXPECT_NEAR(hanging->builtRestLength(), 3.f, 1e-4f);
  EXPECT_NEAR(hanging->currentLength(), 3.f, 0.03f);
  EXPECT_NEAR(hanging->worldPosition(29).y, 7.f, 0.05f);  // straight down from the hook
  EXPECT_NEAR(slack->currentLength(), 6.f, 0.06f);
  EXPECT_LT(slack->worldPosition(15).y, 4.f);  // it sags
}

TEST_F(RopeTest, SubstepsBuyAccuracyNotStability) {
  // A heavy pendulum chain swinging from a horizontal start: the stretch error shrinks as the
  // substeps grow, and every count stays finite and bounded.
  float previousError = 1e9f;
  for (int substeps : {1, 2, 4, 15, 40}) {
    SCOPED_TRACE(substeps);
    solver->substeps = substeps;
    // No rest length is set, so the rope takes the 2 m between its posts, which the error below is
    // measured against.
    Rope* r = rope(post("Hook", {0, 5, 0}), post("Held", {2, 5, 0}), 24);
    steps(1);
    // Released only after the first step, because the layout needs both ends to lie horizontal at
    // full length.
    r->end = nullptr;  // swings down from horizontal
    float worst = 0.f;
    for (int i = 0; i < 100; ++i) {
      steps(1);
      ASSERT_TRUE(allFinite(*r));
      worst = std::max(worst, std::fabs(r->currentLength() - 2.f));
      EXPECT_LT(glm::length(r->worldPosition(23) - Vec3(0, 5, 0)), 4.f);
    }
    // The huge starting value lets the first count pass; after that each count must do no worse
    // than the one before, give or take 0.1%.
    EXPECT_LT(worst, previousError * 1.001f);
    previousError = worst;
    // The rope goes before the next pass so that one chain at a time is measured; the extra frame
    // lets the removal take effect.
    GameObject::destroy(&r->gameObject());
    steps(1);
  }
  EXPECT_LT(previousError, 0.01f);
}

TEST_F(RopeTest, ReleasedStretchedBandSettlesBetweenItsPosts) {
  // Let go by unpinning the centre, or by snapping the centre back to the rest point.
  for (bool unpin : {true, false}) {
    SCOPED_TRACE(unpin ? "unpinned" : "snapped back");
    Transform* centre = nullptr;
    Rope* r = band(centre);
    solver->substeps = 15;
    steps(20);
    EXPECT_GT(r->currentLength(), 7.f);  // stretched from 4 m to about 2 × 3.6 m
    if (unpin)
      r->middle = nullptr;
    else
      centre->setPosition({0, 1, 0});
    for (int i = 0; i < 500; ++i) {
      steps(1);
      ASSERT_TRUE(allFinite(*r)) << "step " << i;
      // The centre starts 3 m from this point, so a particle may overshoot by less than 1 m when
      // the stretch is let go. More would mean that the release adds energy.
      for (const Vec3& p : r->worldPositions()) ASSERT_LT(glm::length(p - Vec3(0, 1, 0)), 4.f);
    }
    EXPECT_LT(motion(*r), 1e-3f);
    Vec3 mid = r->worldPosition(24);
    EXPECT_NEAR(mid.z, 0.f, 0.05f);
    EXPECT_GT(mid.y, 0.4f);  // hangs between the posts at y = 1, slack by its own weight
    EXPECT_LE(mid.y, 1.f + 1e-4f);
    EXPECT_NEAR(r->currentLength(), 4.f, 0.12f);
    GameObject::destroy(&r->gameObject());
    steps(1);
  }
}

TEST_F(RopeTest, LocalAndWorldPositionsAgreeWhenTheSolverMoves) {
  solver->transform().setPosition({10, 2, -5});
  // Moved and turned, so that local and world coordinates differ in each axis that matters and
  // mixing them up cannot go unnoticed.
  solver->transform().setEulerAngles({0, 90, 0});
  Rope* first = rope(post("A", {0, 3, 0}), post("B", {3, 3, 0}), 10);
  Rope* second = rope(post("C", {0, 3, 2}), post("D", {3, 3, 2}), 12);
  steps(5);
  auto check = [&](std::vector<Rope*> ropes) {
    for (Rope* r : ropes)
      for (int i = 0; i < r->activeParticleCount(); ++i) {
        // Exact equality, with no tolerance: the rope reads its particle from the solver's list
        // rather than keeping a second copy that could drift.
        EXPECT_EQ(r->localPosition(i), solver->positions()[static_cast<std::size_t>(r->solverIndex(i))]);
        expectNear(r->worldPosition(i), solver->transform().transformPoint(r->localPosition(i)), 1e-4f);
      }
    for (Rope* r : ropes) {
      expectNear(r->worldPosition(0), r->start->position(), 1e-4f);
      expectNear(r->worldPosition(r->activeParticleCount() - 1), r->end->position(), 1e-4f);
    }
  };
  check({first, second});
  // The solver's list holds the ropes in the order they joined.
  EXPECT_EQ(solver->particleCount(), 22);
  // The first rope has 10 particles and fills 0 to 9, so the second starts at 10. Its own indices
  // run from 0 to 11, which makes 12 out of range and gives -1.
  EXPECT_EQ(second->solverIndex(0), 10);
  EXPECT_EQ(second->solverIndex(12), -1);
  solver->transform().setPosition({-4, 0, 7});
  solver->transform().setEulerAngles({20, 0, 10});
  steps(1);
  check({first, second});
  // A rope leaving closes the gap; the other keeps its shape.
  Vec3 kept = second->worldPosition(5);
  first->setEnabled(false);
  // Holds at once, before another step. The position is compared exactly, since closing the gap
  // only shifts entries and computes nothing new.
  EXPECT_EQ(second->solverIndex(0), 0);
  EXPECT_EQ(second->worldPosition(5), kept);
  steps(1);
  check({second});
}

TEST_F(RopeTest, GroundStopsTheFall) {
  solver->collideWithGround = true;
  solver->groundHeight = 0.5f;
  Rope* r = rope(post("A", {-1, 3, 0}), post("B", {1, 3, 0}), 20);
  r->radius = 0.1f;
  // Lays the rope out between the posts before both are let go.
  steps(1);
  r->start = nullptr;
  r->end = nullptr;
  steps(150);
  // The radius keeps particle centres off the ground: 0.5 + 0.1 = 0.6 is the lowest they may lie.
  for (const Vec3& p : r->worldPositions()) EXPECT_GE(p.y, 0.6f - 1e-4f);
  EXPECT_LT(motion(*r), 1e-3f);
  EXPECT_NEAR(r->currentLength(), 2.f, 0.02f);
}

TEST_F(RopeTest, BadSettingsAndAttachmentsDoNotSpreadNaNs) {
  Transform* a = post("A", {0, 3, 0});
  Rope* r = rope(a, post("B", {1, 3, 0}), 1);  // too few: two
  solver->substeps = 0;                         // used as one
  steps(2);
  EXPECT_EQ(r->activeParticleCount(), 2);
  r->particleCount = 8;
  // A changed particle count on a rope already laid out is applied through rebuild(), at the next
  // step.
  r->rebuild();
  steps(1);
  EXPECT_EQ(r->activeParticleCount(), 8);
  // An attachment at NaN holds its particle where it was; NaN settings start the rope over.
  Vec3 held = r->worldPosition(0);
  a->setPosition({std::nanf(""), 3, 0});
  steps(3);
  EXPECT_TRUE(allFinite(*r));
  expectNear(r->worldPosition(0), held, 1e-5f);
  // A finite attachment takes hold of its particle again, so the bad value leaves no lasting mark;
  // the last check expects the particle at this new place.
  a->setPosition({0, 4, 0});
  solver->gravity = Vec3(0, std::nanf(""), 0);
  steps(3);
  solver->gravity = Vec3(0, -9.81f, 0);
  steps(2);
  EXPECT_TRUE(allFinite(*r));
  expectNear(r->worldPosition(0), a->position(), 1e-4f);

  // A rope with no solver above it waits for one.
  GameObject* loose = GameObject::create("Loose");
  auto* orphan = loose->addComponent<Rope>();
  steps(1);
  EXPECT_EQ(orphan->activeParticleCount(), 0);
  // A solver on the rope's own object counts as well, and the waiting rope finds it at the next
  // step. The 24 particles below are Rope's default, as nothing set a count.
  auto* own = loose->addComponent<RopeSolver>();
  steps(1);
  EXPECT_EQ(orphan->solver(), own);
  EXPECT_EQ(orphan->activeParticleCount(), 24);
}

TEST_F(RopeTest, ABandReadsFromData) {
  // The data names its attachments, so objects with these names must exist before read() looks
  // them up.
  post("Left", {-2, 1, 0});
  post("Right", {2, 1, 0});
  Transform* centre = post("Centre", {0, 1, -2});
  GameObject* go = GameObject::create("Band", &solver->transform());
  auto* r = static_cast<Rope*>(componentTypeOf<Rope>().create(*go));
  FieldReadContext ctx;
  std::vector<std::string> errors;
  EXPECT_TRUE(componentTypeOf<Rope>().read(*r,
      {{"start", "Left"}, {"end", "Right"}, {"middle", "Centre"}, {"particleCount", 48}, {"stretchCompliance", 0.001}},
      ctx, errors));
  EXPECT_TRUE(componentTypeOf<RopeSolver>().read(*solver, {{"substeps", 15}, {"damping", 3}}, ctx, errors));
  EXPECT_TRUE(errors.empty());
  steps(2);
  ASSERT_EQ(r->activeParticleCount(), 48);
  expectNear(r->worldPosition(24), centre->position(), 1e-4f);
  EXPECT_EQ(componentTypeOf<Rope>().toJson(r)["activeParticleCount"], 48);
}

TEST_F(RopeTest, ABandAtRestSleepsAndWakesWhenSomethingMovesIt) {
  Transform* centre = nullptr;
  Rope* r = band(centre);
  auto* line = r->gameObject().addComponent<LineRenderer>();
  line->useWorldSpace = true;
  solver->substeps = 4;
  steps(600);
  ASSERT_TRUE(solver->asleep());
  // A copy, so that the comparison after five more steps is not made against the live positions.
  // It is exact: a sleeping solver may not shift a particle by even a rounding error.
  const std::vector<Vec3> rest = r->worldPositions();
  steps(5);
  EXPECT_EQ(r->worldPositions(), rest) << "asleep, nothing moves";

  // Declared outside the loop because the checks capture it by reference and read the positions
  // saved just before their own nudge.
  std::vector<Vec3> before;
  struct Case {
    const char* what;
    std::function<void()> nudge;
    std::function<void()> check;
  };
  // The cases run in this order on one band and their changes add up: when gravity turns, the end
  // is already loose and the centre further back. Each must settle into sleep again before the
  // next nudge.
  const Case cases[] = {
      {"the centre pulled back", [&] { centre->setPosition({0, 1, -3.5f}); },
       [&] { expectNear(r->worldPosition(24), centre->position(), 1e-4f); }},
      {"a post let go", [&] { r->end = nullptr; }, [&] { EXPECT_LT(r->worldPosition(47).y, 0.9f); }},
      {"gravity turned sideways", [&] { solver->gravity = Vec3(9.81f, 0, 0); },
       [&] { EXPECT_GT(r->worldPosition(40).x, before[40].x + 0.01f); }},
      {"the solver carried along", [&] { solver->transform().setPosition({0, 2, 0}); },
       [&] { EXPECT_NEAR(line->getPosition(10).y, r->worldPosition(10).y, 1e-5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps(600);
    ASSERT_TRUE(solver->asleep());
    before = r->worldPositions();
    c.nudge();
    steps(30);
    EXPECT_NE(r->worldPositions(), before);
    c.check();
  }
}
