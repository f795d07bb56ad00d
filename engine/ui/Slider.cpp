/*
 * Holds a value within a range and shows it through the anchors of a fill and a handle. A press or
 * drag becomes a 0..1 fraction in valueFromPointer, is mapped to the range by setNormalizedValue
 * and reaches set, which limits, stores, draws and announces it.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/UiFields.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
int axisOf(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1; }
bool reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
}  // namespace

float Slider::clampValue(float v) const {
  // minValue may be the larger one; std::clamp requires its bounds in order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::set(float v, bool notify) {
  // A NaN (say a float setting that was never a number) would spread into the layout: ignored.
  if (std::isnan(v)) return;
  float nv = clampValue(v);
  // Compared after limiting, so dragging on beyond an end raises no further events.
  bool changed = nv != value_;
  value_ = nv;
  updateVisuals();
  if (changed && notify) onValueChanged.raise(value_);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }

float Slider::normalizedValue() const {
  // An empty range has no fraction to compute and would divide by zero.
  if (maxValue == minValue) return 0.f;
  return Mathf::inverseLerp(minValue, maxValue, value_);
}

// The fraction is clamped first, so a pointer beyond the slider gives an end value. With a range
// of 10..20, 0.25 gives 12.5.
void Slider::setNormalizedValue(float n) { setValue(Mathf::lerpUnclamped(minValue, maxValue, Mathf::clamp01(n))); }

void Slider::onEnable() {
  Selectable::onEnable();
  // The limits may have changed since the value was stored; it is brought within them without
  // raising the event.
  value_ = clampValue(value_);
  updateVisuals();
}

void Slider::update() {
  Selectable::update();
  updateVisuals();
}

// The fill spans from the starting end to the value, while the handle's two anchors meet at it. At
// 0.3 the fill covers 0..0.3 and the handle sits at 0.3; reversed, they are 0.7..1 and 0.7.
void Slider::updateVisuals() {
  int axis = axisOf(direction);
  float n = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin = Vec2(0.f);
    f->anchorMax = Vec2(1.f);
    if (reversed(direction))
      f->anchorMin[axis] = 1.f - n;
    else
      f->anchorMax[axis] = n;
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin = Vec2(0.f);
    h->anchorMax = Vec2(1.f);
    h->anchorMin[axis] = h->anchorMax[axis] = reversed(direction) ? 1.f - n : n;
  }
}

void Slider::valueFromPointer(const PointerEventData& e) {
  // Measure along the container of the handle (or of the fill).
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  // With neither handle nor fill in a parent rect, the slider's own rect is measured.
  if (!area) area = RectTransform::of(gameObject());
  if (!area) return;
  int axis = axisOf(direction);
  Vec2 local = area->screenToLocalPoint(e.position);
  const Rect& r = area->cachedRect();
  float len = axis == 0 ? r.width : r.height;
  if (len <= 0.f) return;
  // The rect's origin need not be its corner, so the near edge is subtracted. In a 200 wide area
  // starting at -100, a local x of -50 gives 0.25.
  float n = ((axis == 0 ? local.x - r.x : local.y - r.y)) / len;
  if (reversed(direction)) n = 1.f - n;
  setNormalizedValue(n);
}

void Slider::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  // A press alone already moves the value to the pointer; no drag is needed.
  if (isInteractable()) valueFromPointer(e);
}

void Slider::onDrag(PointerEventData& e) {
  if (isInteractable()) valueFromPointer(e);
}

void Slider::describe(Fields& f) {
  Selectable::describe(f);
  f.field("fillRect", &Slider::fillRect);
  f.field("handleRect", &Slider::handleRect);
  f.field("direction", &Slider::direction);
  f.field("minValue", &Slider::minValue);
  f.field("maxValue", &Slider::maxValue);
  f.field("wholeNumbers", &Slider::wholeNumbers);
  // Registered with setValue as its setter, which applies the limits and rounding and raises the
  // event on a change.
  f.property("value", &Slider::value, &Slider::setValue);
}

}  // namespace engine
