/*
 * Scrolls a content rect inside a view by writing its anchoredPosition. Drag callbacks place the
 * content from the press point, while lateUpdate springs, coasts or clamps it after release, then
 * updates the scrollbars and the change event. All of them share viewBounds_ and contentBounds_,
 * which describe the content where it currently stands, so updateBounds has to run before
 * calculateOffset reads them and again after a move. A scrollbar feeds back through
 * setNormalizedAxis.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/ui/UiFields.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

namespace {
// Turns a distance past the edge into a smaller one that grows ever more slowly and stays below
// viewSize. With a view of 100, pulling 20 past gives about 9.9 and pulling 100 gives about 35.5.
// The sign of the input is kept.
float rubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0.f) return 0.f;
  return (1.f - 1.f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.f)) * viewSize * Mathf::sign(overStretching);
}
}  // namespace

RectTransform* ScrollRect::viewRect() {
  if (RectTransform* v = viewport.get()) return v;
  return RectTransform::of(gameObject());
}

void ScrollRect::updateBounds() {
  RectTransform* view = viewRect();
  RectTransform* c = content.get();
  if (!view) return;
  viewBounds_ = view->rect();
  if (!c) {
    // With no content the two bounds match, so no edge is ever overstepped.
    contentBounds_ = viewBounds_;
    return;
  }
  // Layout runs before the cached rect and matrices are read below.
  c->layoutChain();
  // Content corners in the viewport's local space.
  Affine2 toView = view->cachedWorld().inverse() * c->cachedWorld();
  auto corners = uirect::corners(c->cachedRect());
  for (Vec2& p : corners) p = toView.apply(p);
  Rect b = uirect::boundsOf(corners);
  // Content smaller than the view behaves as if it filled the view, placed by its pivot.
  Vec2 excess{viewBounds_.width - b.width, viewBounds_.height - b.height};
  for (int axis = 0; axis < 2; ++axis) {
    if (excess[axis] <= 0.f) continue;
    float pivot = c->pivot[axis];
    if (axis == 0) {
      // A 100 wide content centred in a 400 wide view starts at 150 with pivot 0.5; the excess of
      // 300 moves it to 0 and the width becomes 400.
      b.x -= excess.x * pivot;
      b.width = viewBounds_.width;
    } else {
      b.y -= excess.y * pivot;
      b.height = viewBounds_.height;
    }
  }
  contentBounds_ = b;
}

// Returns the correction that would bring the content back to the view's edge if it moved by
// delta. With the view at 0..100 and the content at 0..300, a delta of 20 opens a gap on the left
// and gives -20. Both gaps cannot open at once, since updateBounds makes the content at least as
// large as the view.
Vec2 ScrollRect::calculateOffset(Vec2 delta) const {
  Vec2 offset{0, 0};
  if (movementType == MovementType::Unrestricted) return offset;
  Vec2 mn{contentBounds_.x, contentBounds_.y}, mx{uirect::xMax(contentBounds_), uirect::yMax(contentBounds_)};
  Vec2 vmn{viewBounds_.x, viewBounds_.y}, vmx{uirect::xMax(viewBounds_), uirect::yMax(viewBounds_)};
  for (int axis = 0; axis < 2; ++axis) {
    // A locked axis gets no correction, because the content is not moved along it.
    if (axis == 0 ? !horizontal : !vertical) continue;
    mn[axis] += delta[axis];
    mx[axis] += delta[axis];
    float maxOffset = vmx[axis] - mx[axis];
    float minOffset = vmn[axis] - mn[axis];
    if (minOffset < -0.001f)
      offset[axis] = minOffset;
    else if (maxOffset > 0.001f)
      offset[axis] = maxOffset;
  }
  return offset;
}

// Keeps the current coordinate on a locked axis, and refreshes the bounds only if something moved.
void ScrollRect::setContentAnchoredPosition(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  if (p != c->anchoredPosition) {
    c->anchoredPosition = p;
    updateBounds();
  }
}

// Touching content that is still coasting stops it, even if no drag follows.
void ScrollRect::onInitializePotentialDrag(PointerEventData&) { velocity = Vec2(0.f); }

void ScrollRect::onBeginDrag(PointerEventData& e) {
  RectTransform* view = viewRect();
  if (!view || !content) return;
  updateBounds();
  // From where the finger went down, so the content stays under it once the drag threshold is passed.
  pointerStartLocal_ = view->screenToLocalPoint(e.pressPosition);
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& e) {
  RectTransform* view = viewRect();
  if (!dragging_ || !view || !content) return;
  updateBounds();
  Vec2 local = view->screenToLocalPoint(e.position);
  // Measured from the start of the drag rather than the last event, so edge resistance does not
  // build up between events.
  Vec2 position = contentStart_ + (local - pointerStartLocal_);
  // The bounds belong to the current position, so the wanted one is passed as a difference from
  // it.
  Vec2 offset = calculateOffset(position - content->anchoredPosition);
  position += offset;
  if (movementType == MovementType::Elastic) {
    // The offset has already put the content on the edge; this lets it past again by the damped
    // amount. An offset of -20 in a view of 100 leaves it about 9.9 beyond the edge.
    if (offset.x != 0.f) position.x -= rubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0.f) position.y -= rubberDelta(offset.y, viewBounds_.height);
  }
  setContentAnchoredPosition(position);
}

// The velocity measured during the drag is kept, and lateUpdate coasts on it.
void ScrollRect::onEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::lateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  updateBounds();
  float dt = Time::unscaledDeltaTime();
  Vec2 offset = calculateOffset(Vec2(0.f));
  // During a drag onDrag owns the position, so nothing is moved here.
  if (!dragging_ && dt > 0.f && (offset != Vec2(0.f) || velocity != Vec2(0.f))) {
    Vec2 position = c->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0.f) {
        float speed = velocity[axis];
        // The target is the edge itself: the current position plus the correction. The spring
        // takes over the axis velocity, so a fast release first runs on past the edge.
        position[axis] = Mathf::smoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
        if (std::fabs(speed) < 1.f) speed = 0.f;
        velocity[axis] = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of the frame rate. At 0.135, a
        // speed of 1000 falls to about 367 after half a second and 135 after one.
        velocity[axis] *= std::pow(decelerationRate, dt);
        // Exponential decay would not reach zero in reasonable time, so slow movement is cut off.
        if (std::fabs(velocity[axis]) < 1.f) velocity[axis] = 0.f;
        position[axis] += velocity[axis] * dt;
      } else {
        velocity[axis] = 0.f;
      }
    }
    if (movementType == MovementType::Clamped) {
      // Checked after the step, so a fast coast cannot end the frame beyond the edge.
      offset = calculateOffset(position - c->anchoredPosition);
      position += offset;
    }
    setContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0.f) {
    Vec2 v = (c->anchoredPosition - prevPosition_) / dt;
    // Blends in the measured speed to smooth out uneven pointer events. A frame of 0.02 s gives
    // the new sample a weight of 0.2; from 0.1 s on it replaces the old value.
    velocity = glm::mix(velocity, v, std::min(dt * 10.f, 1.f));
  }
  // Stored on idle frames too, so the first frame of a drag measures only its own movement.
  prevPosition_ = c->anchoredPosition;
  syncScrollbars();
  Vec2 n = normalizedPosition();
  if (n != lastNormalized_) {
    bool first = lastNormalized_.x < 0.f;
    lastNormalized_ = n;
    if (!first) onValueChanged.raise(n);
  }
}

// Divides the length hidden before the view by the total hidden length. Content of 300 starting at
// -50 in a view of 100 at 0 gives 50 / 200 = 0.25. Content pulled past an edge gives values
// outside 0..1.
Vec2 ScrollRect::normalizedPosition() {
  updateBounds();
  Vec2 out{0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    float csize = axis == 0 ? contentBounds_.width : contentBounds_.height;
    float vsize = axis == 0 ? viewBounds_.width : viewBounds_.height;
    float cmin = axis == 0 ? contentBounds_.x : contentBounds_.y;
    float vmin = axis == 0 ? viewBounds_.x : viewBounds_.y;
    // Nothing is hidden here, so the division below would have no usable divisor.
    if (csize - vsize <= 0.f) {
      out[axis] = vmin > cmin + 0.001f ? 1.f : 0.f;
      continue;
    }
    out[axis] = (vmin - cmin) / (csize - vsize);
  }
  return out;
}

// Inverse of normalizedPosition: for 0.25 with 200 hidden, the content's start belongs 50 before
// the view's. The value is not clamped.
void ScrollRect::setNormalizedAxis(float v, int axis) {
  RectTransform* c = content.get();
  if (!c) return;
  updateBounds();
  float csize = axis == 0 ? contentBounds_.width : contentBounds_.height;
  float vsize = axis == 0 ? viewBounds_.width : viewBounds_.height;
  float cmin = axis == 0 ? contentBounds_.x : contentBounds_.y;
  float vmin = axis == 0 ? viewBounds_.x : viewBounds_.y;
  float hidden = csize - vsize;
  float wantMin = vmin - v * hidden;
  float delta = wantMin - cmin;
  // Tiny differences are ignored, so repeating the current position does not stop a coast.
  if (std::fabs(delta) > 0.01f) {
    c->anchoredPosition[axis] += delta;
    velocity[axis] = 0.f;
    updateBounds();
  }
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
  setNormalizedAxis(p.x, 0);
  setNormalizedAxis(p.y, 1);
}

void ScrollRect::syncScrollbars() {
  // Listen to the scrollbars once they are assigned; follow the content otherwise.
  Scrollbar* h = horizontalScrollbar.get();
  Scrollbar* v = verticalScrollbar.get();
  // A replaced scrollbar must stop calling this one: it may outlive it.
  if (h != boundH_.get()) {
    if (Scrollbar* old = boundH_.get()) old->onValueChanged.remove(this, &ScrollRect::onScrollbarH);
    if (h) h->onValueChanged.add(this, &ScrollRect::onScrollbarH);
    boundH_ = h;
  }
  if (v != boundV_.get()) {
    if (Scrollbar* old = boundV_.get()) old->onValueChanged.remove(this, &ScrollRect::onScrollbarV);
    if (v) v->onValueChanged.add(this, &ScrollRect::onScrollbarV);
    boundV_ = v;
  }
  Vec2 n = normalizedPosition();
  if (h) {
    h->setSize(contentBounds_.width > 0.f ? Mathf::clamp01(viewBounds_.width / contentBounds_.width) : 1.f);
    // Notifying would come back through onScrollbarH and could zero the velocity in the middle of
    // a coast.
    h->setValueWithoutNotify(n.x);
  }
  if (v) {
    v->setSize(contentBounds_.height > 0.f ? Mathf::clamp01(viewBounds_.height / contentBounds_.height) : 1.f);
    v->setValueWithoutNotify(n.y);
  }
}

void ScrollRect::onDestroy() {
  // The callbacks hold a pointer to this object. The bound references are used because the public
  // fields may have changed since the last sync.
  if (Scrollbar* h = boundH_.get()) h->onValueChanged.remove(this, &ScrollRect::onScrollbarH);
  if (Scrollbar* v = boundV_.get()) v->onValueChanged.remove(this, &ScrollRect::onScrollbarV);
  boundH_ = boundV_ = nullptr;
}

void ScrollRect::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("content", &ScrollRect::content);
  f.field("viewport", &ScrollRect::viewport);
  f.field("horizontal", &ScrollRect::horizontal);
  f.field("vertical", &ScrollRect::vertical);
  f.field("movementType", &ScrollRect::movementType);
  f.field("elasticity", &ScrollRect::elasticity, "s");
  f.field("inertia", &ScrollRect::inertia);
  f.field("decelerationRate", &ScrollRect::decelerationRate);
  f.field("horizontalScrollbar", &ScrollRect::horizontalScrollbar);
  f.field("verticalScrollbar", &ScrollRect::verticalScrollbar);
  f.field("velocity", &ScrollRect::velocity, "px/s");
}

}  // namespace engine
