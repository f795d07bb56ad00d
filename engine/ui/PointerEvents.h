#pragma once
// Pointer events for UI objects. The UiSystem hit-tests the pointer against the canvases (topmost
// first) and sends each event to the nearest object, from the hit upwards, with a component that
// implements the matching interface (every such active and enabled component on that object gets it).
// A click is a press and a release on the same object without a drag in between.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic;
class Canvas;

struct PointerEventData {
  int pointerId = -1;         // -1 mouse, otherwise the finger id
  Vec2 position{0, 0};        // screen pixels, origin top-left
  Vec2 delta{0, 0};           // pixels since the last frame
  Vec2 pressPosition{0, 0};   // where the current press began
  Ref<GameObject> pointerEnter;     // the object under the pointer that got enter
  Ref<GameObject> pointerPress;     // the object that got the press (and may get the click)
  Ref<GameObject> rawPointerPress;  // the object hit when the press began
  Ref<GameObject> pointerDrag;      // the object receiving drag events
  Ref<GameObject> pointerCurrentRaycast;  // the topmost hit this frame
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;  // a handler may clear it in onInitializePotentialDrag
  bool used = false;
  void use() { used = true; }
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void onPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void onPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void onPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void onPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void onPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void onInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void onBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void onDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void onEndDrag(PointerEventData& e) = 0;
};

// One hit of a raycast.
struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;  // the sorting canvas it was drawn in
  int sortingOrder = 0;
  Vec2 screenPosition{0, 0};
};

namespace ExecuteEvents {

// Active and enabled components of `go` implementing H.
template <typename H>
std::vector<H*> handlersOn(GameObject& go) {
  std::vector<H*> out;
  for (const auto& c : go.components())
    if (auto* h = dynamic_cast<H*>(c.get()); h && !c->destroyRequested() && c->isActiveAndEnabled()) out.push_back(h);
  return out;
}

// The nearest object from `go` upwards with a handler for H; nullptr when none.
template <typename H>
GameObject* getEventHandler(GameObject* go) {
  for (GameObject* g = go; g; g = g->parent())
    if (!handlersOn<H>(*g).empty()) return g;
  return nullptr;
}

// Calls fn(handler) on every H of `go`. Returns whether there was one.
template <typename H, typename F>
bool execute(GameObject* go, F&& fn) {
  if (!go) return false;
  auto hs = handlersOn<H>(*go);
  Ref<GameObject> alive(go);
  for (H* h : hs) {
    if (!alive) break;
    fn(*h);
  }
  return !hs.empty();
}

// Sends to the nearest handler upwards; returns the object that handled it.
template <typename H, typename F>
GameObject* executeHierarchy(GameObject* go, F&& fn) {
  GameObject* target = getEventHandler<H>(go);
  if (target) execute<H>(target, std::forward<F>(fn));
  return target;
}

}  // namespace ExecuteEvents

}  // namespace engine
