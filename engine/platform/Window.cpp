/*
 * Owns an SDL window, its GL context and at most one gamepad, and turns SDL events into calls on
 * Input, Screen and Engine. open() sets everything up, pumpEvents() then drains the SDL queue
 * through handle(), and swap() presents the frame. Pointer positions leave here in drawable
 * pixels, so they depend on the size and scale that updateSize() stored last. Pause and quit are
 * latched in paused_ and quit_, so repeated SDL events notify the engine once per change.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// Sint16 reaches -32768, which divides to slightly below -1; the clamp keeps both ends at exactly
// 1 in size.
float axisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.f, -1.f, 1.f); }

// Leaves out untouched for a button it does not know, so callers may read it only after true.
bool mapButton(Uint8 b, GamepadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DpadRight; return true;
    default: return false;
  }
}

// SDL keeps these attributes globally until they are changed, so all three are set on each call; a
// second attempt must not inherit the profile or version of the first. Gives ES 3.0 or core 3.3.
SDL_GLContext createContext(SDL_Window* w, bool gles) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  return SDL_GL_CreateContext(w);
}

}  // namespace

Window::~Window() { close(); }

bool Window::open(const WindowSettings& settings) {
  // An open window is kept as it is; the new settings are ignored until close() has run.
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    log::error("window: SDL video init failed: {}", SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL reads the framebuffer attributes when it creates the window, so they have to be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own target

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (settings.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                             settings.height, flags);
  if (!window_) {
    log::error("window: cannot create a {}x{} window: {}", settings.width, settings.height, SDL_GetError());
    return false;
  }
  gles_ = settings.preferGles;
  context_ = createContext(window_, gles_);
  if (!context_) {
    log::warn("window: no {} context ({}); trying {}", gles_ ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError(),
              gles_ ? "OpenGL 3.3 core" : "OpenGL ES 3.0");
    // One fallback to the other API. gles_ flips with it, so isGles() reports the context that was
    // really created.
    gles_ = !gles_;
    context_ = createContext(window_, gles_);
  }
  if (!context_) {
    log::error("window: no GL context: {}", SDL_GetError());
    // Destroys the window just created, so isOpen() is false and open() can be called again.
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  vsyncHz_ = 0;
  // Tries adaptive sync (-1) first, which lets a late frame swap at once, then plain vsync (1)
  // where the driver refuses it. vsyncHz_ stays 0 if both fail; 60 stands in when vsync works but
  // the display reports no refresh rate.
  if (settings.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0)) {
    SDL_DisplayMode mode;
    vsyncHz_ = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0
                   ? mode.refresh_rate
                   : 60;
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  fullscreen_ = settings.fullscreen;
  Screen::setFullScreenFlag(fullscreen_);
  // Needs the finished window; until it has run, the drawable size and scale are those of an
  // earlier window or the defaults.
  updateSize();
  log::info("window: {}x{} px (dpi scale {:.2f}), {} {}", drawableWidth_, drawableHeight_, dpiScale_,
            gles_ ? "OpenGL ES" : "OpenGL", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  // Takes the first joystick that SDL has a controller mapping for; openGamepad() ignores further
  // ones while it is held.
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) {
      openGamepad(i);
      break;
    }
  return true;
}

// Can be called at any stage, also twice or after a partly failed open(), because each handle is
// tested and then cleared. The context goes before the window it was made for.
void Window::close() {
  if (gamepad_) {
    SDL_GameControllerClose(gamepad_);
    gamepad_ = nullptr;
    Input::setGamepad(false);
  }
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL video stays initialized until the process ends: quitting it closes the display and
    // unloads the GL driver, which does not free all it allocated (and a later window would pay
    // for loading it again).
  }
}

void Window::updateSize() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  drawableWidth_ = pw;
  drawableHeight_ = ph;
  // Pixels per window point: a 540-point-wide window with a 1080-pixel drawable gives 2. A width
  // of 0 falls back to 1 instead of dividing by zero.
  dpiScale_ = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.f;
  Screen::set(pw, ph, dpiScale_);
}

void Window::makeCurrent() {
  if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

void Window::setFullscreen(bool on) {
  // Returning on an unchanged state avoids a needless mode switch. fullscreen_ changes only after
  // SDL accepts the switch, so a failed one can be tried again.
  if (!window_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::warn("window: fullscreen switch failed: {}", SDL_GetError());
    return;
  }
  fullscreen_ = on;
  Screen::setFullScreenFlag(on);
  // Refreshes the size at once, without waiting for the resize event, so Screen already matches
  // the new mode when this returns.
  updateSize();
}

void Window::toggleFullscreen() { setFullscreen(!fullscreen_); }

void Window::openGamepad(int deviceIndex) {
  if (gamepad_) return;
  gamepad_ = SDL_GameControllerOpen(deviceIndex);
  if (!gamepad_) {
    log::warn("window: cannot open gamepad {}: {}", deviceIndex, SDL_GetError());
    return;
  }
  // SDL names a pad by device index when it is added, but by instance id in its axis, button and
  // removal events. The id is stored so that handle() can match those.
  gamepadInstance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gamepad_));
  log::info("gamepad connected: {}", SDL_GameControllerName(gamepad_) ? SDL_GameControllerName(gamepad_) : "?");
  Input::setGamepad(true);
}

bool Window::rumble(float low, float high, int milliseconds) {
  if (!gamepad_) return false;
  // Maps 0..1 to the 16-bit motor range: 0.5 becomes 32767, and values outside are clamped first
  // because they would not fit.
  auto strength = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.f, 1.f) * 65535.f); };
  // A negative duration becomes 0; cast straight to Uint32, it would turn into a very long one.
  return SDL_GameControllerRumble(gamepad_, strength(low), strength(high),
                                  static_cast<Uint32>(std::max(0, milliseconds))) == 0;
}

void Window::setPaused(bool paused) {
  // Minimizing and going to the background can both report a pause; only a real change reaches the
  // engine.
  if (paused == paused_) return;
  paused_ = paused;
  Engine::current().notifyPause(paused);
}

bool Window::pumpEvents() {
  // Without a window nothing is polled, and the answer is just whether a quit was seen earlier.
  if (!window_) return !quit_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  return !quit_;
}

void Window::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      // quit_ is never reset here, so the engine gets one request however many quit events arrive.
      if (!quit_) {
        quit_ = true;
        Engine::current().requestQuit();
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND: setPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: setPaused(false); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL may send both events for one resize; running twice is harmless because updateSize()
        // reads the current size afresh.
        case SDL_WINDOWEVENT_RESIZED: updateSize(); break;
        case SDL_WINDOWEVENT_MINIMIZED: setPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED: setPaused(false); break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Mouse events that SDL synthesizes from touches are skipped, since the finger cases already
      // deliver them. Other mouse buttons are ignored.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
      // SDL gives window points, so the scale turns them into drawable pixels: (100, 50) at scale
      // 2 is queued as (200, 100).
      Input::queuePointer(mouseDown_ ? PointerAction::Down : PointerAction::Up,
                          Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * dpiScale_, -1);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Input::queuePointer(PointerAction::Move,
                          Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * dpiScale_, -1);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const PointerAction action = e.type == SDL_FINGERDOWN ? PointerAction::Down
                                   : e.type == SDL_FINGERUP ? PointerAction::Up
                                                            : PointerAction::Move;
      // Normalized to the window; Input wants drawable pixels. Finger ids are 64-bit; keep them small.
      Vec2 p(e.tfinger.x * static_cast<float>(drawableWidth_), e.tfinger.y * static_cast<float>(drawableHeight_));
      // The mask keeps the low 31 bits, so the id is never negative and cannot collide with -1,
      // the mouse's pointer id.
      Input::queuePointer(action, p, static_cast<int>(e.tfinger.fingerId & 0x7fffffff));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so holding a key queues one press and holding F11 toggles
      // fullscreen once.
      if (e.key.repeat) break;
      const bool down = e.type == SDL_KEYDOWN;
      const char* name = SDL_GetKeyName(e.key.keysym.sym);
      // SDL returns an empty name for keys it cannot name; those are not queued.
      if (name && *name) Input::queueKey(name, down);
      if (down && e.key.keysym.sym == SDLK_F11) toggleFullscreen();
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: openGamepad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Compared by instance id, so unplugging some other pad leaves the held one open.
      if (gamepad_ && e.cdevice.which == gamepadInstance_) {
        SDL_GameControllerClose(gamepad_);
        gamepad_ = nullptr;
        gamepadInstance_ = -1;
        Input::setGamepad(false);
        log::info("gamepad disconnected");
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // Events from pads other than the open one are dropped here and in the button case below.
      if (e.caxis.which != gamepadInstance_) break;
      float v = axisValue(e.caxis.value);
      switch (e.caxis.axis) {
        // Sticks report +1 when pushed up, as games expect.
        case SDL_CONTROLLER_AXIS_LEFTX: Input::queueGamepadAxis(GamepadAxis::LeftX, v); break;
        case SDL_CONTROLLER_AXIS_LEFTY: Input::queueGamepadAxis(GamepadAxis::LeftY, -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: Input::queueGamepadAxis(GamepadAxis::RightX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: Input::queueGamepadAxis(GamepadAxis::RightY, -v); break;
        // Triggers rest at 0 and have no negative half, so anything below 0 is cut off.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: Input::queueGamepadAxis(GamepadAxis::TriggerLeft, std::max(0.f, v)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: Input::queueGamepadAxis(GamepadAxis::TriggerRight, std::max(0.f, v)); break;
        default: break;
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      if (e.cbutton.which != gamepadInstance_) break;
      GamepadButton b;
      if (mapButton(e.cbutton.button, b)) Input::queueGamepadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    default: break;
  }
}

}  // namespace engine
