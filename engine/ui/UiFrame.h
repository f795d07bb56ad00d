#pragma once
// One frame's view of the UI: every enabled root canvas laid out (layout groups, fitters, rects)
// and flattened into sorting slots of graphics in draw order, with the clip rect, the group alpha
// and whether each graphic can be hit. The batcher draws it front to back; raycasts walk it backwards.
#include <vector>

#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiMath.h"
#include "engine/ui/UiWorld.h"

namespace engine {

class Canvas;
class Engine;
class Graphic;
class RectTransform;

struct UiDrawItem {
  Graphic* graphic = nullptr;
  RectTransform* rect = nullptr;
  Affine2 toScreen;                 // local rect space to screen pixels
  Rect screenBounds;                // of the rect, pixels
  Rect clip = uirect::kUnbounded;   // pixels
  bool clipped = false;
  float alpha = 1.f;                // product of the canvas groups above
  bool raycastable = false;         // raycastTarget, groups block, a raycaster covers it
};

struct UiCanvasSlot {
  Canvas* canvas = nullptr;
  int sortingOrder = 0;
  int sequence = 0;  // creation order: ties in sortingOrder keep hierarchy order
  std::vector<UiDrawItem> items;
};

class UiFrame {
 public:
  // The canvases of the current engine, or of `engine`.
  UiFrame();
  explicit UiFrame(Engine& engine);

  // Lays out and flattens every enabled root canvas (all of them, or only `only`).
  void build(Canvas* only = nullptr);
  const std::vector<UiCanvasSlot>& slots() const { return slots_; }
  std::size_t itemCount() const;

  // Hits at a screen point (pixels, origin top-left), topmost first.
  std::vector<RaycastResult> raycast(Vec2 screen) const;
  // The topmost hit; nullptr when the point misses every raycast target.
  GameObject* raycastTop(Vec2 screen) const;

 private:
  struct State {
    float alpha = 1.f;
    bool blocks = true;
    bool raycaster = false;
    Rect clip = uirect::kUnbounded;
    bool clipped = false;
    int slot = 0;
  };
  void visit(RectTransform& rt, State s, bool isSlotRoot);
  int newSlot(Canvas* c);
  UiWorld* world_;
  std::vector<UiCanvasSlot> slots_;
  std::size_t used_ = 0;
  float screenHeight_ = 0.f;
};

}  // namespace engine
