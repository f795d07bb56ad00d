#pragma once
// Drags its content inside a viewport, horizontally and/or vertically (each switchable), with
// inertia after release and an elastic (or clamped) edge. Put a RectMask2D on the viewport to clip.
#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Behaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         protected ui_detail::Tracked {
  ENGINE_COMPONENT(ScrollRect)
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;   // default: this object's rect
  bool horizontal = true;        // dragging moves the content along x
  bool vertical = true;          // dragging moves the content along y
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;       // s to spring back from past an edge
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  Event<Vec2> onValueChanged;  // the normalized position

  Vec2 velocity{0, 0};  // canvas units per second

  RectTransform* rectTransform() { return RectTransform::of(gameObject()); }
  // 0..1 per axis: 0 shows the left / bottom edge of the content, 1 the right / top.
  Vec2 normalizedPosition();
  void setNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() { return normalizedPosition().x; }
  float verticalNormalizedPosition() { return normalizedPosition().y; }
  void setHorizontalNormalizedPosition(float v) { setNormalizedAxis(v, 0); }
  void setVerticalNormalizedPosition(float v) { setNormalizedAxis(v, 1); }
  void stopMovement() { velocity = Vec2(0.f); }
  bool isDragging() const { return dragging_; }

  void onInitializePotentialDrag(PointerEventData& e) override;
  void onBeginDrag(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onEndDrag(PointerEventData& e) override;

  static void describe(Fields& f);

 protected:
  void awake() override { RectTransform::ensure(gameObject()); }
  void lateUpdate() override;
  void onDestroy() override;

 private:
  RectTransform* viewRect();
  void updateBounds();
  Vec2 calculateOffset(Vec2 delta) const;
  void setContentAnchoredPosition(Vec2 p);
  void setNormalizedAxis(float v, int axis);
  void syncScrollbars();
  void onScrollbarH(float v) { setNormalizedAxis(v, 0); }
  void onScrollbarV(float v) { setNormalizedAxis(v, 1); }

  Rect viewBounds_{}, contentBounds_{};  // in the viewport's local space
  Vec2 pointerStartLocal_{0, 0};
  Vec2 contentStart_{0, 0};
  Vec2 prevPosition_{0, 0};
  Vec2 lastNormalized_{-1, -1};
  bool dragging_ = false;
  // The scrollbars this listens to (which may lag the public fields until the next lateUpdate).
  Ref<Scrollbar> boundH_;
  Ref<Scrollbar> boundV_;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::MovementType, {engine::MovementType::Unrestricted, "Unrestricted"},
                  {engine::MovementType::Elastic, "Elastic"}, {engine::MovementType::Clamped, "Clamped"})
