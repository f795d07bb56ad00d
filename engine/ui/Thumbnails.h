#pragma once
// Pictures of 3D objects for the UI (shop cards, vehicle pickers), rendered to a texture by the
// renderer. Headless (null renderer) or without a renderer, a placeholder sprite stands in.
#include "engine/core/Math.h"
#include "engine/ui/UiTexture.h"

namespace engine {

class GameObject;

class Thumbnails {
 public:
  // Renders `root` and its children alone, framed to fit, seen along viewDirection.
  static Sprite of(GameObject& root, int width = 256, int height = 256, Vec3 viewDirection = {-0.6f, -0.45f, -1.f});
  static Sprite placeholder();
};

}  // namespace engine
