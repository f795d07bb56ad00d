/*
 * Lays out the enabled root canvases and flattens them into draw items in one depth-first walk.
 * build starts a slot per root canvas, visit emits an element's graphic before going into its
 * children, and the slots are sorted once the walk is over. Raycasts read that result backwards,
 * so they answer for the last build. Items hold raw pointers to scene objects and must not be used
 * after those are destroyed.
 */
#include "engine/ui/UiFrame.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"

namespace engine {

namespace {
bool hasRaycaster(Canvas& c) {
  auto* r = c.gameObject().getComponent<GraphicRaycaster>();
  return r && r->enabled();
}
}  // namespace

UiFrame::UiFrame() : world_(&UiWorld::current()) {}
UiFrame::UiFrame(Engine& engine) : world_(&UiWorld::of(engine)) {}

// Reuses slots left from the previous build, whose item vectors keep their capacity. Returns an
// index, not a reference, because a nested canvas may add a slot and move the vector while visit
// still works on an outer one.
int UiFrame::newSlot(Canvas* c) {
  if (used_ == slots_.size()) slots_.emplace_back();
  UiCanvasSlot& s = slots_[used_];
  s.canvas = c;
  s.sortingOrder = c ? c->sortingOrder : 0;
  s.sequence = static_cast<int>(used_);
  s.items.clear();
  return static_cast<int>(used_++);
}

void UiFrame::build(Canvas* only) {
  ui_detail::LayoutPass pass(*world_);
  used_ = 0;
  screenHeight_ = ui_detail::screenSize().y;
  // Copy: layout may enable canvases (it never should, but a list changing under us must not crash).
  std::vector<Canvas*> canvases = world_->canvases;
  for (Canvas* c : canvases) {
    if (only && c != only) continue;
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    RectTransform* rt = RectTransform::of(c->gameObject());
    if (!rt) continue;
    // Must come before visit, which reads the cached rect and world transform.
    rt->layoutAsRoot();
    State s;
    s.slot = newSlot(c);
    s.raycaster = hasRaycaster(*c);
    visit(*rt, s, true);
  }
  // State::slot indices are meaningless after this, so all visits must be done. Slots created with
  // sorting orders 0, 5, 0 end up as first, third, second.
  std::stable_sort(slots_.begin(), slots_.begin() + static_cast<long>(used_),
                   [](const UiCanvasSlot& a, const UiCanvasSlot& b) {
                     return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
                   });
  // Slots past used_ are stale; drop them so nobody iterates them.
  slots_.resize(used_);
}

// The state is passed by value, so what an element changes reaches its descendants but not its
// siblings.
void UiFrame::visit(RectTransform& rt, State s, bool isSlotRoot) {
  const RectTransform::Satellites& sat = rt.satellites();
  if (sat.canvas && !isSlotRoot) {
    // A disabled nested canvas hides its whole subtree.
    if (!sat.canvas->isActiveAndEnabled()) return;
    // Only the slot changes: alpha, blocking and clip are still inherited from the elements above.
    if (sat.canvas->overrideSorting) s.slot = newSlot(sat.canvas);
    s.raycaster = s.raycaster || hasRaycaster(*sat.canvas);
  }
  if (sat.group && sat.group->isActiveAndEnabled()) {
    // Under a parent group at 0.5, a group at 0.5 gives 0.25; with ignoreParentGroups it gives
    // 0.5.
    if (sat.group->ignoreParentGroups) {
      s.alpha = sat.group->alpha;
      s.blocks = sat.group->blocksRaycasts;
    } else {
      s.alpha *= sat.group->alpha;
      s.blocks = s.blocks && sat.group->blocksRaycasts;
    }
  }
  bool clipperOn = sat.clipper && sat.clipper->isActiveAndEnabled();
  // Flips y-up to y-down: on a screen 1920 high, y = 1900 becomes 20.
  Affine2 toScreen = Affine2{1, 0, 0, -1, 0, screenHeight_} * rt.cachedWorld();
  if (sat.graphic && sat.graphic->isActiveAndEnabled() && (!clipperOn || sat.clipper->showsOwnGraphic())) {
    UiDrawItem item;
    item.graphic = sat.graphic;
    item.rect = &rt;
    item.toScreen = toScreen;
    auto c = uirect::corners(rt.cachedRect());
    for (Vec2& p : c) p = toScreen.apply(p);
    item.screenBounds = uirect::boundsOf(c);
    // The clip from the ancestors only. The element's own clipper is applied further down, so it
    // cuts its children and not its own graphic.
    item.clip = s.clip;
    item.clipped = s.clipped;
    item.alpha = s.alpha;
    item.raycastable = sat.graphic->raycastTarget && s.blocks && s.raycaster;
    slots_[s.slot].items.push_back(item);
  }
  if (clipperOn) {
    auto c = uirect::corners(rt.cachedRect());
    for (Vec2& p : c) p = toScreen.apply(p);
    // Clips are axis-aligned, so a rotated clipper cuts at its bounding box.
    Rect mine = uirect::boundsOf(c);
    s.clip = s.clipped ? uirect::intersect(s.clip, mine) : mine;
    s.clipped = true;
  }

  // Children are arranged before the loop lays them out, and each child's fitter runs before its
  // layoutUnder.
  if (sat.layoutGroup && sat.layoutGroup->isActiveAndEnabled()) sat.layoutGroup->arrangeChildren();
  Transform& t = rt.transform();
  int n = t.childCount();
  for (int i = 0; i < n; ++i) {
    GameObject& child = t.child(i)->gameObject();
    if (!child.activeInHierarchy()) continue;
    RectTransform* crt = RectTransform::of(child);
    if (!crt) continue;
    const RectTransform::Satellites& cs = crt->satellites();
    if (cs.fitter && cs.fitter->isActiveAndEnabled()) cs.fitter->fit();
    crt->layoutUnder(rt);
    visit(*crt, s, false);
  }
}

std::size_t UiFrame::itemCount() const {
  std::size_t n = 0;
  for (const auto& s : slots_) n += s.items.size();
  return n;
}

std::vector<RaycastResult> UiFrame::raycast(Vec2 screen) const {
  std::vector<RaycastResult> hits;
  for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot)
    for (auto it = slot->items.rbegin(); it != slot->items.rend(); ++it) {
      const UiDrawItem& item = *it;
      if (!item.raycastable) continue;
      if (item.clipped && !item.clip.contains(screen)) continue;
      if (!item.screenBounds.contains(screen)) continue;
      // The bounds test above is coarse for rotated rects; the graphic decides on the point in its
      // own space.
      Vec2 local = item.toScreen.inverse().apply(screen);
      if (!item.graphic->hitTest(local)) continue;
      hits.push_back({&item.graphic->gameObject(), item.graphic, slot->canvas, slot->sortingOrder, screen});
    }
  return hits;
}

GameObject* UiFrame::raycastTop(Vec2 screen) const {
  auto hits = raycast(screen);
  return hits.empty() ? nullptr : hits.front().gameObject;
}

}  // namespace engine
