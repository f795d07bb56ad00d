/*
 * Gives drawable components a RectTransform when they awake and a default hit test against its
 * cached rect, which reports a miss if the object has no RectTransform.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/UiFields.h"

#include "engine/core/GameObject.h"

namespace engine {

RectTransform* Graphic::rectTransform() { return RectTransform::of(gameObject()); }

void Graphic::awake() { RectTransform::ensure(gameObject()); }

bool Graphic::hitTest(Vec2 local) {
  RectTransform* rt = rectTransform();
  return rt && rt->cachedRect().contains(local);
}

void Graphic::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("color", &Graphic::color);
  f.field("raycastTarget", &Graphic::raycastTarget);
  f.observe("tint", &Graphic::tint);
}

}  // namespace engine
