#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Icons.h"
#include "engine/ui/UiTexture.h"

namespace engine {

UiSystem::UiSystem() : engine_(Engine::current()), frame_(engine_), followsRenderSystem_(true) {
  Icons::prepareInBackground();
  UiWorld::of(engine_).systems.push_back(this);
  followRenderSystem();
}

UiSystem::UiSystem(Renderer* renderer) : engine_(Engine::current()), frame_(engine_) {
  Icons::prepareInBackground();
  UiWorld::of(engine_).systems.push_back(this);
  attachRenderer(renderer);
}

void UiSystem::followRenderSystem() {
  RenderSystem* rs = RenderSystem::current();
  Renderer* want = rs ? &rs->renderer() : nullptr;
  // Same renderer and still subscribed: nothing to do. (A new renderer at a recycled address has a
  // fresh overlays event, so the subscription check tells them apart.)
  if (want == renderer_ && (!want || want->overlays.contains(this, &UiSystem::onOverlays))) return;
  // An earlier renderer is gone or no longer current; onOverlays ignores it if it still raises.
  renderer_ = want;
  if (renderer_) {
    renderer_->overlays.remove(this, &UiSystem::onOverlays);
    renderer_->overlays.add(this, &UiSystem::onOverlays);
  }
  UiTexture::setRenderer(nullptr);  // every texture uploads again
  UiTexture::setRenderer(renderer_, true);
}

UiSystem::~UiSystem() {
  // The renderer is gone when its RenderSystem was destroyed first; only unsubscribe while it is
  // still the current one.
  if (renderer_ && RenderSystem::current() && &RenderSystem::current()->renderer() == renderer_)
    renderer_->overlays.remove(this, &UiSystem::onOverlays);
  if (renderer_) UiTexture::detach(renderer_);
  std::erase(UiWorld::of(engine_).systems, this);
  Icons::waitForBackground();
}

UiSystem* UiSystem::current() {
  if (!Engine::exists()) return nullptr;
  const auto& systems = UiWorld::current().systems;
  return systems.empty() ? nullptr : systems.back();
}

bool UiSystem::isPointerOverGameObject() {
  UiSystem* s = current();
  return s && s->pointerOverUi();
}

void UiSystem::attachRenderer(Renderer* renderer) {
  followsRenderSystem_ = false;
  if (renderer == renderer_) return;
  if (renderer_) renderer_->overlays.remove(this, &UiSystem::onOverlays);
  renderer_ = renderer;
  if (renderer_) renderer_->overlays.add(this, &UiSystem::onOverlays);
  UiTexture::setRenderer(renderer_);
}

void UiSystem::updateFrame() { frame_.build(); }

std::vector<RaycastResult> UiSystem::raycastAll(Vec2 screen) { return frame_.raycast(screen); }

GameObject* UiSystem::raycastTop(Vec2 screen) { return frame_.raycastTop(screen); }

void UiSystem::buildDrawList(UiDrawList& out) {
  frame_.build();
  batcher_.build(frame_, out);
}

void UiSystem::onOverlays(Renderer& r) {
  if (&r != renderer_) return;
  buildDrawList(list_);
  if (!list_.commands.empty()) r.drawUi(list_);
}

void UiSystem::input() {
  if (followsRenderSystem_) followRenderSystem();
  // Glyphs are drawn into the font atlas at first use, most of a millisecond each: a little every
  // frame until the common ones are there, so a new screen's first frame does not draw them all.
  if (!glyphsWarm_ && !unwatched_) glyphsWarm_ = Font::defaultFont()->warm(kGlyphWarmSecondsPerFrame);
  PointerSample s;
  s.position = Input::pointerPosition();
  s.held = Input::pointerHeld();
  s.down = Input::pointerDown();
  s.up = Input::pointerUp();
  if (Input::touchCount() > 0) s.pointerId = Input::touch(0).fingerId;
  if (unwatched_ && !s.held && !s.down && !s.up && hasLastPosition_ && s.position == lastPosition_) return;
  frame_.build();
  processPointer(s);
}

void UiSystem::updateHover(GameObject* target) {
  std::vector<GameObject*> chain;
  for (GameObject* g = target; g; g = g->parent()) chain.push_back(g);
  auto inChain = [&](GameObject* g) { return std::find(chain.begin(), chain.end(), g) != chain.end(); };
  // Exit what is no longer under the pointer, innermost first; enter what is new, outermost first.
  std::vector<GameObject*> stillIn;
  for (Ref<GameObject>& r : hovered_) {
    GameObject* g = r.get();
    if (!g) continue;
    if (inChain(g)) {
      stillIn.push_back(g);
      continue;
    }
    ExecuteEvents::execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.onPointerExit(data_); });
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (std::find(stillIn.begin(), stillIn.end(), *it) == stillIn.end())
      ExecuteEvents::execute<IPointerEnterHandler>(*it, [&](IPointerEnterHandler& h) { h.onPointerEnter(data_); });
  hovered_.clear();
  for (GameObject* g : chain) hovered_.emplace_back(g);
  data_.pointerEnter = target;
}

void UiSystem::processPointer(const PointerSample& s) {
  data_.pointerId = s.pointerId;
  data_.delta = hasLastPosition_ ? s.position - lastPosition_ : Vec2(0.f);
  data_.position = s.position;
  lastPosition_ = s.position;
  hasLastPosition_ = true;
  data_.used = false;

  GameObject* top = frame_.raycastTop(s.position);
  data_.pointerCurrentRaycast = top;
  pointerOverUi_ = top != nullptr;
  bool touch = s.pointerId >= 0;

  // Hover follows the mouse; a finger only hovers while it is down.
  if (!touch || s.down || s.held) updateHover(top);

  if (s.down) {
    data_.eligibleForClick = true;
    data_.dragging = false;
    data_.useDragThreshold = true;
    data_.pressPosition = s.position;
    data_.delta = Vec2(0.f);
    GameObject* pressed = ExecuteEvents::executeHierarchy<IPointerDownHandler>(
        top, [&](IPointerDownHandler& h) { h.onPointerDown(data_); });
    if (!pressed) pressed = ExecuteEvents::getEventHandler<IPointerClickHandler>(top);
    data_.pointerPress = pressed;
    data_.rawPointerPress = top;
    GameObject* drag = ExecuteEvents::getEventHandler<IDragHandler>(top);
    data_.pointerDrag = drag;
    if (drag)
      ExecuteEvents::execute<IInitializePotentialDragHandler>(
          drag, [&](IInitializePotentialDragHandler& h) { h.onInitializePotentialDrag(data_); });
    pressStartedOverUi_ = top != nullptr;
    pressActive_ = true;
  }

  if (pressActive_ && (s.held || s.up)) {
    GameObject* drag = data_.pointerDrag.get();
    if (drag && !data_.dragging) {
      Vec2 moved = s.position - data_.pressPosition;
      if (!data_.useDragThreshold || glm::dot(moved, moved) >= dragThreshold * dragThreshold) {
        ExecuteEvents::execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.onBeginDrag(data_); });
        data_.dragging = true;
      }
    }
    if (data_.dragging && (drag = data_.pointerDrag.get()) && data_.delta != Vec2(0.f)) {
      // A drag taken by another object cancels the press (no click).
      if (GameObject* press = data_.pointerPress.get(); press && press != drag) {
        ExecuteEvents::execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.onPointerUp(data_); });
        data_.eligibleForClick = false;
        data_.pointerPress = nullptr;
        data_.rawPointerPress = nullptr;
      }
      ExecuteEvents::execute<IDragHandler>(drag, [&](IDragHandler& h) { h.onDrag(data_); });
    }
  }

  if (pressActive_ && s.up) {
    GameObject* press = data_.pointerPress.get();
    if (press) ExecuteEvents::execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.onPointerUp(data_); });
    GameObject* clickHandler = ExecuteEvents::getEventHandler<IPointerClickHandler>(top);
    if (press && press == clickHandler && data_.eligibleForClick)
      ExecuteEvents::execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.onPointerClick(data_); });
    if (GameObject* drag = data_.pointerDrag.get(); drag && data_.dragging)
      ExecuteEvents::execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.onEndDrag(data_); });
    data_.pointerPress = nullptr;
    data_.rawPointerPress = nullptr;
    data_.pointerDrag = nullptr;
    data_.dragging = false;
    data_.eligibleForClick = false;
    pressActive_ = false;
    if (touch) updateHover(nullptr);
  }
}

}  // namespace engine
