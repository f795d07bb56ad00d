// Quality levels: how one is chosen, and what the budgets of the active one do to effects and culling.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

namespace {

// The quality settings are static and outlive a test. They are reset before each one so that
// nothing is inherited, and after it so that tests in other suites start from the defaults.
struct QualityTest : ::testing::Test {
  Engine engine;
  void SetUp() override { RenderQuality::reset(); }
  void TearDown() override { RenderQuality::reset(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
};

}  // namespace

TEST_F(QualityTest, ExplicitChoiceWinsElseMemoryAndRasterizerPick) {
  struct Case {
    // Empty means automatic: the level is then picked from the two fields below.
    std::optional<QualityLevel> requested;
    std::int64_t memoryMb;
    bool software;
    QualityLevel want;
  };
  const Case cases[] = {
      {std::nullopt, 0, false, QualityLevel::High},     // nothing known yet
      {std::nullopt, 2048, false, QualityLevel::Low},
      {std::nullopt, 4096, false, QualityLevel::Medium},
      {std::nullopt, 8192, false, QualityLevel::High},
      {std::nullopt, 8192, true, QualityLevel::Low},    // llvmpipe and the like
      {QualityLevel::High, 1024, true, QualityLevel::High},
      {QualityLevel::Medium, 0, false, QualityLevel::Medium},
  };
  for (const Case& c : cases) {
    RenderQuality::reset();
    // Taken after the reset, so the rise checked below has to come from this row's calls, even in
    // the first row, which ends at High with nothing known about the device.
    const std::uint64_t before = RenderQuality::version();
    RenderQuality::setDeviceMemory(c.memoryMb);
    RenderQuality::setSoftwareRasterizer(c.software);
    RenderQuality::request(c.requested);
    EXPECT_EQ(RenderQuality::level(), c.want) << c.memoryMb << " MB, software " << c.software;
    EXPECT_GT(RenderQuality::version(), before);
  }
  // The last row left the memory at 0 and no software rasterizer, so going back to automatic gives
  // High, not the Medium requested there.
  RenderQuality::request(QualityLevel::Low);
  RenderQuality::request(std::nullopt);  // back to automatic
  EXPECT_EQ(RenderQuality::level(), QualityLevel::High);
  // Lower levels cost less on every axis.
  QualityProfile low = RenderQuality::defaults(QualityLevel::Low), high = RenderQuality::defaults(QualityLevel::High);
  EXPECT_LT(low.renderScale, high.renderScale);
  EXPECT_LT(low.shadowMapSize, high.shadowMapSize);
  EXPECT_LT(low.particleBudget, high.particleBudget);
  EXPECT_LT(low.drawDistance[0], high.drawDistance[0]);
}

TEST_F(QualityTest, ParsesNamesAndNumbersOnly) {
  EXPECT_EQ(RenderQuality::parse("low"), QualityLevel::Low);
  EXPECT_EQ(RenderQuality::parse("medium"), QualityLevel::Medium);
  EXPECT_EQ(RenderQuality::parse("2"), QualityLevel::High);
  // The whole string has to match: names are case sensitive, numbers must be an existing level,
  // and trailing characters spoil them. "auto" is no level either; having no level is what an
  // empty result says.
  for (const char* bad : {"auto", "", "ultra", "3", "-1", "1x", "LOW"}) EXPECT_EQ(RenderQuality::parse(bad), std::nullopt) << bad;
  for (int i = 0; i < RenderQuality::kLevels; ++i)
    EXPECT_EQ(RenderQuality::parse(RenderQuality::name(static_cast<QualityLevel>(i))), static_cast<QualityLevel>(i));
}

TEST_F(QualityTest, BudgetsThinParticlesAndTrails) {
  // Only the budgets are replaced, so the numbers below do not depend on the defaults for Low.
  QualityProfile p = RenderQuality::defaults(QualityLevel::Low);
  p.particleBudget = 0.5f;
  p.trailBudget = 0.5f;
  RenderQuality::setProfile(QualityLevel::Low, p);
  RenderQuality::request(QualityLevel::Low);

  auto* ps = GameObject::create("fx")->addComponent<ParticleSystem>();
  ps->rateOverTime = 40.f;
  ps->startLifetime = 10.f;
  ps->maxParticles = 30;
  frames(60);
  // Half the rate would give 20 in the first second, but half of the 30 allowed is 15, and that
  // limit is reached first. With a life of 10 s none has died by the next check, so the count
  // stays there.
  EXPECT_NEAR(ps->particleCount(), 15, 1);  // half the rate, and at most half the cap
  frames(60);
  EXPECT_EQ(ps->particleCount(), 15);
  ps->clear();
  // A direct emit() is held to the same reduced cap.
  ps->emit(100);
  EXPECT_EQ(ps->particleCount(), 15);

  GameObject* mover = GameObject::create("mover");
  auto* trail = mover->addComponent<TrailRenderer>();
  // Long enough that no point expires, so the count depends on the spacing alone.
  trail->time = 100.f;
  trail->minVertexDistance = 0.1f;
  for (int i = 1; i <= 60; ++i) {
    mover->transform().setPosition({0.1f * static_cast<float>(i), 0, 0});
    frames(1);
  }
  // 6 m with points at least 0.2 m apart instead of 0.1 m (60 at the full budget).
  EXPECT_LE(trail->positionCount(), 31);
  // Two steps of 0.1 m can round to just under 0.2 m and wait for a third. At 0.3 m per point, 6 m
  // still give 20.
  EXPECT_GE(trail->positionCount(), 20);
}

TEST_F(QualityTest, DrawDistanceScalesPerLayer) {
  GameObject* cgo = GameObject::create("Main Camera");
  auto* cam = cgo->addComponent<Camera>();
  cam->farClipPlane = 100.f;
  cam->layerCullDistances[9] = 40.f;
  // The camera stands at the origin, so z is the distance: 30 m is within layer 9's own 40 m.
  EXPECT_FALSE(cam->culledByDistance(9, {0, 0, 30}));
  EXPECT_TRUE(cam->culledByDistance(9, {0, 0, 30}, 0.5f));   // 20 m
  EXPECT_FALSE(cam->culledByDistance(3, {0, 0, 80}));
  EXPECT_TRUE(cam->culledByDistance(3, {0, 0, 80}, 0.6f));   // no own distance: 60 % of the far plane
  EXPECT_FALSE(cam->culledByDistance(3, {0, 0, 50}, 0.6f));
  EXPECT_FALSE(cam->culledByDistance(3, {0, 0, 99}, 1.f));
}
