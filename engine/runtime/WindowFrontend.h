#pragma once
// The window side of the main loop: the SDL window with its GL context, its events, buffer swaps
// and frame pacing. Headless runs have none, so the loop is the same without it.
#include <memory>
#include <string>

namespace engine {

class WindowFrontend {
 public:
  // nullptr when no window can be opened (no display, no GL, or a build without the window).
  // hidden: an off-screen run (screenshots); frames are still drawn and readable.
  static std::unique_ptr<WindowFrontend> open(const std::string& title, int width, int height, bool hidden);
  ~WindowFrontend();
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // The rasterizer threads a software GL (Mesa's llvmpipe) gets for a window of this size by default
  // (LP_NUM_THREADS, set before the context is made unless already set).
  static int softwareRasterizerThreads(int width, int height, int cores);

  // Handles pending window events (input, resize, pause, quit). False once the app was asked to quit.
  bool pumpEvents();
  // Swaps the buffers, unless the renderer drew nothing this frame (nothing had changed).
  void present();
  // Waits out the rest of the frame at Time::targetFrameRate() and returns the real seconds since
  // the previous frame began.
  float beginFrame();

 private:
  struct Impl;
  explicit WindowFrontend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
