#include "engine/runtime/WindowFrontend.h"

#include "engine/core/Log.h"

#if SLING_HAVE_WINDOW
#include "engine/platform/Window.h"
#include "engine/render/FramePacer.h"
#endif

namespace engine {

struct WindowFrontend::Impl {
#if SLING_HAVE_WINDOW
  Window window;
  FramePacer pacer;
#endif
};

WindowFrontend::WindowFrontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowFrontend::~WindowFrontend() = default;

std::unique_ptr<WindowFrontend> WindowFrontend::open(const std::string& title, int width, int height, bool hidden) {
#if SLING_HAVE_WINDOW
  auto impl = std::make_unique<Impl>();
  WindowSettings settings;
  settings.title = title;
  settings.width = width;
  settings.height = height;
  settings.hidden = hidden;
  if (!impl->window.open(settings)) return nullptr;
  return std::unique_ptr<WindowFrontend>(new WindowFrontend(std::move(impl)));
#else
  (void)title;
  (void)width;
  (void)height;
  (void)hidden;
  log::warn("this build has no window");
  return nullptr;
#endif
}

bool WindowFrontend::pumpEvents() {
#if SLING_HAVE_WINDOW
  return impl_->window.pumpEvents();
#else
  return true;
#endif
}

void WindowFrontend::present() {
#if SLING_HAVE_WINDOW
  impl_->window.swap();
#endif
}

float WindowFrontend::beginFrame() {
#if SLING_HAVE_WINDOW
  return impl_->pacer.beginFrame(impl_->window.vsyncRefreshRate());
#else
  return 1.f / 60.f;
#endif
}

}  // namespace engine
