/*
 * Queues pointer, key and gamepad events, runs engine frames and checks what game code would see.
 * Queued events change nothing until the next frame's input phase, where the system added to the
 * engine applies them before behaviours update. A down and an up of the same pointer or key are
 * split over two frames, and events queued behind a deferred one wait with it. Edges last one
 * frame, so the tests read the state after each step or from the recorder. The fixture resets
 * input before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

// What game code saw of the pointer in its update, frame by frame.
struct PointerFrame {
  bool down, held, up;
  Vec2 position;
  int touches;
};

// Samples the pointer inside update, which shows that edges are visible to behaviours during the
// frame and not just after it.
class PointerRecorder : public Behaviour {
  ENGINE_COMPONENT(PointerRecorder)
 public:
  std::vector<PointerFrame> frames;

 protected:
  void update() override {
    frames.push_back({Input::pointerDown(), Input::pointerHeld(), Input::pointerUp(), Input::pointerPosition(),
                      Input::touchCount()});
  }
};

struct InputTest : ::testing::Test {
  // Members are destroyed in reverse order, so the engine, which was given this system's address,
  // goes first.
  InputSystem inputSystem;
  Engine engine;
  PointerRecorder* recorder = nullptr;

  void SetUp() override {
    Input::reset();
    engine.addSystem(&inputSystem);
    recorder = GameObject::create("recorder")->addComponent<PointerRecorder>();
  }
  void TearDown() override { Input::reset(); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.frame(1 / 60.f);
  }
};

}  // namespace

TEST_F(InputTest, DownAndUpQueuedInOneFrameStillGiveADownFrameThenAnUpFrame) {
  for (int finger : {-1, 4}) {
    SCOPED_TRACE(finger);
    // The second pass starts from no input and no recorded frames, or the indices below would
    // point at the first pass.
    Input::reset();
    recorder->frames.clear();
    Input::queuePointer(PointerAction::Down, {100, 200}, finger);
    Input::queuePointer(PointerAction::Up, {100, 200}, finger);
    step(3);
    ASSERT_EQ(recorder->frames.size(), 3u);
    const PointerFrame& f0 = recorder->frames[0];
    const PointerFrame& f1 = recorder->frames[1];
    const PointerFrame& f2 = recorder->frames[2];
    EXPECT_TRUE(f0.down && f0.held && !f0.up);
    EXPECT_TRUE(!f1.down && !f1.held && f1.up);
    EXPECT_TRUE(!f2.down && !f2.held && !f2.up);
    EXPECT_EQ(f0.position, Vec2(100, 200));
    EXPECT_EQ(f0.touches, 1);
    EXPECT_EQ(f1.touches, 1);  // the ended touch is still listed in its last frame
    EXPECT_EQ(f2.touches, 0);
  }
}

TEST_F(InputTest, AutomationTapOnePointerEventPerFrame) {
  Input::queuePointer(PointerAction::Down, {10, 20});
  step();
  Input::queuePointer(PointerAction::Up, {10, 20});
  step();
  step();
  ASSERT_EQ(recorder->frames.size(), 3u);
  EXPECT_TRUE(recorder->frames[0].down);
  EXPECT_TRUE(recorder->frames[1].up);
  EXPECT_FALSE(recorder->frames[2].up || recorder->frames[2].down);
}

TEST_F(InputTest, DeferredEventsKeepTheirOrderAcrossFrames) {
  // A fast double tap plus a key pressed after it: the later events wait rather than jump ahead.
  Input::queueTap({5, 5});
  Input::queueTap({50, 50});
  // Queued last, so it must wait behind both taps although no other key is pending.
  Input::queueKey("Space", true);
  std::vector<std::string> seen;
  // The taps take four frames: down at 5, up, down at 50, up. The space shares the fourth because
  // a key does not clash with the pointer's up. The fifth is empty since edges do not linger.
  for (int i = 0; i < 5; ++i) {
    step();
    std::string s;
    if (Input::pointerDown()) s += "down@" + std::to_string(int(Input::pointerPosition().x)) + " ";
    if (Input::pointerUp()) s += "up ";
    if (Input::keyDown("space")) s += "space";
    seen.push_back(s);
  }
  // An up and the next down of the same pointer never share a frame either.
  EXPECT_EQ(seen, (std::vector<std::string>{"down@5 ", "up ", "down@50 ", "up space", ""}));
}

TEST_F(InputTest, SeveralEventsInOneFrameApplyInOrder) {
  // Sets the position that the next frame's delta is measured from: 30 - 1 = 29 and 40 - 1 = 39.
  Input::queuePointer(PointerAction::Move, {1, 1});
  step();
  Input::queuePointer(PointerAction::Down, {10, 10});
  Input::queuePointer(PointerAction::Move, {20, 15});
  Input::queuePointer(PointerAction::Move, {30, 40});
  step();
  EXPECT_TRUE(Input::pointerDown());
  EXPECT_EQ(Input::pointerPosition(), Vec2(30, 40));
  EXPECT_EQ(Input::pointerDelta(), Vec2(29, 39));
  ASSERT_EQ(Input::touchCount(), 1);
  // The moves in the same frame update the position but do not turn Began into Moved.
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(0).position, Vec2(30, 40));
  step();
  EXPECT_EQ(Input::pointerDelta(), Vec2(0, 0));
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, MouseActsAsTouchZeroWithPhases) {
  Input::queuePointer(PointerAction::Move, {7, 8});  // hovering: a pointer position, no touch
  step();
  EXPECT_EQ(Input::pointerPosition(), Vec2(7, 8));
  EXPECT_FALSE(Input::pointerHeld());
  EXPECT_EQ(Input::touchCount(), 0);

  struct Step {
    PointerAction action;
    Vec2 at;
    // False for a row that steps a frame with no event, which turns the touch Stationary.
    bool queue;
    TouchPhase phase;
    Vec2 delta;
  };
  // Each delta is measured from the row before: (13, 14) - (10, 10) = (3, 4). The press has none,
  // although the pointer came from (7, 8), because a touch's movement starts at its own press.
  const Step steps[] = {
      {PointerAction::Down, {10, 10}, true, TouchPhase::Began, {0, 0}},
      {PointerAction::Move, {13, 14}, true, TouchPhase::Moved, {3, 4}},
      {PointerAction::Move, {13, 14}, false, TouchPhase::Stationary, {0, 0}},
      {PointerAction::Up, {15, 14}, true, TouchPhase::Ended, {2, 0}},
  };
  for (const Step& s : steps) {
    if (s.queue) Input::queuePointer(s.action, s.at);
    step();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::touch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, s.phase);
    EXPECT_EQ(t.position, s.at);
    EXPECT_EQ(t.deltaPosition, s.delta);
  }
  step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, RealTouchesKeepFingerIdsPhasesAndThePrimaryPointer) {
  Input::queuePointer(PointerAction::Down, {100, 100}, 5);
  step();
  EXPECT_TRUE(Input::pointerDown());
  Input::queuePointer(PointerAction::Down, {300, 300}, 7);
  // Queued after finger 7's press, yet finger 5 stays at index 0: the earlier touch keeps its
  // place.
  Input::queuePointer(PointerAction::Move, {110, 100}, 5);
  step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touch(0).fingerId, 5);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touch(0).deltaPosition, Vec2(10, 0));
  EXPECT_EQ(Input::touch(1).fingerId, 7);
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Began);
  EXPECT_FALSE(Input::pointerDown());  // a second finger is not a new press
  EXPECT_EQ(Input::pointerPosition(), Vec2(110, 100));  // the first finger owns the pointer

  Input::queuePointer(PointerAction::Up, {110, 100}, 5);
  step();
  // The lifted finger keeps its slot for this frame, so finger 7 moves to index 0 only in the next
  // one.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Stationary);
  EXPECT_TRUE(Input::pointerUp());
  EXPECT_FALSE(Input::pointerHeld());

  Input::queuePointer(PointerAction::Move, {320, 300}, 7);
  step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 7);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_FALSE(Input::pointerHeld());  // the remaining finger does not take over mid-gesture
  // The pointer stays where the first finger lifted, even though finger 7 has moved to (320, 300).
  EXPECT_EQ(Input::pointerPosition(), Vec2(110, 100));

  // While a real touch is down the mouse is not listed as a touch.
  Input::queuePointer(PointerAction::Down, {1, 1});
  step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 7);
}

TEST_F(InputTest, KeyEdgesLastOneFrameAndNamesIgnoreCase) {
  struct Case {
    const char* queued;
    const char* asked;
  };
  for (Case c : {Case{"Space", "space"}, Case{"left", "Left"}, Case{"F11", "f11"}, Case{"A", "a"},
                 Case{"Escape", "ESCAPE"}}) {
    SCOPED_TRACE(c.queued);
    Input::queueKey(c.queued, true);
    step();
    EXPECT_TRUE(Input::keyDown(c.asked));
    EXPECT_TRUE(Input::key(c.asked));
    Input::queueKey(c.queued, true);  // key repeat from the window
    step();
    EXPECT_FALSE(Input::keyDown(c.asked));
    EXPECT_TRUE(Input::key(c.asked));
    // Released under the other spelling, so press and release must meet on the same key.
    Input::queueKey(c.asked, false);
    step();
    EXPECT_TRUE(Input::keyUp(c.queued));
    EXPECT_FALSE(Input::key(c.queued));
    step();
    EXPECT_FALSE(Input::keyUp(c.queued));
  }
  EXPECT_FALSE(Input::key("Return"));  // never seen: simply not held

  // A press (down and up queued together) is a down frame, then an up frame.
  Input::queueKey("Return", true);
  Input::queueKey("Return", false);
  step();
  EXPECT_TRUE(Input::keyDown("return"));
  EXPECT_FALSE(Input::keyUp("return"));
  step();
  EXPECT_TRUE(Input::keyUp("return"));
  EXPECT_FALSE(Input::key("return"));
}

TEST_F(InputTest, GamepadAxesButtonsAndDisconnect) {
  EXPECT_FALSE(Input::gamepadConnected());
  Input::setGamepad(true);
  Input::queueGamepadAxis(GamepadAxis::LeftX, -0.5f);
  Input::queueGamepadAxis(GamepadAxis::RightY, 3.f);
  Input::queueGamepadAxis(GamepadAxis::TriggerLeft, -1.f);
  Input::queueGamepadButton(GamepadButton::A, true);
  step();
  EXPECT_TRUE(Input::gamepadConnected());
  EXPECT_FLOAT_EQ(Input::gamepadAxis(GamepadAxis::LeftX), -0.5f);
  EXPECT_FLOAT_EQ(Input::gamepadAxis(GamepadAxis::RightY), 1.f);       // clamped
  EXPECT_FLOAT_EQ(Input::gamepadAxis(GamepadAxis::TriggerLeft), 0.f);  // triggers are 0..1
  EXPECT_TRUE(Input::gamepadButton(GamepadButton::A));
  EXPECT_TRUE(Input::gamepadButtonDown(GamepadButton::A));
  step();
  EXPECT_FALSE(Input::gamepadButtonDown(GamepadButton::A));
  // No axis or button events follow: losing the pad alone must zero the axis and release the held
  // button, up edge included.
  Input::setGamepad(false);
  step();
  EXPECT_FALSE(Input::gamepadConnected());
  EXPECT_FLOAT_EQ(Input::gamepadAxis(GamepadAxis::LeftX), 0.f);
  EXPECT_FALSE(Input::gamepadButton(GamepadButton::A));
  EXPECT_TRUE(Input::gamepadButtonUp(GamepadButton::A));
}

TEST_F(InputTest, ReleaseAllLiftsEverythingHeld) {
  Input::queueKey("Left", true);
  Input::queuePointer(PointerAction::Down, {50, 50}, 2);
  step();
  // One event lifts keys and pointers alike. The touch ends as Canceled and not Ended, so game
  // code can tell it from a finger lifting, and it is still listed for that one frame.
  Input::queueReleaseAll();
  step();
  EXPECT_TRUE(Input::keyUp("Left"));
  EXPECT_FALSE(Input::key("Left"));
  EXPECT_TRUE(Input::pointerUp());
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Canceled);
  step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, EventsWaitForTheInputPhaseAndResetForgetsThem) {
  Input::queuePointer(PointerAction::Down, {1, 2});
  EXPECT_FALSE(Input::pointerHeld());  // nothing applies before the frame's input phase
  // Drops the queued press, so the frame that follows has nothing to apply.
  Input::reset();
  step();
  EXPECT_FALSE(Input::pointerHeld());
  EXPECT_EQ(recorder->frames.back().touches, 0);
  // Out-of-range touches are an error, not a crash.
  EXPECT_EQ(Input::touch(3).phase, TouchPhase::Canceled);
}

// Uses no fixture, since two engines must exist together. The engine built last becomes current
// and the Input calls act on it, so the order of construction decides whose state is touched.
TEST(InputWorld, EachEngineHasItsOwnInput) {
  Engine a;
  InputSystem inputA;
  a.addSystem(&inputA);
  Input::reset();
  {
    Engine b;
    InputSystem inputB;
    b.addSystem(&inputB);
    Input::reset();
    Input::queuePointer(PointerAction::Down, {10, 20});
    Input::queueKey("Space", true);
    b.frame(1.f / 60.f);
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_TRUE(Input::key("space"));
    // A frame of a applies nothing of b's.
    a.frame(1.f / 60.f);
    EXPECT_TRUE(Input::pointerHeld());  // b is current again after a's frame
    // inputB is declared after b and so destroyed before it; without this call b would be left
    // with its address.
    b.removeSystem(&inputB);
  }
  // With b gone, a is current again, and the press made in b has left no trace in it.
  EXPECT_FALSE(Input::pointerHeld());
  EXPECT_FALSE(Input::key("space"));
  EXPECT_EQ(Input::touchCount(), 0);
  a.removeSystem(&inputA);
}
