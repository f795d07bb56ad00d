/*
 * Holds one process-wide set of screen values that the setters write and the getters read back,
 * starting at 540 x 960, scale 1, windowed.
 */
#include "engine/core/Screen.h"

#include <algorithm>

namespace engine {

namespace {
struct ScreenState {
  int width = 540, height = 960;
  float dpi = 1.f;
  bool fullscreen = false;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}
}  // namespace
int Screen::width() { return screen().width; }
int Screen::height() { return screen().height; }
float Screen::dpiScale() { return screen().dpi; }
bool Screen::fullScreen() { return screen().fullscreen; }
// Sizes stay at least 1 and the scale positive, so callers can divide by them.
void Screen::set(int w, int h, float dpi) {
  screen().width = std::max(1, w);
  screen().height = std::max(1, h);
  screen().dpi = dpi > 0 ? dpi : 1.f;
}
void Screen::setFullScreenFlag(bool f) { screen().fullscreen = f; }

}  // namespace engine
