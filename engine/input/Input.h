#pragma once
// Input state for the current frame of the current engine (each engine holds its own): the pointer
// (mouse, or the first touch: mouse = touch), touches, keys by SDL key name, and a gamepad. Window events and scripted input (automation, tests) are
// queued and applied at the frame's input phase by InputSystem, so both behave alike.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Enums.h"
#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       // pixels, origin top-left
  Vec2 deltaPosition{0, 0};  // pixels since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class PointerAction { Down, Move, Up };
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
enum class GamepadButton { A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight };

class Input {
 public:
  // Primary pointer (mouse button 0 or the first touch), pixels, origin top-left.
  static Vec2 pointerPosition();
  static Vec2 pointerDelta();
  static bool pointerHeld();
  static bool pointerDown();  // went down this frame
  static bool pointerUp();    // went up this frame
  static int touchCount();
  static Touch touch(int index);

  // Keys by SDL key name ("Space", "Escape", "Left", "A", "F11", ...); case-insensitive.
  static bool key(std::string_view name);
  static bool keyDown(std::string_view name);
  static bool keyUp(std::string_view name);

  static bool gamepadConnected();
  static float gamepadAxis(GamepadAxis axis);  // -1..1 (triggers 0..1)
  static bool gamepadButton(GamepadButton button);
  static bool gamepadButtonDown(GamepadButton button);  // went down this frame
  static bool gamepadButtonUp(GamepadButton button);    // went up this frame

  // Feeding. fingerId -1 is the mouse.
  static void queuePointer(PointerAction action, Vec2 screen, int fingerId = -1);
  static void queueKey(std::string name, bool down);
  static void setGamepad(bool connected);
  static void queueGamepadAxis(GamepadAxis axis, float value);
  static void queueGamepadButton(GamepadButton button, bool down);
  // Down then up: pointerDown in the frame it is applied, pointerUp in the next.
  static void queueTap(Vec2 screen, int fingerId = -1);
  // Lifts every held key, button, touch (Canceled) and the mouse, e.g. on focus loss or app pause.
  static void queueReleaseAll();
  static void reset();  // forgets all state and queued events

  static constexpr int kMaxTouches = 10;
};

// Applies queued input at the frame's input phase.
class InputSystem final : public EngineSystem {
 public:
  void input() override;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::TouchPhase, {engine::TouchPhase::Began, "Began"}, {engine::TouchPhase::Moved, "Moved"},
                  {engine::TouchPhase::Stationary, "Stationary"}, {engine::TouchPhase::Ended, "Ended"},
                  {engine::TouchPhase::Canceled, "Canceled"})
ENGINE_ENUM_NAMES(engine::PointerAction, {engine::PointerAction::Down, "Down"},
                  {engine::PointerAction::Move, "Move"}, {engine::PointerAction::Up, "Up"})
ENGINE_ENUM_NAMES(engine::GamepadAxis, {engine::GamepadAxis::LeftX, "LeftX"},
                  {engine::GamepadAxis::LeftY, "LeftY"}, {engine::GamepadAxis::RightX, "RightX"},
                  {engine::GamepadAxis::RightY, "RightY"}, {engine::GamepadAxis::TriggerLeft, "TriggerLeft"},
                  {engine::GamepadAxis::TriggerRight, "TriggerRight"})
ENGINE_ENUM_NAMES(engine::GamepadButton, {engine::GamepadButton::A, "A"}, {engine::GamepadButton::B, "B"},
                  {engine::GamepadButton::X, "X"}, {engine::GamepadButton::Y, "Y"},
                  {engine::GamepadButton::Back, "Back"}, {engine::GamepadButton::Start, "Start"},
                  {engine::GamepadButton::LeftShoulder, "LeftShoulder"},
                  {engine::GamepadButton::RightShoulder, "RightShoulder"},
                  {engine::GamepadButton::DpadUp, "DpadUp"}, {engine::GamepadButton::DpadDown, "DpadDown"},
                  {engine::GamepadButton::DpadLeft, "DpadLeft"}, {engine::GamepadButton::DpadRight, "DpadRight"})
