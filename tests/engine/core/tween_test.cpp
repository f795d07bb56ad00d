/*
 * Steps the engine by hand and checks the values tweens write, the callbacks they fire and how
 * many stay active. Most tests animate the fixture's value through getter and setter lambdas, then
 * advance by a known time, so the expected value follows from elapsed time over duration. Finished
 * tweens are compared exactly, since they must land on their target; values in mid-flight get a
 * tolerance because summed frame times round.
 */
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/Core.h"

using namespace engine;

namespace {

struct TweenTest : ::testing::Test {
  Engine engine;
  float value = 0;
  // The lambdas capture the fixture, so two tweens made here at once read and write the same
  // value.
  TweenHandle floatTo(float end, float duration) {
    return Tween::to<float>([this] { return value; }, [this](float v) { value = v; }, end, duration);
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
};

}  // namespace

TEST_F(TweenTest, EndsOnTheExactTargetAndCallsComplete) {
  int completed = 0;
  floatTo(0.7f, 1.f).setEase(Ease::OutBack).onComplete([&] { ++completed; });
  frames(3, 0.3f);
  // At 0.9 s of 1 s the ease is past its target, so equality here would mean an early end.
  EXPECT_NE(value, 0.7f);
  frames(2, 0.3f);
  EXPECT_EQ(value, 0.7f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::activeCount(), 0);
}

TEST_F(TweenTest, EasesHitTheirEndpointsAndShapes) {
  for (Ease e : {Ease::Linear, Ease::InOutSine, Ease::OutQuad, Ease::OutBack, Ease::OutBounce, Ease::OutElastic}) {
    EXPECT_EQ(evaluateEase(e, 0.f), 0.f);
    EXPECT_EQ(evaluateEase(e, 1.f), 1.f);
  }
  EXPECT_GT(evaluateEase(Ease::OutBack, 0.7f), 1.f);  // overshoots
  EXPECT_NEAR(evaluateEase(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
  // The first arc of the bounce is 7.5625 * t * t, which reaches 1 at t = 1 / 2.75.
  EXPECT_NEAR(evaluateEase(Ease::OutBounce, 1.f / 2.75f), 1.f, 1e-5);
}

TEST_F(TweenTest, YoyoReturnsToTheStartAfterAnEvenLoopCount) {
  value = 2;
  int steps = 0;
  floatTo(4, 1.f).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo).onStepComplete([&] { ++steps; });
  frames(5);
  EXPECT_NEAR(value, 2.f + 2.f * 0.5f, 1e-4);
  frames(10);
  EXPECT_NEAR(value, 2.f + 2.f * 0.5f, 1e-4);  // half way back
  // Past 2 s both loops are over: an even count ends at the start, and each loop counts as a step.
  frames(6);
  EXPECT_EQ(value, 2.f);
  EXPECT_EQ(steps, 2);
}

TEST_F(TweenTest, DelayRelativeAndIncrementalLoops) {
  value = 1;
  // The relative end is 1 + 2 = 3, and the first five frames only use up the delay.
  floatTo(2, 1.f).setEase(Ease::Linear).setRelative().setDelay(0.5f);
  frames(5);
  EXPECT_EQ(value, 1.f);
  frames(10);
  EXPECT_EQ(value, 3.f);
  value = 0;
  // Each loop starts where the last one ended: 0 to 1, 1 to 2, 2 to 3.
  floatTo(1, 1.f).setEase(Ease::Linear).setLoops(3, LoopType::Incremental);
  frames(31);
  EXPECT_EQ(value, 3.f);
}

TEST_F(TweenTest, KillByTargetAndWithTheTargetsObject) {
  GameObject* go = GameObject::create("t");
  Tween::moveLocal(go->transform(), Vec3(10, 0, 0), 1.f).setEase(Ease::Linear);
  int dummy = 0;
  floatTo(5, 1.f).setTarget(&dummy);
  frames(2);
  // Only the tween tagged with this address goes; the move runs on until its object is destroyed.
  EXPECT_EQ(Tween::killTarget(&dummy), 1);
  float frozen = value;
  frames(2);
  EXPECT_EQ(value, frozen);
  GameObject::destroy(go);
  frames(2);  // the move dies with its object instead of writing to freed memory
  EXPECT_EQ(Tween::activeCount(), 0);
}

TEST_F(TweenTest, RealTimeRunsWhileTimeIsFrozen) {
  floatTo(1, 1.f).setEase(Ease::Linear).setRealTime();
  float scaledValue = 0;
  Tween::to<float>([&] { return scaledValue; }, [&](float v) { scaledValue = v; }, 1.f, 1.f);
  Time::setTimeScale(0);
  frames(5);
  EXPECT_NEAR(value, 0.5f, 1e-4);
  EXPECT_EQ(scaledValue, 0.f);
}

TEST_F(TweenTest, SpeedFactorChangesARunningTween) {
  TweenHandle h = floatTo(1, 1.f).setEase(Ease::Linear);
  frames(2);
  h.setSpeed(2.f);
  frames(2);
  // Two frames at normal speed give 0.2 and two at double speed 0.4 more.
  EXPECT_NEAR(value, 0.6f, 1e-4);
  frames(2);
  EXPECT_EQ(value, 1.f);
}

TEST_F(TweenTest, SequenceRunsItemsInOrderWithCallbacksAndIntervals) {
  float a = 0, b = 0;
  std::vector<std::string> order;
  Sequence seq = Tween::sequence();
  // Timeline: a runs from 0 to 1 s, mid fires at 1 s, the pause lasts to 1.5 s and b runs to 2.5
  // s. The checks fall at 0.5, 1.5 and 2.5 s.
  seq.append(Tween::to<float>([&] { return a; }, [&](float v) { a = v; }, 1.f, 1.f).setEase(Ease::Linear))
      .appendCallback([&] { order.push_back("mid"); })
      .appendInterval(0.5f)
      .append(Tween::to<float>([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f).setEase(Ease::Linear));
  seq.handle().onComplete([&] { order.push_back("end"); });
  frames(5);
  EXPECT_NEAR(a, 0.5f, 1e-4);
  EXPECT_EQ(b, 0.f);
  frames(10);
  EXPECT_EQ(a, 1.f);
  EXPECT_EQ(order, std::vector<std::string>{"mid"});
  EXPECT_NEAR(b, 0.f, 1e-4);
  frames(10);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(order, (std::vector<std::string>{"mid", "end"}));
}

TEST_F(TweenTest, ShakeReturnsToItsStartAndLoopsInASequence) {
  GameObject* go = GameObject::create("button");
  // A start other than zero shows that the shake returns to its own start and not to identity.
  go->transform().setLocalEulerAngles(Vec3(0, 0, 10));
  Quat start = go->transform().localRotation();
  Sequence wobble = Tween::sequence();
  wobble.append(Tween::shakeRotation(go->transform(), 0.5f, Vec3(0, 0, 30), 10, 90, true)).appendInterval(0.5f);
  wobble.handle().setLoops(-1);
  bool moved = false;
  for (int i = 0; i < 4; ++i) {
    engine.frame(0.1f);
    moved |= angleBetween(go->transform().localRotation(), start) > 1.f;
  }
  EXPECT_TRUE(moved);
  for (int i = 0; i < 3; ++i) engine.frame(0.1f);  // in the pause
  EXPECT_LT(angleBetween(go->transform().localRotation(), start), 0.01f);
  EXPECT_TRUE(wobble.handle().isActive());
  wobble.handle().kill();
  engine.frame(0.1f);
  EXPECT_EQ(Tween::activeCount(), 0);
}

TEST_F(TweenTest, DelayedCallAndCompleteJumpToTheEnd) {
  int calls = 0;
  Tween::delayedCall(0.35f, [&] { ++calls; });
  frames(3);
  EXPECT_EQ(calls, 0);
  frames(1);
  EXPECT_EQ(calls, 1);
  TweenHandle h = floatTo(9, 10.f);
  frames(1);
  h.complete();
  EXPECT_EQ(value, 9.f);
  EXPECT_FALSE(h.isActive());
}

// Callbacks run inside the manager's update: killing everything or building a sequence from
// tweens already running must neither recurse nor disturb the pass.
TEST_F(TweenTest, CallbacksMayKillAllOrBuildSequences) {
  int completed = 0;
  floatTo(1.f, 0.1f).onComplete([&] {
    ++completed;
    Tween::killAll();
  });
  floatTo(1.f, 5.f);
  frames(2);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::activeCount(), 0);

  float b = 0, c = 0;
  TweenHandle tb = Tween::to<float>([&] { return b; }, [&](float v) { b = v; }, 1.f, 1.f);
  TweenHandle tc = Tween::to<float>([&] { return c; }, [&](float v) { c = v; }, 1.f, 1.f);
  bool built = false;
  floatTo(1.f, 5.f).onUpdate([&] {
    // Builds the sequence on the first update only; later updates return here.
    if (std::exchange(built, true)) return;
    Tween::sequence().append(tb).append(tc);
  });
  frames(30);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(c, 1.f);
}

TEST_F(TweenTest, SequenceSkipsAChildWhoseObjectWasDestroyed) {
  GameObject* go = GameObject::create("box");
  Sequence s = Tween::sequence();
  s.append(Tween::move(go->transform(), Vec3(1, 0, 0), 1.f));
  // One frame starts the move, so the object goes while its child tween is running.
  frames(1);
  GameObject::destroy(go);
  frames(3);  // ASan: the child must not write to the freed transform
  s.handle().kill(true);
}
