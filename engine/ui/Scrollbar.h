#pragma once
// A scroll position 0..1 with a handle whose length is `size` of the track; drag the handle or press
// the track. A ScrollRect drives it and follows it.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

namespace engine {

class Scrollbar final : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
  ENGINE_COMPONENT(Scrollbar)
 public:
  Ref<RectTransform> handleRect;  // child of the track
  SliderDirection direction = SliderDirection::LeftToRight;
  int numberOfSteps = 0;          // > 1: the value snaps to that many positions
  Event<float> onValueChanged;

  float value() const { return value_; }
  void setValue(float v);  // 0..1; raises onValueChanged when it changes
  void setValueWithoutNotify(float v);
  float size() const { return size_; }
  void setSize(float s);   // 0..1, the handle's share of the track

  void onPointerDown(PointerEventData& e) override;
  void onBeginDrag(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void update() override;

 private:
  void set(float v, bool notify);
  void updateVisuals();
  void moveHandleTo(const PointerEventData& e);
  float value_ = 0.f;
  float size_ = 0.2f;
  float grabOffset_ = 0.f;  // pointer minus handle centre along the axis, canvas units
};

}  // namespace engine
