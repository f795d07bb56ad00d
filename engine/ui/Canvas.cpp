/*
 * Keeps each engine's list of enabled canvases and works out a root canvas's scale and its size in
 * canvas units. An enabled CanvasScaler on the same object decides both; without one, the canvas's
 * own scaleFactor applies. The scale comes first, because the size is the screen divided by it.
 * Group settings are combined separately, by walking up the parent rects.
 */
#include "engine/ui/Canvas.h"

#include "engine/ui/UiFields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"

namespace engine {

const std::vector<Canvas*>& Canvas::all() {
  // Gives the returned reference something to point at when no engine exists.
  static const std::vector<Canvas*> none;
  return Engine::exists() ? UiWorld::current().canvases : none;
}
const std::vector<Canvas*>& Canvas::all(Engine& engine) { return UiWorld::of(engine).canvases; }

void Canvas::awake() {
  // A canvas without a RectTransform gets one: the root's covers the screen.
  RectTransform::ensure(gameObject());
}

void Canvas::onEnable() {
  auto& r = uiWorld().canvases;
  // The search keeps a canvas from being listed twice.
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Canvas::onDisable() { std::erase(uiWorld().canvases, this); }

bool Canvas::isRootCanvas() {
  RectTransform* rt = RectTransform::of(gameObject());
  return rt ? rt->isRootCanvas() : true;
}

Canvas* Canvas::rootCanvas() {
  RectTransform* rt = RectTransform::of(gameObject());
  Canvas* c = rt ? rt->rootCanvas() : nullptr;
  // Falls back to this canvas, so the result is never null and effectiveScaleFactor can use it
  // unchecked.
  return c ? c : this;
}

float Canvas::rootScaleFactor(Vec2 screen) {
  CanvasScaler* scaler = gameObject().getComponent<CanvasScaler>();
  float k = scaler && scaler->enabled() ? scaler->computeScaleFactor(screen) : scaleFactor;
  // A zero, negative or NaN factor fails the comparison and becomes 1e-6, which keeps the division
  // in rootSize away from zero.
  return k > 1e-6f ? k : 1e-6f;
}

Vec2 Canvas::rootSize(Vec2 screen, float scale) {
  CanvasScaler* scaler = gameObject().getComponent<CanvasScaler>();
  return scaler && scaler->enabled() ? scaler->canvasSize(screen, scale) : screen / scale;
}

float Canvas::effectiveScaleFactor() { return rootCanvas()->rootScaleFactor(ui_detail::screenSize()); }

void Canvas::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("sortingOrder", &Canvas::sortingOrder);
  f.field("overrideSorting", &Canvas::overrideSorting);
  f.field("scaleFactor", &Canvas::scaleFactor);
}

float CanvasScaler::computeScaleFactor(Vec2 screen) const {
  if (uiScaleMode == UiScaleMode::ConstantPixelSize) return scaleFactor;
  // At least 1 on both axes, so the ratios below never divide by zero.
  Vec2 ref = glm::max(referenceResolution, Vec2(1.f));
  switch (screenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
      // Blend in log space so that halfway between width and height is a geometric mean.
      float lw = std::log2(screen.x / ref.x), lh = std::log2(screen.y / ref.y);
      float m = Mathf::clamp01(matchWidthOrHeight);
      // With a 540x960 reference and a 1080x960 screen, lw is 1 and lh is 0: m = 0 gives 2, m = 1
      // gives 1 and m = 0.5 gives about 1.41.
      return std::exp2(lw + (lh - lw) * m);
    }
    case ScreenMatchMode::Expand:
      // The smaller ratio leaves the canvas at least as large as the reference on both axes;
      // Shrink takes the larger, so it is at most that large.
      return std::min(screen.x / ref.x, screen.y / ref.y);
    case ScreenMatchMode::Shrink:
      return std::max(screen.x / ref.x, screen.y / ref.y);
  }
  return 1.f;
}

Vec2 CanvasScaler::canvasSize(Vec2 screen, float scale) const {
  Vec2 size = screen / scale;
  // Only the width is cut: 2000x1000 with maxAspect 1.5 becomes 1500x1000. Zero, negative or
  // infinite values mean no limit.
  if (maxAspect > 0.f && std::isfinite(maxAspect) && size.x > size.y * maxAspect) size.x = size.y * maxAspect;
  return size;
}

void CanvasScaler::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("uiScaleMode", &CanvasScaler::uiScaleMode);
  f.field("referenceResolution", &CanvasScaler::referenceResolution, "px");
  f.field("screenMatchMode", &CanvasScaler::screenMatchMode);
  f.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  f.field("maxAspect", &CanvasScaler::maxAspect);
  f.field("scaleFactor", &CanvasScaler::scaleFactor);
}

void CanvasGroup::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("alpha", &CanvasGroup::alpha);
  f.field("interactable", &CanvasGroup::interactable);
  f.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  f.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// Starts at the rect itself; alphas multiply, so two nested groups at 0.5 contribute 0.25, while
// one false flag turns the result false. A disabled group is skipped whole, its ignoreParentGroups
// included.
GroupState groupStateOf(RectTransform& rt) {
  GroupState s;
  for (RectTransform* r = &rt; r; r = r->parentRect()) {
    CanvasGroup* g = r->satellites().group;
    if (!g || !g->isActiveAndEnabled()) continue;
    s.alpha *= g->alpha;
    s.interactable = s.interactable && g->interactable;
    s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    // Tested last, so the group that ignores its parents still applies its own values.
    if (g->ignoreParentGroups) break;
  }
  return s;
}

}  // namespace engine
