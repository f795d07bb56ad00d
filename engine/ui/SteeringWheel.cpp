#include "engine/ui/SteeringWheel.h"

#include "engine/ui/UiFields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Icons.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"

namespace engine {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
// Near the centre the pointer's direction says little: it turns nothing there.
constexpr float kDeadRadius = 0.15f;  // share of the radius

float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float moveToward(float from, float to, float step) {
  return from < to ? std::min(from + step, to) : std::max(from - step, to);
}
}  // namespace

float SteeringWheel::value() const {
  if (!(maxAngle > 0.f)) return 0.f;
  return std::clamp(angle_ / maxAngle, -1.f, 1.f) * valueMultiplier;
}

RectTransform* SteeringWheel::wheelRect() {
  if (RectTransform* w = wheel.get()) return w;
  return rectTransform();
}

bool SteeringWheel::screenDisc(Vec2& centre, float& radius) {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  Rect r = rt->rect();
  Affine2 toScreen = rt->localToScreen();
  centre = toScreen.apply(r.center());
  radius = glm::length(toScreen.applyVector({std::min(r.width, r.height) * 0.5f, 0.f}));
  return radius > 0.f;
}

void SteeringWheel::setAngle(float degrees) {
  if (std::isnan(degrees)) return;
  float lock = std::max(maxAngle, 0.f);
  angle_ = std::clamp(degrees, -lock, lock);
  // Screen clockwise is a negative turn about z in the UI's y-up space.
  if (RectTransform* rt = wheelRect()) rt->transform().setLocalRotation(angleAxis(-angle_, Vec3(0, 0, 1)));
}

void SteeringWheel::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  Vec2 centre;
  float radius;
  if (!isInteractable() || !screenDisc(centre, radius)) return;
  Vec2 offset = e.position - centre;
  if (glm::length(offset) > radius) return;  // a corner of the rect, off the disc
  held_ = true;
  pointerId_ = e.pointerId;
  lastOffset_ = offset;
}

void SteeringWheel::onPointerUp(PointerEventData& e) {
  Selectable::onPointerUp(e);
  if (e.pointerId == pointerId_) held_ = false;
}

void SteeringWheel::onDrag(PointerEventData& e) {
  Vec2 centre;
  float radius;
  if (!held_ || e.pointerId != pointerId_ || !screenDisc(centre, radius)) return;
  if (!isInteractable()) {
    held_ = false;
    return;
  }
  if (dragMode == SteeringDrag::Horizontal) {
    float travel = std::max(fullLockTravel, 0.01f) * radius;
    setAngle(angle_ + e.delta.x / travel * maxAngle);
    return;
  }
  Vec2 offset = e.position - centre;
  if (glm::length(offset) < radius * kDeadRadius) return;
  if (glm::length(lastOffset_) < radius * kDeadRadius) {
    lastOffset_ = offset;  // pressed near the centre: the turn counts from here
    return;
  }
  // Screen y points down, so a positive cross product is a clockwise turn.
  float turn = std::atan2(cross(lastOffset_, offset), glm::dot(lastOffset_, offset)) * kDegreesPerRadian;
  lastOffset_ = offset;
  setAngle(angle_ + turn);
}

void SteeringWheel::update() {
  Selectable::update();
  if (held_) return;
  float dt = Time::unscaledDeltaTime();
  float target = 0.f, speed = std::max(returnSpeed, 0.f);
  if (keyboard && isInteractable()) {
    int steer = (Input::key("Right") || Input::key("D") ? 1 : 0) - (Input::key("Left") || Input::key("A") ? 1 : 0);
    if (steer != 0) {
      target = static_cast<float>(steer) * std::max(maxAngle, 0.f);
      // Steering through the centre turns at the key's speed; easing back alone at the return speed.
      speed = std::max(keySpeed, 0.f);
    }
  }
  if (angle_ != target) setAngle(moveToward(angle_, target, speed * dt));
}

void SteeringWheel::onDisable() {
  Selectable::onDisable();
  // A hidden wheel steers nothing.
  held_ = false;
  setAngle(0.f);
}

void SteeringWheel::describe(Fields& f) {
  Selectable::describe(f);
  f.field("wheel", &SteeringWheel::wheel);
  f.field("dragMode", &SteeringWheel::dragMode);
  f.field("fullLockTravel", &SteeringWheel::fullLockTravel);
  f.field("maxAngle", &SteeringWheel::maxAngle, "deg");
  f.field("valueMultiplier", &SteeringWheel::valueMultiplier);
  f.field("returnSpeed", &SteeringWheel::returnSpeed, "deg/s");
  f.field("keyboard", &SteeringWheel::keyboard);
  f.field("keySpeed", &SteeringWheel::keySpeed, "deg/s");
  f.observe("value", &SteeringWheel::value);
  f.observe("angle", &SteeringWheel::angle, "deg");
  f.observe("held", &SteeringWheel::isHeld);
}

namespace ui {

SteeringWheel* createSteeringWheel(RectTransform& parent, std::string name, Color rim) {
  // The root takes the pointer and stays still; the rim turns about its own centre.
  Image* area = createImage(parent, std::move(name), Color(0, 0, 0, 0), Icons::circle());
  auto part = [](RectTransform& in, const char* partName, Color color, const Sprite& sprite, Vec2 anchorMin,
                 Vec2 anchorMax) {
    Image* img = createImage(in, partName, color, sprite);
    img->raycastTarget = false;
    RectTransform* rt = img->rectTransform();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->sizeDelta = Vec2(0.f);
    return img;
  };
  Image* rimImage = part(*area->rectTransform(), "Rim", rim, Icons::circle(), {0, 0}, {1, 1});
  RectTransform& turning = *rimImage->rectTransform();
  Color inner(0.f, 0.f, 0.f, 0.35f), spoke(rim.r * 1.6f, rim.g * 1.6f, rim.b * 1.6f, rim.a);
  part(turning, "Inner", inner, Icons::circle(), {0.12f, 0.12f}, {0.88f, 0.88f});
  // Three spokes from the hub: left, right and down, as on a car's wheel.
  part(turning, "SpokeLeft", spoke, {}, {0.1f, 0.46f}, {0.5f, 0.54f});
  part(turning, "SpokeRight", spoke, {}, {0.5f, 0.46f}, {0.9f, 0.54f});
  part(turning, "SpokeDown", spoke, {}, {0.46f, 0.1f}, {0.54f, 0.5f});
  part(turning, "Hub", spoke, Icons::circle(), {0.38f, 0.38f}, {0.62f, 0.62f});
  part(turning, "Mark", Color(1.f, 0.8f, 0.2f, 1.f), {}, {0.47f, 0.88f}, {0.53f, 1.f});
  auto* wheel = area->gameObject().addComponent<SteeringWheel>();
  wheel->wheel = &turning;
  wheel->targetGraphic = rimImage;
  return wheel;
}

}  // namespace ui

}  // namespace engine
