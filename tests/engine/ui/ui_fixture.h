#pragma once
// A real engine with input and the UI system, on a screen of a chosen size.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

namespace uitest {

struct UiFixture : ::testing::Test {
  engine::Engine engine;
  engine::InputSystem input;
  engine::UiSystem ui{static_cast<engine::Renderer*>(nullptr)};

  UiFixture() {
    engine::Screen::set(1000, 1000);
    engine::Input::reset();
    engine.addSystem(&input);
    engine.addSystem(&ui);
  }
  ~UiFixture() override {
    engine.removeSystem(&ui);
    engine.removeSystem(&input);
  }

  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // A root canvas with one canvas unit per pixel, hit-testable.
  engine::RectTransform* canvas(const char* name = "Canvas", int sortingOrder = 0) {
    auto* rt = engine::RectTransform::create(name);
    auto* c = rt->gameObject().addComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    rt->gameObject().addComponent<engine::GraphicRaycaster>();
    return rt;
  }
  // An image at a screen rect (pixels, top-left origin) of a pixel-unit canvas on a 1000×1000 screen.
  engine::Image* imageAt(engine::RectTransform& parent, const char* name, engine::Rect screen) {
    auto* rt = engine::RectTransform::create(name, &parent);
    rt->place({0.f, 1.f}, {screen.x, -screen.y}, {screen.width, screen.height});
    return rt->gameObject().addComponent<engine::Image>();
  }
  void tap(engine::Vec2 p) {
    engine::Input::queuePointer(engine::PointerAction::Down, p);
    frames();
    engine::Input::queuePointer(engine::PointerAction::Up, p);
    frames();
  }
};

inline void expectRect(const engine::Rect& r, float x, float y, float w, float h, float eps = 1e-3f) {
  EXPECT_NEAR(r.x, x, eps);
  EXPECT_NEAR(r.y, y, eps);
  EXPECT_NEAR(r.width, w, eps);
  EXPECT_NEAR(r.height, h, eps);
}

}  // namespace uitest
