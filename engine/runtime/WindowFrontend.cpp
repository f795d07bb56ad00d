#include "engine/runtime/WindowFrontend.h"

#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Window.h"
#include "engine/render/FramePacer.h"

namespace engine {

struct WindowFrontend::Impl {
  Window window;
  FramePacer pacer;
};

WindowFrontend::WindowFrontend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // Haptic patterns rumble the gamepad; without one Window::rumble does nothing.
  Window* window = &impl_->window;
  Haptics::setRumbleSink([window](float low, float high, int ms) { window->rumble(low, high, ms); });
}

WindowFrontend::~WindowFrontend() { Haptics::setRumbleSink(nullptr); }

std::unique_ptr<WindowFrontend> WindowFrontend::open(const std::string& title, int width, int height, bool hidden) {
  auto impl = std::make_unique<Impl>();
  WindowSettings settings;
  settings.title = title;
  settings.width = width;
  settings.height = height;
  settings.hidden = hidden;
  if (!impl->window.open(settings)) return nullptr;
  return std::unique_ptr<WindowFrontend>(new WindowFrontend(std::move(impl)));
}

bool WindowFrontend::pumpEvents() { return impl_->window.pumpEvents(); }

void WindowFrontend::present() { impl_->window.swap(); }

float WindowFrontend::beginFrame() { return impl_->pacer.beginFrame(impl_->window.vsyncRefreshRate()); }

}  // namespace engine
