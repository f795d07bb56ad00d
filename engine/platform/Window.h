#pragma once
// The SDL window with its GL context (OpenGL 3.3 core, or OpenGL ES 3.0 when core is unavailable),
// and the translation of SDL events into input, screen size and app lifecycle:
// mouse (finger -1) and touch → Input::queuePointer, keys → Input::queueKey (SDL key names),
// gamepad → Input::queueGamepad*, resize → Screen::set, background/minimize → Engine::notifyPause,
// quit → Engine::requestQuit. F11 toggles desktop fullscreen.
#include <string>

struct SDL_Window;
typedef void* SDL_GLContext;
typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace engine {

struct WindowSettings {
  std::string title = "Game";
  int width = 540;    // window points
  int height = 960;   // window points
  bool resizable = true;
  bool fullscreen = false;  // desktop fullscreen
  bool vsync = true;
  bool hidden = false;      // e.g. screenshots and tests under Xvfb
  bool highDpi = true;
  bool preferGles = false;  // try OpenGL ES 3.0 first (what phones have), desktop 3.3 core second
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creates the window and makes its context current; false (logged) when SDL or GL fails.
  bool open(const WindowSettings& settings = {});
  void close();
  bool isOpen() const { return window_ != nullptr; }

  // Handles pending events; false once the app was asked to quit.
  bool pumpEvents();
  void swap();
  void makeCurrent();  // its context, after another window's was made current
  void toggleFullscreen();
  void setFullscreen(bool on);
  bool isFullscreen() const { return fullscreen_; }

  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  float dpiScale() const { return dpiScale_; }
  bool isGles() const { return gles_; }
  // Display refresh rate when vsync is on, else 0 (for FramePacer).
  int vsyncRefreshRate() const { return vsyncHz_; }

  bool hasGamepad() const { return gamepad_ != nullptr; }
  // Rumble on the open gamepad; strengths 0..1. False without a pad or rumble support.
  bool rumble(float low, float high, int milliseconds);

  SDL_Window* sdlWindow() const { return window_; }

 private:
  void handle(const SDL_Event& e);
  void updateSize();
  void openGamepad(int deviceIndex);
  void setPaused(bool paused);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_GameController* gamepad_ = nullptr;
  int gamepadInstance_ = -1;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  float dpiScale_ = 1.f;
  bool fullscreen_ = false;
  bool gles_ = false;
  int vsyncHz_ = 0;
  bool quit_ = false;
  bool paused_ = false;
  bool mouseDown_ = false;
};

}  // namespace engine
