/*
 * Maps a value and a handle size, both 0..1, to the handle's anchors on its track, and pointer
 * positions back to a value. A press stores the grab offset that later drags subtract in
 * moveHandleTo, which ends in set, where the value is limited, drawn and announced.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/ui/UiFields.h"

#include <cmath>

namespace engine {

namespace {
int axisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

void Scrollbar::set(float v, bool notify) {
  if (std::isnan(v)) return;  // would spread into the layout
  v = Mathf::clamp01(v);
  // With 5 steps, 0.3 becomes round(1.2) / 4 = 0.25. A count of 1 would divide by zero, hence the
  // test.
  if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
  // Compared after snapping, so movement within one step raises no event.
  bool changed = v != value_;
  value_ = v;
  updateVisuals();
  if (changed && notify) onValueChanged.raise(value_);
}

void Scrollbar::setValue(float v) { set(v, true); }
void Scrollbar::setValueWithoutNotify(float v) { set(v, false); }

void Scrollbar::setSize(float s) {
  if (std::isnan(s)) return;
  size_ = Mathf::clamp01(s);
  updateVisuals();
}

void Scrollbar::onEnable() {
  Selectable::onEnable();
  updateVisuals();
}

void Scrollbar::update() {
  Selectable::update();
  // Repeated each frame to pick up direct changes to the public direction and handleRect.
  updateVisuals();
}

void Scrollbar::updateVisuals() {
  RectTransform* h = handleRect.get();
  if (!h) return;
  int axis = axisOf(direction);
  // The value spreads over the track the handle leaves free: value 0.25 and size 0.2 span
  // 0.2..0.4, or 0.6..0.8 when reversed.
  float start = value_ * (1.f - size_);
  if (reversed(direction)) start = 1.f - start - size_;
  h->anchorMin = Vec2(0.f);
  h->anchorMax = Vec2(1.f);
  h->anchorMin[axis] = start;
  h->anchorMax[axis] = start + size_;
}

void Scrollbar::moveHandleTo(const PointerEventData& e) {
  RectTransform* h = handleRect.get();
  RectTransform* track = h ? h->parentRect() : nullptr;
  if (!track) return;
  int axis = axisOf(direction);
  const Rect& r = track->cachedRect();
  Vec2 local = track->screenToLocalPoint(e.position);
  float len = axis == 0 ? r.width : r.height;
  float remaining = len * (1.f - size_);
  // A handle that fills the track has nowhere to go, and the division below needs a positive
  // length.
  if (remaining <= 0.f) return;
  // On a track of 200 with size 0.2, a pointer at 100 with no grab offset puts the handle's start
  // at 80 of the free 160, so the value is 0.5.
  float handleStart = (axis == 0 ? local.x - r.x : local.y - r.y) - grabOffset_ - len * size_ * 0.5f;
  float v = handleStart / remaining;
  setValue(reversed(direction) ? 1.f - v : v);
}

void Scrollbar::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  if (!isInteractable()) return;
  // Grabbing the handle keeps the grab point under the finger; pressing the track jumps there.
  grabOffset_ = 0.f;
  if (RectTransform* h = handleRect.get(); h && h->containsScreenPoint(e.position)) {
    int axis = axisOf(direction);
    RectTransform* track = h->parentRect();
    if (track) {
      Vec2 local = track->screenToLocalPoint(e.position);
      Rect hr = h->rectInParent();
      Vec2 centre = Vec2(h->transform().localPosition()) + Vec2(hr.x + hr.width * 0.5f, hr.y + hr.height * 0.5f);
      // Both points are in the track's local space. Pressing 5 units past the centre stores 5, so
      // the first drag event does not make the handle jump.
      grabOffset_ = local[axis] - centre[axis];
    }
  } else {
    moveHandleTo(e);
  }
}

void Scrollbar::onBeginDrag(PointerEventData&) {}

void Scrollbar::onDrag(PointerEventData& e) {
  if (isInteractable()) moveHandleTo(e);
}

void Scrollbar::describe(Fields& f) {
  Selectable::describe(f);
  f.field("handleRect", &Scrollbar::handleRect);
  f.field("direction", &Scrollbar::direction);
  f.field("numberOfSteps", &Scrollbar::numberOfSteps);
  f.property("value", &Scrollbar::value, &Scrollbar::setValue);
  f.property("size", &Scrollbar::size, &Scrollbar::setSize);
}

}  // namespace engine
