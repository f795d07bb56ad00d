#include "engine/input/Input.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kAxisCount = 6;
constexpr int kButtonCount = 12;

enum class EventKind : std::uint8_t { Pointer, Key, GamepadConnect, GamepadAxis, GamepadButton, ReleaseAll };

// One queued input event. Key names are short enough for the string's small buffer, so queueing
// does not allocate once the queue has its capacity.
struct InputEvent {
  EventKind kind = EventKind::Pointer;
  PointerAction action = PointerAction::Move;
  int fingerId = -1;
  Vec2 screen{0, 0};
  std::string key;
  bool down = false;
  int index = 0;      // axis or button
  float value = 0.f;  // axis value
};

// A finger, or the mouse button. `began`/`ended` are this frame's edges.
struct Contact {
  int id = 0;
  bool held = false;
  bool began = false;
  bool ended = false;
  bool canceled = false;
  Vec2 position{0, 0};
  Vec2 frameStart{0, 0};  // position at the start of the frame (for deltas)
};

struct KeyState {
  std::string name;  // lower case
  bool held = false;
  bool down = false;
  bool up = false;
};

struct ButtonState {
  bool held = false;
  bool down = false;
  bool up = false;
};

enum class PointerSource : std::uint8_t { Mouse, Finger };

struct State {
  std::vector<InputEvent> queue;

  Contact mouse;
  // Real touches in the order they began; a touch that ended stays for the frame it ended in.
  std::array<Contact, Input::kMaxTouches> fingers{};
  int fingerCount = 0;

  // Primary pointer: whichever pressed first (mouse or finger) owns it until it lifts.
  PointerSource source = PointerSource::Mouse;
  int primaryFinger = 0;
  bool pointerHeld = false;
  bool pointerDown = false;
  bool pointerUp = false;
  Vec2 pointerPosition{0, 0};
  Vec2 pointerFrameStart{0, 0};

  std::vector<KeyState> keys;

  bool gamepadConnected = false;
  std::array<float, kAxisCount> axes{};
  std::array<ButtonState, kButtonCount> buttons{};

  State() {
    queue.reserve(64);
    keys.reserve(32);
  }
};

// Input belongs to the engine: two engines in one process never read each other's pointer or keys.
State& state() { return Engine::current().service<State>(); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const KeyState* findKey(std::string_view name) {
  for (const KeyState& k : state().keys)
    if (equalsIgnoreCase(k.name, name)) return &k;
  return nullptr;
}

KeyState& keyFor(std::string_view name) {
  for (KeyState& k : state().keys)
    if (equalsIgnoreCase(k.name, name)) return k;
  KeyState k;
  k.name.assign(name);
  for (char& c : k.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  state().keys.push_back(std::move(k));
  return state().keys.back();
}

Contact* findFinger(int id) {
  State& s = state();
  for (int i = 0; i < s.fingerCount; ++i)
    if (s.fingers[i].id == id) return &s.fingers[i];
  return nullptr;
}

bool anyEdgeThisFrame() {
  const State& s = state();
  if (s.mouse.began || s.pointerDown) return true;
  for (int i = 0; i < s.fingerCount; ++i)
    if (s.fingers[i].began) return true;
  for (const KeyState& k : s.keys)
    if (k.down) return true;
  for (const ButtonState& b : s.buttons)
    if (b.down) return true;
  return false;
}

// Clears last frame's edges, drops touches that ended, and notes where everything starts.
void beginFrame() {
  State& s = state();
  s.pointerDown = s.pointerUp = false;
  s.pointerFrameStart = s.pointerPosition;
  s.mouse.began = s.mouse.ended = s.mouse.canceled = false;
  s.mouse.frameStart = s.mouse.position;
  int kept = 0;
  for (int i = 0; i < s.fingerCount; ++i) {
    Contact& f = s.fingers[i];
    if (!f.held) continue;
    f.began = false;
    f.frameStart = f.position;
    s.fingers[kept++] = f;
  }
  s.fingerCount = kept;
  for (KeyState& k : s.keys) k.down = k.up = false;
  for (ButtonState& b : s.buttons) b.down = b.up = false;
}

void pressPointer(PointerSource source, int finger, Vec2 at) {
  State& s = state();
  if (s.pointerHeld) return;
  s.source = source;
  s.primaryFinger = finger;
  s.pointerHeld = true;
  s.pointerDown = true;
  s.pointerPosition = at;
}

bool isPrimary(PointerSource source, int finger) {
  const State& s = state();
  return s.pointerHeld && s.source == source && (source == PointerSource::Mouse || s.primaryFinger == finger);
}

void releasePointer() {
  State& s = state();
  s.pointerHeld = false;
  s.pointerUp = true;
}

// Applies one event, or returns false when it must wait for the next frame: an edge that would
// cancel an edge of this frame (an up after a down, a down after an up) so neither is lost.
bool apply(const InputEvent& e) {
  State& s = state();
  switch (e.kind) {
    case EventKind::Pointer: {
      const bool mouse = e.fingerId < 0;
      if (mouse) {
        Contact& m = s.mouse;
        if (e.action == PointerAction::Down) {
          if (m.held) return true;  // repeated down: nothing new
          if (m.ended || (!s.pointerHeld && s.pointerUp)) return false;
          m.held = m.began = true;
          m.position = e.screen;
          pressPointer(PointerSource::Mouse, 0, e.screen);
        } else if (e.action == PointerAction::Up) {
          if (!m.held) return true;
          if (m.began) return false;
          m.position = e.screen;
          m.held = false;
          m.ended = true;
          if (isPrimary(PointerSource::Mouse, 0)) releasePointer();
        } else {
          m.position = e.screen;
        }
        // The mouse drives the pointer position while it owns the pointer, and hovers it otherwise
        // unless a finger holds it.
        if (isPrimary(PointerSource::Mouse, 0) || !s.pointerHeld) s.pointerPosition = m.position;
        return true;
      }
      Contact* f = findFinger(e.fingerId);
      if (e.action == PointerAction::Down) {
        if (f && f->held) {  // a second down of a held finger is a move
          f->position = e.screen;
        } else {
          if (f && f->ended) return false;  // lifted this frame: begins again next frame
          if (!s.pointerHeld && s.pointerUp) return false;
          if (s.fingerCount >= Input::kMaxTouches) {
            log::warn("Input: more than {} touches, finger {} ignored", Input::kMaxTouches, e.fingerId);
            return true;
          }
          f = &s.fingers[s.fingerCount++];
          *f = Contact{};
          f->id = e.fingerId;
          f->held = f->began = true;
          f->position = f->frameStart = e.screen;
          pressPointer(PointerSource::Finger, e.fingerId, e.screen);
        }
      } else {
        if (!f || !f->held) return true;  // not down: nothing to move or lift
        if (e.action == PointerAction::Up) {
          if (f->began) return false;
          f->held = false;
          f->ended = true;
        }
        f->position = e.screen;
      }
      if (isPrimary(PointerSource::Finger, e.fingerId)) {
        s.pointerPosition = f->position;
        if (e.action == PointerAction::Up) releasePointer();
      }
      return true;
    }
    case EventKind::Key: {
      KeyState& k = keyFor(e.key);
      if (e.down == k.held) return true;  // key repeat, or an up without a down
      if (e.down ? k.up : k.down) return false;
      k.held = e.down;
      (e.down ? k.down : k.up) = true;
      return true;
    }
    case EventKind::GamepadConnect:
      s.gamepadConnected = e.down;
      if (!e.down) {
        s.axes.fill(0.f);
        for (ButtonState& b : s.buttons)
          if (b.held) b = ButtonState{false, false, true};
      }
      return true;
    case EventKind::GamepadAxis: {
      const bool trigger = e.index >= static_cast<int>(GamepadAxis::TriggerLeft);
      s.axes[e.index] = Mathf::clamp(e.value, trigger ? 0.f : -1.f, 1.f);
      return true;
    }
    case EventKind::GamepadButton: {
      ButtonState& b = s.buttons[e.index];
      if (e.down == b.held) return true;
      if (e.down ? b.up : b.down) return false;
      b.held = e.down;
      (e.down ? b.down : b.up) = true;
      return true;
    }
    case EventKind::ReleaseAll: {
      if (anyEdgeThisFrame()) return false;
      for (KeyState& k : s.keys)
        if (k.held) k.held = false, k.up = true;
      for (ButtonState& b : s.buttons)
        if (b.held) b.held = false, b.up = true;
      if (s.mouse.held) s.mouse.held = false, s.mouse.ended = s.mouse.canceled = true;
      for (int i = 0; i < s.fingerCount; ++i)
        if (s.fingers[i].held) s.fingers[i].held = false, s.fingers[i].ended = s.fingers[i].canceled = true;
      if (s.pointerHeld) releasePointer();
      return true;
    }
  }
  return true;
}

void applyQueued() {
  State& s = state();
  beginFrame();
  std::size_t applied = 0;
  while (applied < s.queue.size() && apply(s.queue[applied])) ++applied;
  // Whatever had to wait keeps its order for the next frame.
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(applied));
}

void push(InputEvent e) { state().queue.push_back(std::move(e)); }

TouchPhase phaseOf(const Contact& c) {
  if (c.canceled) return TouchPhase::Canceled;
  if (c.began) return TouchPhase::Began;
  if (c.ended) return TouchPhase::Ended;
  return c.position != c.frameStart ? TouchPhase::Moved : TouchPhase::Stationary;
}

Touch touchOf(const Contact& c, int fingerId) {
  Touch t;
  t.fingerId = fingerId;
  t.position = c.position;
  t.deltaPosition = c.began ? Vec2(0, 0) : c.position - c.frameStart;
  t.phase = phaseOf(c);
  return t;
}

bool mouseIsTouch() {
  const State& s = state();
  return s.fingerCount == 0 && (s.mouse.held || s.mouse.ended);
}

}  // namespace

Vec2 Input::pointerPosition() { return state().pointerPosition; }
Vec2 Input::pointerDelta() { return state().pointerPosition - state().pointerFrameStart; }
bool Input::pointerHeld() { return state().pointerHeld; }
bool Input::pointerDown() { return state().pointerDown; }
bool Input::pointerUp() { return state().pointerUp; }

int Input::touchCount() { return mouseIsTouch() ? 1 : state().fingerCount; }

Touch Input::touch(int index) {
  const State& s = state();
  if (mouseIsTouch()) {
    if (index == 0) return touchOf(s.mouse, 0);  // the mouse reads as finger 0
  } else if (index >= 0 && index < s.fingerCount) {
    return touchOf(s.fingers[index], s.fingers[index].id);
  }
  log::error("Input::touch({}) out of range (touchCount {})", index, touchCount());
  Touch none;
  none.phase = TouchPhase::Canceled;
  return none;
}

bool Input::key(std::string_view name) {
  const KeyState* k = findKey(name);
  return k && k->held;
}
bool Input::keyDown(std::string_view name) {
  const KeyState* k = findKey(name);
  return k && k->down;
}
bool Input::keyUp(std::string_view name) {
  const KeyState* k = findKey(name);
  return k && k->up;
}

bool Input::gamepadConnected() { return state().gamepadConnected; }
float Input::gamepadAxis(GamepadAxis axis) { return state().axes[static_cast<int>(axis)]; }
bool Input::gamepadButton(GamepadButton button) { return state().buttons[static_cast<int>(button)].held; }
bool Input::gamepadButtonDown(GamepadButton button) { return state().buttons[static_cast<int>(button)].down; }
bool Input::gamepadButtonUp(GamepadButton button) { return state().buttons[static_cast<int>(button)].up; }

void Input::queuePointer(PointerAction action, Vec2 screen, int fingerId) {
  InputEvent e;
  e.kind = EventKind::Pointer;
  e.action = action;
  e.screen = screen;
  e.fingerId = fingerId < 0 ? -1 : fingerId;
  push(std::move(e));
}

void Input::queueKey(std::string name, bool down) {
  if (name.empty()) {
    log::error("Input::queueKey: empty key name ignored");
    return;
  }
  InputEvent e;
  e.kind = EventKind::Key;
  e.key = std::move(name);
  e.down = down;
  push(std::move(e));
}

void Input::setGamepad(bool connected) {
  InputEvent e;
  e.kind = EventKind::GamepadConnect;
  e.down = connected;
  push(std::move(e));
}

void Input::queueGamepadAxis(GamepadAxis axis, float value) {
  InputEvent e;
  e.kind = EventKind::GamepadAxis;
  e.index = static_cast<int>(axis);
  e.value = value;
  push(std::move(e));
}

void Input::queueGamepadButton(GamepadButton button, bool down) {
  InputEvent e;
  e.kind = EventKind::GamepadButton;
  e.index = static_cast<int>(button);
  e.down = down;
  push(std::move(e));
}

void Input::queueTap(Vec2 screen, int fingerId) {
  queuePointer(PointerAction::Down, screen, fingerId);
  queuePointer(PointerAction::Up, screen, fingerId);
}

void Input::queueReleaseAll() {
  InputEvent e;
  e.kind = EventKind::ReleaseAll;
  push(std::move(e));
}

void Input::reset() {
  State& s = state();
  std::vector<InputEvent> queue = std::move(s.queue);
  std::vector<KeyState> keys = std::move(s.keys);
  s = State{};
  // Keep the capacity (and the key names) so tests that reset often do not reallocate.
  queue.clear();
  for (KeyState& k : keys) k.held = k.down = k.up = false;
  s.queue = std::move(queue);
  s.keys = std::move(keys);
}

void InputSystem::input() { applyQueued(); }

}  // namespace engine
