// The on-screen steering wheel driven by pointer and key events through real frames.
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automation/AutomationServer.h"
#include "engine/core/Fields.h"
#include "ui_fixture.h"

using namespace engine;
using nlohmann::json;

namespace {

// A wheel of radius 200 px centred at (500, 500).
struct Wheel : uitest::UiFixture {
  SteeringWheel* wheel = nullptr;
  Wheel() {
    RectTransform* root = canvas();
    wheel = ui::createSteeringWheel(*root, "Wheel");
    wheel->gameObject().getComponent<RectTransform>()->place({0, 1}, {300, -300}, {400, 400});
    frames();
  }
  // A point on the circle of radius r at a clockwise angle from the top (degrees).
  static Vec2 around(float degrees, float r = 180.f) {
    float a = glm::radians(degrees);
    return {500.f + r * std::sin(a), 500.f - r * std::cos(a)};
  }
  // Presses at path[0], moves through the rest a frame each; lifts when asked.
  void drag(const std::vector<Vec2>& path, bool lift = true) {
    Input::queuePointer(PointerAction::Down, path.front());
    frames();
    for (std::size_t i = 1; i < path.size(); ++i) {
      Input::queuePointer(PointerAction::Move, path[i]);
      frames();
    }
    if (lift) {
      Input::queuePointer(PointerAction::Up, path.back());
      frames();
    }
  }
  static std::vector<Vec2> arc(float from, float to, int steps = 12) {
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) out.push_back(around(from + (to - from) * static_cast<float>(i) / steps));
    return out;
  }
  static std::vector<Vec2> line(Vec2 from, Vec2 to, int steps = 10) {
    std::vector<Vec2> out;
    for (int i = 0; i <= steps; ++i) out.push_back(glm::mix(from, to, static_cast<float>(i) / steps));
    return out;
  }
  // How far the wheel graphic's turn is from the wheel's angle, degrees (a turn of ±180 looks alike).
  float shownError() const {
    float shown = -glm::degrees(glm::roll(wheel->wheel->transform().localRotation()));
    return std::remainder(shown - wheel->angle(), 360.f);
  }
};

}  // namespace

TEST_F(Wheel, DraggingTurnsItClampedToFullLock) {
  struct Case {
    const char* name;
    SteeringDrag mode;
    std::vector<Vec2> path;
    float value;
  };
  const std::vector<Case> cases = {
      {"a quarter turn right around the rim", SteeringDrag::Rotate, arc(0, 90), 0.5f},
      {"a quarter turn left", SteeringDrag::Rotate, arc(0, -90), -0.5f},
      {"right across the top", SteeringDrag::Rotate, line({500, 320}, {680, 320}), 0.25f},
      {"past full lock", SteeringDrag::Rotate, arc(0, 300, 30), 1.f},
      {"pressed at the centre, then round", SteeringDrag::Rotate, [] { auto p = arc(0, 60); p.insert(p.begin(), {505, 495}); return p; }(), 1.f / 3.f},
      {"sideways, half a radius", SteeringDrag::Horizontal, line({500, 500}, {600, 500}), 0.5f},
      {"sideways on the bottom", SteeringDrag::Horizontal, line({500, 650}, {580, 650}), 0.4f},
      {"sideways, far right", SteeringDrag::Horizontal, line({500, 500}, {900, 500}), 1.f},
      {"sideways, far left", SteeringDrag::Horizontal, line({500, 500}, {100, 500}), -1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wheel->dragMode = c.mode;
    drag(c.path, false);
    EXPECT_TRUE(wheel->isHeld());
    EXPECT_NEAR(wheel->value(), c.value, 0.01f);
    EXPECT_NEAR(shownError(), 0.f, 0.01f);
    Input::queuePointer(PointerAction::Up, c.path.back());
    frames(120);
    EXPECT_EQ(wheel->value(), 0.f);
  }
  // Back past full lock: turning the other way moves it at once.
  wheel->dragMode = SteeringDrag::Rotate;
  drag(arc(0, 300, 30), false);
  Input::queuePointer(PointerAction::Move, around(270));
  frames();
  EXPECT_NEAR(wheel->angle(), 150.f, 0.5f);
  // The value scales with the multiplier.
  wheel->valueMultiplier = 2.f;
  EXPECT_NEAR(wheel->value(), 2.f * 150.f / 180.f, 0.01f);
}

TEST_F(Wheel, LetGoItReturnsToZeroAtTheReturnSpeed) {
  wheel->returnSpeed = 90.f;
  wheel->dragMode = SteeringDrag::Rotate;
  drag(arc(0, 90), false);
  ASSERT_NEAR(wheel->angle(), 90.f, 0.5f);
  Input::queuePointer(PointerAction::Up, around(90));
  frames();  // released this frame, the wheel starts back
  float released = wheel->angle();
  EXPECT_NEAR(released, 90.f - 1.5f, 0.5f);
  frames(30);  // half a second
  EXPECT_NEAR(wheel->angle(), released - 45.f, 0.01f);
  EXPECT_NEAR(shownError(), 0.f, 0.01f);
  frames(30);
  EXPECT_EQ(wheel->angle(), 0.f);  // stops exactly at the centre
  frames(10);
  EXPECT_EQ(wheel->angle(), 0.f);
  // The time scale does not matter: the UI runs in real time.
  Time::setTimeScale(0.f);
  drag(arc(0, -90));
  frames(60);
  EXPECT_EQ(wheel->value(), 0.f);
  Time::setTimeScale(1.f);
}

TEST_F(Wheel, KeysSteerToFullLockAndThePointerWins) {
  struct Case {
    std::vector<const char*> keys;
    float value;
  };
  const std::vector<Case> cases = {{{"Right"}, 1.f}, {{"D"}, 1.f}, {{"Left"}, -1.f}, {{"A"}, -1.f}, {{"Left", "D"}, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front());
    for (const char* k : c.keys) Input::queueKey(k, true);
    frames(30);  // 0.5 s at 720°/s reaches full lock
    EXPECT_EQ(wheel->value(), c.value);
    for (const char* k : c.keys) Input::queueKey(k, false);
    frames(60);
    EXPECT_EQ(wheel->value(), 0.f);
  }
  // A held wheel ignores the keys until let go.
  drag(line({500, 500}, {550, 500}), false);
  Input::queueKey("Left", true);
  frames(30);
  EXPECT_NEAR(wheel->value(), 0.25f, 0.01f);
  Input::queuePointer(PointerAction::Up, {550, 500});
  frames(30);
  EXPECT_EQ(wheel->value(), -1.f);
  Input::queueKey("Left", false);
  wheel->keyboard = false;
  Input::queueKey("Right", true);
  frames(60);
  EXPECT_EQ(wheel->value(), 0.f);
}

TEST_F(Wheel, APressOffTheWheelTurnsNothing) {
  struct Case {
    const char* name;
    std::vector<Vec2> path;
  };
  const std::vector<Case> cases = {
      {"from outside its rect", line({100, 320}, {680, 320})},
      {"from a corner of its rect, off the disc", line({305, 305}, {695, 305})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drag(c.path, false);
    EXPECT_FALSE(wheel->isHeld());
    EXPECT_EQ(wheel->value(), 0.f);
    Input::queuePointer(PointerAction::Up, c.path.back());
    frames();
  }
  // Not interactable: nothing either.
  wheel->interactable = false;
  drag(line({500, 500}, {600, 500}), false);
  EXPECT_EQ(wheel->value(), 0.f);
  Input::queuePointer(PointerAction::Up, {600, 500});
  frames();
  // Hidden while held, it lets go and centres.
  wheel->interactable = true;
  drag(line({500, 500}, {600, 500}), false);
  EXPECT_TRUE(wheel->isHeld());
  wheel->gameObject().setActive(false);
  EXPECT_FALSE(wheel->isHeld());
  EXPECT_EQ(wheel->value(), 0.f);
}

TEST_F(Wheel, ReadsFromData) {
  FieldReadContext ctx;
  std::vector<std::string> errors;
  EXPECT_TRUE(componentTypeOf<SteeringWheel>().read(
      *wheel, {{"maxAngle", 90}, {"returnSpeed", 200}, {"dragMode", "Rotate"}, {"valueMultiplier", 1.5}}, ctx,
      errors));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(wheel->dragMode, SteeringDrag::Rotate);
  drag(arc(0, 120), false);
  EXPECT_EQ(wheel->angle(), 90.f);
  EXPECT_EQ(wheel->value(), 1.5f);
  // A lock of 0 (or less) steers nothing rather than dividing by it.
  wheel->maxAngle = 0.f;
  EXPECT_EQ(wheel->value(), 0.f);
}

TEST_F(Wheel, TheAutomationDragSteersIt) {
  struct Host final : automation::AutomationHost {
    Wheel* test;
    explicit Host(Wheel* t) : test(t) {}
    void advanceFrame() override { test->frames(); }
    bool quitting() const override { return false; }
    void quit() override {}
  } host(this);
  automation::AutomationServer server(host);
  auto value = [&] {
    return server.handle(R"({"cmd":"get","name":"Wheel","component":"SteeringWheel","field":"value"})");
  };
  // Held half a radius right of the centre by the pointer command, then lifted by a drag's end.
  ASSERT_EQ(server.handle(R"({"cmd":"pointer","action":"down","screen":[500,500]})")["ok"], true);
  ASSERT_EQ(server.handle(R"({"cmd":"pointer","action":"move","screen":[600,500]})")["ok"], true);
  json held = value();
  ASSERT_EQ(held["ok"], true) << held.dump();
  EXPECT_NEAR(held["value"].get<float>(), 0.5f, 1e-3f) << held.dump();
  server.handle(R"({"cmd":"pointer","action":"up","screen":[600,500]})");
  frames(60);
  json a = server.handle(R"({"cmd":"drag","from":"Wheel","by":[-150,0],"seconds":0.25})");
  ASSERT_EQ(a["ok"], true) << a.dump();
  // Let go in the drag's last frame, it has turned back one frame's worth.
  EXPECT_NEAR(value()["value"].get<float>(), -0.75f + 400.f / 60.f / 180.f, 1e-3f);
}
