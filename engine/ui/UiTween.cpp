/*
 * Builds each tween from a getter, a setter and an end value over a component's property. The
 * lambdas hold a raw pointer to the component, so every tween also names it with setTarget, which
 * ties the tween's life to it. Where the animated number is not itself a property, as in
 * punchScale and count, it lives in a shared float that getter and setter both own.
 */
#include "engine/ui/UiTween.h"

#include <cmath>
#include <memory>

#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::UiTween {

TweenHandle fade(Graphic& g, float alpha, float duration) {
  Graphic* p = &g;
  return Tween::to<float>([p] { return p->color.a; }, [p](float v) { p->color.a = v; }, alpha, duration).setTarget(p);
}

TweenHandle fade(CanvasGroup& g, float alpha, float duration) {
  CanvasGroup* p = &g;
  return Tween::to<float>([p] { return p->alpha; }, [p](float v) { p->alpha = v; }, alpha, duration).setTarget(p);
}

TweenHandle color(Graphic& g, const Color& c, float duration) {
  Graphic* p = &g;
  return Tween::to<Color>([p] { return p->color; }, [p](Color v) { p->color = v; }, c, duration).setTarget(p);
}

TweenHandle fillAmount(Image& img, float amount, float duration) {
  Image* p = &img;
  return Tween::to<float>([p] { return p->fillAmount; }, [p](float v) { p->fillAmount = v; }, amount, duration)
      .setTarget(p);
}

TweenHandle anchorPos(RectTransform& rt, Vec2 pos, float duration) {
  RectTransform* p = &rt;
  return Tween::to<Vec2>([p] { return p->anchoredPosition; }, [p](Vec2 v) { p->anchoredPosition = v; }, pos, duration)
      .setTarget(p);
}

TweenHandle size(RectTransform& rt, Vec2 sizeDelta, float duration) {
  RectTransform* p = &rt;
  return Tween::to<Vec2>([p] { return p->sizeDelta; }, [p](Vec2 v) { p->sizeDelta = v; }, sizeDelta, duration)
      .setTarget(p);
}

// Tweens a progress value u from 0 to 1 and derives the scale from it as a fading sine around the
// scale read at call time. The factor 1 - u is 0 at the end, so the last step lands on that scale.
// With vibrato 6, elasticity 0.5 and u = 0.25, the sine is -1, elasticity halves it to -0.5, and
// the fade by 0.75 leaves base - 0.375 * punch.
TweenHandle punchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* p = &t;
  Vec3 base = t.localScale();
  auto progress = std::make_shared<float>(0.f);
  // At least one half-swing; with 0 the sine would stay flat and nothing would move.
  int swings = std::max(vibrato, 1);
  float el = Mathf::clamp01(elasticity);
  return Tween::to<float>(
             [progress] { return *progress; },
             [p, base, punch, progress, swings, el](float u) {
               *progress = u;
               float wave = std::sin(Mathf::PI * static_cast<float>(swings) * u);
               if (wave < 0.f) wave *= el;
               p->setLocalScale(base + punch * (wave * (1.f - u)));
             },
             1.f, duration)
      .setEase(Ease::Linear)
      .setTarget(p);
}

// The text shows `from` at once, without waiting for the tween's first step. The running value
// stays a float so that slow counts still advance between whole numbers; lround picks the nearest,
// so 2.4 prints 2 and 2.5 prints 3.
TweenHandle count(Text& text, int from, int to, float duration, std::function<std::string(int)> format) {
  Text* p = &text;
  auto value = std::make_shared<float>(static_cast<float>(from));
  auto print = format ? std::move(format) : [](int v) { return std::to_string(v); };
  p->text = print(from);
  return Tween::to<float>([value] { return *value; },
                          [p, value, print](float v) {
                            *value = v;
                            p->text = print(static_cast<int>(std::lround(v)));
                          },
                          static_cast<float>(to), duration)
      .setTarget(p);
}

}  // namespace engine::UiTween
