#pragma once
// The screen (window drawable or headless surface) in pixels; set by the window or the runner.
namespace engine {
class Screen {
 public:
  static int width();
  static int height();
  static float dpiScale();  // drawable pixels per window point
  static bool fullScreen();
  static void set(int width, int height, float dpiScale = 1.f);
  static void setFullScreenFlag(bool fullscreen);
};
}  // namespace engine
