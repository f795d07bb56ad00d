/*
 * Works out how large an element wants to be by asking the layout sources attached to its rect.
 * Results are merged one property at a time, so different sources can supply the minimum and the
 * preferred size.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/UiFields.h"

#include <algorithm>

namespace engine {
namespace LayoutUtility {

namespace {
// Calls one getter, passed as a member pointer, on the enabled sources. A negative answer leaves
// the choice to others, a higher priority replaces the value, and equal priorities keep the
// larger. With 120 at priority 0 and 80 at priority 1 the result is 80; if the second says -1, it
// stays 120.
float property(RectTransform& rt, float (ILayoutElement::*get)(), float fallback) {
  int bestPriority = -1000000;
  float best = fallback;
  bool found = false;
  for (const auto& src : rt.satellites().layoutElements) {
    ILayoutElement* e = src.element;
    if (!src.component->isActiveAndEnabled()) continue;
    float v = (e->*get)();
    if (v < 0.f) continue;
    int p = e->layoutPriority();
    if (!found || p > bestPriority) {
      bestPriority = p;
      best = v;
      found = true;
    } else if (p == bestPriority) {
      best = std::max(best, v);
    }
  }
  return best;
}
}  // namespace

LayoutSizes sizes(RectTransform& rt, RectAxis axis) {
  LayoutSizes s;
  if (axis == RectAxis::Horizontal) {
    s.min = property(rt, &ILayoutElement::layoutMinWidth, 0.f);
    s.preferred = std::max(s.min, property(rt, &ILayoutElement::layoutPreferredWidth, 0.f));
    s.flexible = property(rt, &ILayoutElement::layoutFlexibleWidth, 0.f);
  } else {
    s.min = property(rt, &ILayoutElement::layoutMinHeight, 0.f);
    s.preferred = std::max(s.min, property(rt, &ILayoutElement::layoutPreferredHeight, 0.f));
    s.flexible = property(rt, &ILayoutElement::layoutFlexibleHeight, 0.f);
  }
  return s;
}

bool ignoresLayout(RectTransform& rt) {
  // A disabled LayoutElement does not take its object out of layout.
  LayoutElement* le = rt.satellites().layoutElement;
  return le && le->isActiveAndEnabled() && le->ignoreLayout;
}

}  // namespace LayoutUtility
void LayoutElement::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("ignoreLayout", &LayoutElement::ignoreLayout);
  f.field("minWidth", &LayoutElement::minWidth, "px");
  f.field("minHeight", &LayoutElement::minHeight, "px");
  f.field("preferredWidth", &LayoutElement::preferredWidth, "px");
  f.field("preferredHeight", &LayoutElement::preferredHeight, "px");
  f.field("flexibleWidth", &LayoutElement::flexibleWidth);
  f.field("flexibleHeight", &LayoutElement::flexibleHeight);
  f.field("priority", &LayoutElement::priority);
}

}  // namespace engine
