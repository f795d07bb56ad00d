#pragma once
// Makes a canvas tree hit-testable: its graphics with raycastTarget, under groups that block
// raycasts, are hit topmost first.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct RaycastResult;

class GraphicRaycaster final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(GraphicRaycaster)
 public:
  // Hits of this raycaster's canvas tree at a screen point (pixels, top-left), topmost first.
  std::vector<RaycastResult> raycast(Vec2 screen);
};

}  // namespace engine
