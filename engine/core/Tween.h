#pragma once
// Tweens: animate any property through a getter and a setter, with eases, delays, loops, relative
// moves, real-time updates, a speed factor, callbacks and sequences; shakes. A blend ends by setting
// the exact end value. Tweens run in the frame loop after routines and delayed calls.
//
//   Tween::to<float>([&] { return img->fillAmount; }, [&](float v) { img->fillAmount = v; }, 0.f, 4.f)
//       .setEase(Ease::Linear).setTarget(img).onComplete([] { ... });
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Math.h"

namespace engine {

class Object;
class Transform;

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,        // overshoot (default 1.70158)
  InElastic, OutElastic, InOutElastic,  // amplitude (default 1), period (default 0 = automatic)
  InBounce, OutBounce, InOutBounce,
};

// The eased value of t in [0, 1] (Penner's equations).
float evaluateEase(Ease ease, float t, float overshootOrAmplitude = 1.70158f, float period = 0.f);

enum class LoopType { Restart, Yoyo, Incremental };

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const { return id_; }
  bool isActive() const;   // alive and not killed or completed
  bool isPlaying() const;  // active and not paused
  explicit operator bool() const { return isActive(); }

  // Settings (chainable; ignored on a dead tween).
  TweenHandle& setEase(Ease ease);
  TweenHandle& setEase(Ease ease, float overshootOrAmplitude, float period = 0.f);
  TweenHandle& setDelay(float seconds);
  TweenHandle& setLoops(int loops, LoopType type = LoopType::Restart);  // -1: without end
  TweenHandle& setRelative(bool relative = true);  // the end value is an offset from the start
  TweenHandle& setRealTime(bool realTime = true);  // unscaled time, runs while the time scale is 0
  TweenHandle& setSpeed(float factor);             // also on a running tween
  TweenHandle& setTarget(const void* target);      // for killTarget; not linked to a lifetime
  TweenHandle& setTarget(const Object* target);    // also killed with the target's game object
  TweenHandle& onComplete(std::function<void()> fn);
  TweenHandle& onStepComplete(std::function<void()> fn);  // after each loop
  TweenHandle& onUpdate(std::function<void()> fn);
  TweenHandle& onKill(std::function<void()> fn);

  void kill(bool complete = false);
  void complete();  // jumps to the end (with callbacks) and kills
  void pause();
  void play();
  float duration() const;  // one loop, without delay (s)
  float elapsed() const;   // in the current loop (s)
  int completedLoops() const;

 private:
  std::uint64_t id_ = 0;
};

class Sequence {
 public:
  Sequence();
  explicit Sequence(TweenHandle h) : handle_(h) {}
  // Adds a tween at the end / at an absolute time. The tween is moved into the sequence.
  Sequence& append(TweenHandle tween);
  Sequence& insert(float atSeconds, TweenHandle tween);
  Sequence& join(TweenHandle tween);  // at the start of the last appended item
  Sequence& appendInterval(float seconds);
  Sequence& appendCallback(std::function<void()> fn);
  Sequence& insertCallback(float atSeconds, std::function<void()> fn);
  TweenHandle& handle() { return handle_; }
  operator TweenHandle&() { return handle_; }

 private:
  TweenHandle handle_;
  float lastStart_ = 0;
};

namespace Tween {

template <typename T>
TweenHandle to(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration);
extern template TweenHandle to<float>(std::function<float()>, std::function<void(float)>, float, float);
extern template TweenHandle to<Vec2>(std::function<Vec2()>, std::function<void(Vec2)>, Vec2, float);
extern template TweenHandle to<Vec3>(std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float);
extern template TweenHandle to<Vec4>(std::function<Vec4()>, std::function<void(Vec4)>, Vec4, float);
extern template TweenHandle to<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);

// Transform shortcuts (target set to the transform, so they die with its object).
TweenHandle move(Transform& t, const Vec3& end, float duration);
TweenHandle moveLocal(Transform& t, const Vec3& end, float duration);
TweenHandle rotate(Transform& t, const Vec3& endEuler, float duration);       // world, shortest path
TweenHandle rotateLocal(Transform& t, const Vec3& endEuler, float duration);  // local, shortest path
TweenHandle scale(Transform& t, const Vec3& end, float duration);

// Shakes around the value at the start; end back on it. vibrato: shakes per second-ish count;
// randomness: degrees (0..180) by which each shake's direction may differ from the opposite of the
// previous one; fadeOut: strength decays to 0 over the duration.
TweenHandle shake(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration,
                  const Vec3& strength, int vibrato = 10, float randomness = 90.f, bool fadeOut = true);
TweenHandle shakePosition(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90.f, bool fadeOut = true);  // local position
TweenHandle shakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                          float randomness = 90.f, bool fadeOut = true);  // local Euler angles

TweenHandle delayedCall(float delay, std::function<void()> fn, bool realTime = false);
Sequence sequence();

int killTarget(const void* target, bool complete = false);  // returns how many were killed
void killAll();
int activeCount();

}  // namespace Tween
}  // namespace engine
