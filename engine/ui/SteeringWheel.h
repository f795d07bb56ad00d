#pragma once
// An on-screen steering wheel. Pressing on the wheel's disc and dragging turns it: by sideways
// travel, full lock at fullLockTravel radii either way (Horizontal: a thumb sliding anywhere on
// it), or by turning the pointer around its centre (Rotate: a wheel grabbed by its rim). Released,
// it turns back to 0 at returnSpeed. On a desktop the arrow keys and A/D turn it too, toward full
// lock at keySpeed; a held pointer wins over the keys. The angle is positive clockwise (a right
// turn); value() is the angle over maxAngle times valueMultiplier (−1..1 at a multiplier of 1).
// Turning runs in real time, like the rest of the UI.
#include <string>

#include "engine/core/Enums.h"
#include "engine/ui/Selectable.h"

namespace engine {

enum class SteeringDrag { Rotate, Horizontal };

class SteeringWheel final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  ENGINE_COMPONENT(SteeringWheel)
 public:
  // The graphic that turns (its children with it) about its pivot; null: this object. The disc that
  // takes the pointer is this object's rect.
  Ref<RectTransform> wheel;
  SteeringDrag dragMode = SteeringDrag::Horizontal;
  float fullLockTravel = 1.f;     // Horizontal: sideways travel to full lock, in wheel radii
  float maxAngle = 180.f;         // deg each way
  float valueMultiplier = 1.f;
  float returnSpeed = 400.f;      // deg/s back to 0 once let go
  bool keyboard = true;           // arrow keys and A/D
  float keySpeed = 720.f;         // deg/s toward full lock while a key is held

  float value() const;
  float angle() const { return angle_; }  // deg, −maxAngle..maxAngle
  bool isHeld() const { return held_; }

  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onDrag(PointerEventData& e) override;
  void onInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

  static void describe(Fields& f);

 protected:
  void onDisable() override;
  void update() override;

 private:
  RectTransform* wheelRect();
  // The wheel's centre on screen and its radius in pixels.
  bool screenDisc(Vec2& centre, float& radius);
  void setAngle(float degrees);

  float angle_ = 0.f;
  bool held_ = false;
  int pointerId_ = -1;
  Vec2 lastOffset_{0, 0};  // pointer from the centre, screen pixels
};

namespace ui {
// A wheel of discs and bars (rim, spokes, hub, a mark at the top) turning on a still, clear disc that
// takes the pointer; place the returned object anywhere.
SteeringWheel* createSteeringWheel(RectTransform& parent, std::string name, Color rim = Color(0.15f, 0.16f, 0.2f, 0.9f));
}  // namespace ui

}  // namespace engine

ENGINE_ENUM_NAMES(engine::SteeringDrag, {engine::SteeringDrag::Rotate, "Rotate"},
                  {engine::SteeringDrag::Horizontal, "Horizontal"})
