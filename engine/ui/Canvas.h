#pragma once
// The root of a UI tree drawn over the 3D scene. A root canvas covers the screen (in canvas units,
// scaled by its CanvasScaler); a nested canvas with overrideSorting draws and hit-tests in its own
// slot ordered by sortingOrder. A disabled canvas neither draws nor takes input.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;          // higher draws later (on top) and is hit first
  bool overrideSorting = false;  // nested canvases only: sort by own sortingOrder
  float scaleFactor = 1.f;       // pixels per canvas unit of a root canvas without a CanvasScaler

  bool isRootCanvas();
  Canvas* rootCanvas();
  // Whether this canvas draws in its own sorting slot (root, or nested with overrideSorting).
  bool sortsOnItsOwn() { return overrideSorting || isRootCanvas(); }
  // Pixels per canvas unit for this canvas' tree (its root's scaler or scaleFactor).
  float effectiveScaleFactor();
  // Pixels per canvas unit of a root canvas for a given screen, and its size in canvas units (the
  // screen, or a centred part of it when the scaler limits the aspect).
  float rootScaleFactor(Vec2 screen);
  Vec2 rootSize(Vec2 screen, float scale);

  // Active and enabled canvases of the current engine (none without one) or of `engine`, in the
  // order they were enabled.
  static const std::vector<Canvas*>& all();
  static const std::vector<Canvas*>& all(Engine& engine);

  static void describe(Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
