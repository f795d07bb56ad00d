#pragma once
// A value between minValue and maxValue set by pressing or dragging along the slider; the fill rect
// stretches to the value and the handle sits at it.
#include "engine/core/Enums.h"
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  ENGINE_COMPONENT(Slider)
 public:
  Ref<RectTransform> fillRect;    // anchored along the direction from the start to the value
  Ref<RectTransform> handleRect;  // anchored at the value
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;  // values snap to integers
  Event<float> onValueChanged;

  float value() const { return value_; }
  void setValue(float v);              // clamps (and rounds); raises onValueChanged when it changes
  void setValueWithoutNotify(float v);
  float normalizedValue() const;       // 0..1
  void setNormalizedValue(float n);

  void onPointerDown(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void update() override;

 private:
  float clampValue(float v) const;
  void set(float v, bool notify);
  void updateVisuals();
  void valueFromPointer(const PointerEventData& e);
  float value_ = 0.f;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::SliderDirection, {engine::SliderDirection::LeftToRight, "LeftToRight"},
                  {engine::SliderDirection::RightToLeft, "RightToLeft"},
                  {engine::SliderDirection::BottomToTop, "BottomToTop"},
                  {engine::SliderDirection::TopToBottom, "TopToBottom"})
