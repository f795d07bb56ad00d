/*
 * Drives an engine by hand in steps of 1/60 s and checks when routines resume, what stops them and
 * how they are freed. The fixture gives each test an engine and one Runner; the routines in the
 * anonymous namespaces mark strings on that Runner, and the tests compare the marks after a
 * counted number of frames. Waits are thus measured in frames and not by a clock: 0.5 s is 30
 * frames. Some tests also read the scheduler's own count of routines.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/core/RoutineScheduler.h"

using namespace engine;

namespace {

struct Runner : Behaviour {
  ENGINE_COMPONENT(Runner)
 public:
  std::vector<std::string> marks;
  std::uint64_t frameAt(std::size_t i) const { return frames.at(i); }
  std::vector<std::uint64_t> frames;
  // marks and frames grow together here, so index i in one belongs to index i in the other; a push
  // to marks alone would make frameAt report the wrong frame.
  void mark(std::string m) {
    marks.push_back(std::move(m));
    frames.push_back(Time::frameCount());
  }
};

struct RoutineTest : ::testing::Test {
  Engine engine;
  Runner* r = nullptr;
  void SetUp() override { r = GameObject::create("runner")->addComponent<Runner>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1 / 60.f);
  }
};

Routine waitsInOrder(Runner* r) {
  r->mark("begin");
  co_await nextFrame();
  r->mark("nextFrame");
  co_await seconds(0.5f);
  r->mark("seconds");
  co_await realSeconds(0.25f);
  r->mark("realSeconds");
  co_await endOfFrame();
  r->mark("endOfFrame");
  co_await nextFixedStep();
  r->mark("fixed");
}

Routine child(Runner* r) {
  r->mark("child-begin");
  co_await nextFrame();
  r->mark("child-end");
}

Routine parent(Runner* r) {
  co_await child(r);
  r->mark("parent-after-child");
}

Routine loopForever(Runner* r) {
  for (;;) {
    co_await nextFrame();
    r->mark("tick");
  }
}

Routine waitScaled(Runner* r, float s) {
  co_await seconds(s);
  r->mark("done");
}

}  // namespace

TEST_F(RoutineTest, EachWaitResumesWhenDue) {
  r->startRoutine(waitsInOrder(r));
  ASSERT_EQ(r->marks.size(), 1u);  // ran synchronously to the first wait
  frames(1);
  ASSERT_EQ(r->marks.size(), 2u);
  EXPECT_EQ(r->marks[1], "nextFrame");
  frames(29);  // 0.4833 s after the seconds wait began
  EXPECT_EQ(r->marks.size(), 2u);
  frames(1);  // 0.5 s
  ASSERT_EQ(r->marks.size(), 3u);
  EXPECT_EQ(r->frameAt(2) - r->frameAt(1), 30u);
  frames(15);
  ASSERT_EQ(r->marks.size(), 5u);  // realSeconds then endOfFrame in the same frame
  EXPECT_EQ(r->frameAt(4), r->frameAt(3));
  frames(2);
  ASSERT_EQ(r->marks.size(), 6u);
  EXPECT_EQ(r->marks[5], "fixed");
}

TEST_F(RoutineTest, UntilChecksEveryFrame) {
  bool flag = false;
  // Captureless, state as parameters: allowed (a capturing one does not compile, see CMakeLists).
  auto routine = [](Runner* r, bool* f) -> Routine {
    // The predicate may capture, as it is no coroutine itself. It copies the pointer f and reads
    // flag anew at each check, so flag has to live until the routine ends.
    co_await until([f] { return *f; });
    r->mark("until");
  };
  static_assert(!detail::capturingClosure<decltype(routine)>);
  auto capturing = [&flag] { return flag; };
  static_assert(detail::capturingClosure<decltype(capturing)>);
  r->startRoutine(routine(r, &flag));
  frames(5);
  EXPECT_TRUE(r->marks.empty());
  flag = true;
  frames(1);
  EXPECT_EQ(r->marks.size(), 1u);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndFirst) {
  r->startRoutine(parent(r));
  frames(1);
  EXPECT_EQ(r->marks, (std::vector<std::string>{"child-begin", "child-end", "parent-after-child"}));
}

TEST_F(RoutineTest, StoppedByDeactivationNotByDisabling) {
  r->startRoutine(loopForever(r));
  frames(2);
  r->setEnabled(false);
  frames(2);
  EXPECT_EQ(r->marks.size(), 4u);  // still running while disabled
  r->gameObject().setActive(false);
  frames(2);
  r->gameObject().setActive(true);
  frames(2);
  EXPECT_EQ(r->marks.size(), 4u);  // stopped for good
}

TEST_F(RoutineTest, StopOneAndStopAll) {
  RoutineHandle a = r->startRoutine(loopForever(r));
  // 0.1 s takes 6 frames, so this one ends within the 11 frames run below, while the stopped loop
  // stays at its single tick.
  r->startRoutine(waitScaled(r, 0.1f));
  frames(1);
  r->stopRoutine(a);
  frames(10);
  EXPECT_EQ(std::count(r->marks.begin(), r->marks.end(), "tick"), 1);
  EXPECT_EQ(std::count(r->marks.begin(), r->marks.end(), "done"), 1);
  // Neither loop marks anything before its first wait, so stopping them now leaves the count of
  // ticks at 1.
  r->startRoutine(loopForever(r));
  r->startRoutine(loopForever(r));
  r->stopAllRoutines();
  frames(3);
  EXPECT_EQ(std::count(r->marks.begin(), r->marks.end(), "tick"), 1);
}

TEST_F(RoutineTest, ScaledWaitsFreezeAtTimeScaleZeroRealWaitsDoNot) {
  r->startRoutine(waitScaled(r, 0.1f));
  // The last argument puts the delay on real time: it falls due after about 6 of the 30 frames
  // during which scaled time stands still.
  r->invoke([&] { r->mark("real"); }, 0.1f, true);
  Time::setTimeScale(0);
  frames(30);
  EXPECT_EQ(r->marks, std::vector<std::string>{"real"});
  Time::setTimeScale(1);
  frames(7);
  EXPECT_EQ(r->marks.back(), "done");
}

TEST_F(RoutineTest, DestroyedOwnerStopsItsRoutines) {
  r->startRoutine(loopForever(r));
  frames(1);
  GameObject::destroy(&r->gameObject());
  frames(3);  // must not touch the freed behaviour
  EXPECT_EQ(engine.routines().count(), 0u);
}

namespace {
Routine failingChild(Runner*) {
  co_await nextFrame();
  // Thrown after a wait, so it surfaces inside engine.frame and not in startRoutine; it has to end
  // the parent there without leaving the frame call.
  throw std::runtime_error("broken");
}
Routine parentOfFailing(Runner* r) {
  co_await failingChild(r);
  r->mark("after child");
}
struct StopsOnDestruction {
  Behaviour* other;
  // Runs when the scheduler frees the coroutine's frame, so stopAll is entered while clear is
  // still at work.
  ~StopsOnDestruction() { Engine::current().routines().stopAll(other); }
};
Routine stopsOtherWhenFreed(Behaviour* other) {
  StopsOnDestruction guard{other};
  co_await seconds(100.f);
}
Routine idle() { co_await seconds(100.f); }
}  // namespace

TEST_F(RoutineTest, AFailingNestedRoutineEndsItsParent) {
  r->startRoutine(parentOfFailing(r));
  frames(3);
  EXPECT_TRUE(r->marks.empty());
  EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(RoutineTest, ClearingSurvivesFramesThatStopRoutinesWhenFreed) {
  auto* other = GameObject::create("other")->addComponent<Runner>();
  r->startRoutine(stopsOtherWhenFreed(other));
  // These give the guard's destructor routines of other to look for in the middle of clear.
  other->startRoutine(idle());
  other->startRoutine(idle());
  engine.routines().clear();  // ASan: no walk over the list being freed
  EXPECT_EQ(engine.routines().count(), 0u);
}
