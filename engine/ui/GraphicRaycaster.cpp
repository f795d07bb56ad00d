#include "engine/ui/GraphicRaycaster.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFrame.h"

namespace engine {

std::vector<RaycastResult> GraphicRaycaster::raycast(Vec2 screen) {
  Canvas* c = gameObject().getComponent<Canvas>();
  if (!c || !isActiveAndEnabled()) return {};
  UiFrame frame(engine());
  frame.build(c->rootCanvas());
  std::vector<RaycastResult> hits = frame.raycast(screen);
  // Only this raycaster's canvas tree (a nested canvas' raycaster leaves out its parent's graphics).
  std::erase_if(hits, [&](const RaycastResult& r) {
    RectTransform* rt = RectTransform::of(*r.gameObject);
    return !rt || !rt->transform().isChildOf(c->transform());
  });
  return hits;
}

}  // namespace engine
