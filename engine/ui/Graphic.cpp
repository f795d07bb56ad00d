#include "engine/ui/Graphic.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/UiJson.h"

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
}

}  // namespace engine
