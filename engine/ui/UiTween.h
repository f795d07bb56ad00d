#pragma once
// Tween shortcuts for UI properties, on engine::Tween::to. Each targets its component, so it dies
// with the component's object.
//
//   UiTween::fade(*panelGroup, 0.f, 0.25f).onComplete([&] { panel->setActive(false); });
//   UiTween::punchScale(counter->transform(), Vec3(0.3f), 0.4f);
#include <functional>
#include <string>

#include "engine/core/Tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class Text;
class Transform;

namespace UiTween {
TweenHandle fade(Graphic& g, float alpha, float duration);  // color alpha
TweenHandle fade(CanvasGroup& g, float alpha, float duration);
TweenHandle color(Graphic& g, const Color& c, float duration);
TweenHandle fillAmount(Image& img, float amount, float duration);
TweenHandle anchorPos(RectTransform& rt, Vec2 anchoredPosition, float duration);
TweenHandle size(RectTransform& rt, Vec2 sizeDelta, float duration);
// Scale kicks out by `punch` and springs back, `vibrato` half-swings, ending on the start scale.
// elasticity 0..1: how far each swing goes past the start the other way.
TweenHandle punchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 6, float elasticity = 1.f);
// Counts a number shown by a Text from `from` to `to` (format: how to print it; default the number).
TweenHandle count(Text& text, int from, int to, float duration, std::function<std::string(int)> format = {});
}  // namespace UiTween

}  // namespace engine
