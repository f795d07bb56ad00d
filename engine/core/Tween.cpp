/*
 * Animates values over time: tweens are created through the Tween functions, owned by the engine's
 * TweenManager and reached from outside by id through handles. Each update() adds the frame time
 * to a tween's elapsed time, and evaluate() turns that into a loop number and a fraction for the
 * type's own apply(). The start value is read at the first evaluation past the delay, not at
 * creation. A sequence takes its children out of the manager's list and drives them itself from
 * its own position. Killed tweens are only marked, and freed once the pass over the list is over.
 */
#include "engine/core/Tween.h"

#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/TweenManager.h"

namespace engine {

// ---- eases (Penner)

namespace {
// Four pieces of the same parabola, each shifted so that it meets its neighbours at 1. The first
// ends at t = 1/2.75, where 7.5625 * t * t = 1; the second bottoms out at 0.75, the third at
// 0.9375, the last at 0.984375.
float outBounce(float t) {
  const float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1.f / d1) return n1 * t * t;
  if (t < 2.f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
// A sine inside an exponential envelope, fading for out and growing for in. The phase s makes the
// out curve start at 0, as a * sin(-asin(1/a)) + 1 = 0. asin needs 1/a <= 1, so amplitudes below 1
// are raised to 1, for which s is a quarter period.
float elasticParts(float t, float a, float p, bool out) {
  if (p <= 0) p = 0.3f;
  float s;
  if (a < 1.f) {
    a = 1.f;
    s = p / 4.f;
  } else {
    s = p / (2.f * Mathf::PI) * std::asin(1.f / a);
  }
  if (out) return a * std::pow(2.f, -10.f * t) * std::sin((t - s) * (2.f * Mathf::PI) / p) + 1.f;
  t -= 1.f;
  return -(a * std::pow(2.f, 10.f * t) * std::sin((t - s) * (2.f * Mathf::PI) / p));
}
}  // namespace

// The ends return exactly 0 and 1 before any formula runs. s is the overshoot of the Back eases
// and the amplitude of the Elastic ones; p is the Elastic period, and the other eases ignore both.
float evaluateEase(Ease e, float t, float s, float p) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  const float PI = Mathf::PI;
  switch (e) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.f - std::cos(t * PI / 2.f);
    case Ease::OutSine: return std::sin(t * PI / 2.f);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1.f) / 2.f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
    // The two halves mirror each other: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) / 2.f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) / 2.f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.f - std::pow(1.f - t, 4.f);
    case Ease::InOutQuart: return t < 0.5f ? 8.f * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 4.f) / 2.f;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1.f - std::pow(1.f - t, 5.f);
    case Ease::InOutQuint: return t < 0.5f ? 16.f * t * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 5.f) / 2.f;
    case Ease::InExpo: return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo: return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                      : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
    // Dips below 0 before rising: with s = 1, t = 0.25 gives 0.0625 * (0.5 - 1) = -0.03125.
    // Callers must therefore accept results outside 0..1.
    case Ease::InBack: return t * t * ((s + 1.f) * t - s);
    case Ease::OutBack: {
      float u = t - 1.f;
      return u * u * ((s + 1.f) * u + s) + 1.f;
    }
    case Ease::InOutBack: {
      float c = s * 1.525f;
      return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((c + 1.f) * 2.f * t - c)) / 2.f
                      : (std::pow(2.f * t - 2.f, 2.f) * ((c + 1.f) * (t * 2.f - 2.f) + c) + 2.f) / 2.f;
    }
    case Ease::InElastic: return elasticParts(t, s, p, false);
    case Ease::OutElastic: return elasticParts(t, s, p, true);
    case Ease::InOutElastic:
      // Each half runs a full elastic curve at double speed and half height, meeting at 0.5.
      return t < 0.5f ? elasticParts(t * 2.f, s, p, false) / 2.f : 0.5f + elasticParts(t * 2.f - 1.f, s, p, true) / 2.f;
    // The in form is the out form turned round in both time and value.
    case Ease::InBounce: return 1.f - outBounce(1.f - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1.f - outBounce(1.f - 2.f * t)) / 2.f : (1.f + outBounce(2.f * t - 1.f)) / 2.f;
  }
  return t;
}

static bool isBackOrElastic(Ease e) {
  return e == Ease::InBack || e == Ease::OutBack || e == Ease::InOutBack || e == Ease::InElastic ||
         e == Ease::OutElastic || e == Ease::InOutElastic;
}

// ---- tween base

float TweenBase::totalDuration() const {
  // Endless tweens report infinity, so callers test with isfinite() before using the result as a
  // time.
  if (loops < 0) return INFINITY;
  // The delay counts once, not per loop: a delay of 1 s and 3 loops of 2 s make 7 s.
  return delay + loopDuration() * static_cast<float>(std::max(loops, 1));
}

// Places the tween at absolute time T, delay included, and returns true once its last loop is
// over. The position comes from T alone, so a long frame can jump over whole loops without
// applying them.
bool TweenBase::evaluate(double T) {
  if (T < delay) return false;
  // begin() runs once and only after the delay, so the start value is the one the target has at
  // that moment. Later loops reuse it.
  if (!started) {
    started = true;
    begin();
  }
  double local = T - delay;
  float d = loopDuration();
  int total = loops < 0 ? -1 : std::max(loops, 1);
  // A tween without length cannot be divided into loops: it lands on the end of its last loop at
  // once, and even an endless one counts as done.
  if (d <= 0.f) {
    apply(1.f, total < 0 ? 0 : total - 1);
    completedLoops = total < 0 ? 1 : total;
    return true;
  }
  // With delay 1, d = 2 and 3 loops, T = 4.5 gives local 3.5, loop 1 and t = 0.75. At T = 7 the
  // loop index reaches 3 and the tween ends on loop 2 with t = 1.
  double loopIdx = std::floor(local / d);
  if (total >= 0 && loopIdx >= total) {
    apply(1.f, total - 1);
    completedLoops = total;
    return true;
  }
  float t = static_cast<float>((local - loopIdx * d) / d);
  // Capped before the cast, because converting a double that does not fit an int is undefined.
  int li = static_cast<int>(std::min(loopIdx, 2.0e9));
  apply(t, li);
  completedLoops = li;
  return false;
}

namespace {

// Arithmetic over the tweenable types.
inline float mixv(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 mixv(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
inline Vec3 mixv(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec4 mixv(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }
inline Color mixv(Color a, Color b, float t) { return Color::lerp(a, b, t); }
template <typename T>
T addv(T a, T b) {
  return a + b;
}
// Color is combined channel by channel, alpha included, and nothing is clamped here.
template <>
Color addv(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
template <typename T>
T subv(T a, T b) {
  return a - b;
}
template <>
Color subv(Color a, Color b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
template <typename T>
T scalev(T a, float f) {
  return a * f;
}
template <>
Color scalev(Color a, float f) {
  return {a.r * f, a.g * f, a.b * f, a.a * f};
}

// A yoyo runs its odd loops backwards.
float loopFraction(const TweenBase& tw, float t, int loop) {
  // Loop 1 at t = 0.25 plays as 0.75, so it starts where loop 0 ended.
  if (tw.loopType == LoopType::Yoyo && (loop % 2) == 1) t = 1.f - t;
  return t;
}

// Moves a value from what the getter returned at the start to its end. The getter is read once, so
// changes made to the value by others while the tween runs are overwritten.
template <typename T>
struct ValueTween final : TweenBase {
  std::function<T()> get;
  std::function<void(T)> set;
  T endValue{};
  T from{}, to{};
  void begin() override {
    from = get();
    // A relative end is an offset from the start value, which is only known here.
    to = relative ? addv(from, endValue) : endValue;
  }
  void apply(float t, int loop) override {
    float u = loopFraction(*this, t, loop);
    // The endpoints exactly, whatever the ease's rounding.
    T v = u >= 1.f ? to : u <= 0.f ? from : mixv(from, to, evaluateEase(ease, u, overshoot, period));
    // Each loop continues from the end of the one before: from 0 to 10, halfway through loop 2 of
    // a linear tween gives 5 + 2 * 10 = 25.
    if (loopType == LoopType::Incremental) v = addv(v, scalev(subv(to, from), static_cast<float>(loop)));
    set(v);
  }
};

// Interpolates rotations along an arc instead of mixing angles.
struct QuatTween final : TweenBase {
  std::function<Quat()> get;
  std::function<void(Quat)> set;
  Quat endValue{1, 0, 0, 0};
  Quat from{1, 0, 0, 0}, to{1, 0, 0, 0};
  void begin() override {
    from = get();
    // The offset is multiplied on the right, so it turns about the axes of the start rotation.
    to = relative ? from * endValue : endValue;
    // q and -q are the same rotation; a negative dot product means the arc between them would go
    // the long way round.
    if (glm::dot(from, to) < 0.f) to = -to;  // shortest path
  }
  void apply(float t, int loop) override {
    float u = loopFraction(*this, t, loop);
    if (u >= 1.f) return set(to);
    if (u <= 0.f) return set(from);
    float e = evaluateEase(ease, u, overshoot, period);
    // Overshooting eases extrapolate along the same arc.
    set(glm::normalize(e >= 0.f && e <= 1.f ? glm::slerp(from, to, e) : glm::mix(from, to, e)));
  }
};

// Moves through random offsets around the start value and returns to it. The points are drawn once
// in begin(), so repeated loops play the same shake. The ease is not used.
struct ShakeTween final : TweenBase {
  std::function<Vec3()> get;
  std::function<void(Vec3)> set;
  Vec3 strength{1, 1, 1};
  int vibrato = 10;
  float randomness = 90.f;
  bool fadeOut = true;
  Vec3 origin{0, 0, 0};
  std::vector<Vec3> points;
  void begin() override {
    origin = get();
    // vibrato counts points per second: 10 over 0.5 s makes 5. The minimum of 2 leaves at least
    // one real offset before the closing zero.
    int n = std::max(2, static_cast<int>(std::round(vibrato * duration)));
    points.clear();
    Vec3 prev = Random::onUnitSphere();
    // With randomness 0 the spread is 0 and each point lies straight opposite the last; 90 gives
    // about 0.71, and 180 the widest scatter, 1.
    float spread = std::sin(std::clamp(randomness, 0.f, 180.f) * Mathf::Deg2Rad * 0.5f);
    for (int i = 0; i < n - 1; ++i) {
      Vec3 d = -prev + Random::onUnitSphere() * (spread * 2.f);
      // The random part can cancel the reversal, and a vector of almost no length cannot be
      // normalized.
      if (glm::length(d) < 1e-4f) d = -prev;
      d = glm::normalize(d);
      prev = d;
      // With 5 points the strength runs 1, 0.8, 0.6, 0.4, and then the closing zero.
      float fade = fadeOut ? 1.f - static_cast<float>(i) / static_cast<float>(n) : 1.f;
      points.push_back(d * strength * fade);
    }
    // The last point is zero, so the shake runs back to its origin without a jump.
    points.push_back(Vec3(0));
  }
  void apply(float t, int /*loop*/) override {
    if (t >= 1.f || points.empty()) return set(origin);
    // With 5 points, t = 0.5 gives seg = 2.5: halfway between points[1] and points[2]. The first
    // segment starts from zero offset.
    float seg = t * static_cast<float>(points.size());
    // Keeps the index valid if rounding brings seg up to the number of points.
    std::size_t i = std::min(static_cast<std::size_t>(seg), points.size() - 1);
    float f = seg - static_cast<float>(i);
    Vec3 a = i == 0 ? Vec3(0) : points[i - 1];
    set(origin + mixv(a, points[i], f));
  }
};

// Changes no value and only takes up time. Delayed calls use its completion, and sequences use its
// length as a gap.
struct CallTween final : TweenBase {
  void apply(float, int) override {}
};

// Plays its items by placing each at the sequence's position minus its start time. Items are kept
// in the order they were inserted, not by time. Children are evaluated directly rather than
// through step(), so their own speed, pause and real-time settings are not consulted.
struct SequenceTween final : TweenBase {
  struct Item {
    float at = 0;
    std::unique_ptr<TweenBase> tween;
    std::function<void()> callback;
    // Set once the callback, or the child's completion, has been reported in the current loop.
    bool fired = false;
  };
  std::vector<Item> items;
  // Starts at -1 so that the first apply() counts as a new loop.
  int lastLoop = -1;

  // Worked out from the items on each call, so later additions extend it. Two items, 2 s long at 0
  // and 1 s long at 0.5, give 2.
  float loopDuration() const override {
    float d = 0;
    for (auto& it : items) {
      float len = 0;
      if (it.tween) {
        float td = it.tween->totalDuration();
        // An endless child counts as its delay and one loop; otherwise the sequence would have no
        // end.
        len = std::isfinite(td) ? td : it.tween->delay + it.tween->loopDuration();
      }
      d = std::max(d, it.at + len);
    }
    return d;
  }
  void apply(float t, int loop) override {
    float D = loopDuration();
    bool backwards = loopType == LoopType::Yoyo && (loop % 2) == 1;
    float pos = (backwards ? 1.f - t : t) * D;
    // A new loop lets callbacks and completions fire again. The children stay started, so they
    // replay from the start values they first read.
    if (loop != lastLoop) {
      lastLoop = loop;
      for (auto& it : items) it.fired = false;
    }
    for (auto& it : items) {
      if (it.callback) {
        // The small tolerance lets a callback at the very end fire in spite of float rounding.
        if (!it.fired && pos >= it.at - 1e-6f) {
          it.fired = true;
          it.callback();
        }
        continue;
      }
      if (it.tween->linked && !it.tween->link) continue;  // its object is gone
      float local = pos - it.at;
      // A child that has not started is left alone, so that it reads its start value only when its
      // turn comes. One that has started is still placed, which lets a backwards loop carry it
      // back.
      if (local < 0.f && !it.tween->started) continue;
      float td = it.tween->totalDuration();
      if (!std::isfinite(td)) td = it.tween->delay + it.tween->loopDuration();
      // Past its end a child is held on its last value.
      local = std::clamp(local, 0.f, td);
      if (local <= 0.f && it.tween->delay > 0.f) continue;
      bool done = it.tween->evaluate(local);
      if (it.tween->onUpdateFn) it.tween->onUpdateFn();
      // evaluate() keeps returning true after the end, so fired limits the completion to one call
      // per loop.
      if (done && !it.fired) {
        it.fired = true;
        if (it.tween->onCompleteFn) it.tween->onCompleteFn();
      }
    }
  }
};

TweenManager& mgr() { return Engine::current().tweens(); }

}  // namespace

// ---- manager

TweenManager::~TweenManager() { clear(); }

// The manager owns the tween and the map holds plain pointers to it. They stay valid when the list
// grows, since only the unique_ptrs move.
TweenBase* TweenManager::add(std::unique_ptr<TweenBase> t) {
  t->id = nextId();
  TweenBase* raw = t.get();
  byId_[raw->id] = raw;
  tweens_.push_back(std::move(t));
  return raw;
}

// Also finds killed tweens that have not been swept yet, so callers that care check killed
// themselves.
TweenBase* TweenManager::find(std::uint64_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Gives up ownership without forgetting the id. Only the manager's own list is searched, so a
// tween already inside a sequence yields null.
std::unique_ptr<TweenBase> TweenManager::detach(std::uint64_t id) {
  for (auto it = tweens_.begin(); it != tweens_.end(); ++it)
    if (*it && (*it)->id == id) {
      auto owned = std::move(*it);
      // While update() walks the list, leave the empty slot; it is swept afterwards.
      if (updating_ == 0) tweens_.erase(it);
      return owned;
    }
  return nullptr;
}

// Only marks the tween; update() frees it later, so pointers held further up the call stack stay
// valid. With complete, the end value is applied and onComplete runs before onKill.
void TweenManager::kill(TweenBase* t, bool complete) {
  if (!t || t->killed) return;
  if (t->linked && !t->link) complete = false;  // its object is gone: nothing to apply
  if (complete && !t->finished) {
    double end = t->totalDuration();
    // With delay 1, loops of 2 s and 3 completed, the end is 1 + 2 * 4 = 9, the close of the
    // current loop.
    if (!std::isfinite(end)) end = t->delay + t->loopDuration() * (t->completedLoops + 1);
    t->elapsed = end;
    t->evaluate(end);  // starts it if it had not, and lands a finite tween on its end
    if (t->loops < 0) t->apply(1.f, t->completedLoops);  // an endless one: the end of its current loop
    t->finished = true;
    if (t->onCompleteFn) t->onCompleteFn();
  }
  t->killed = true;
  if (t->onKillFn) t->onKillFn();
}

int TweenManager::killTarget(const void* target, bool complete) {
  int n = 0;
  // Goes by index because a callback run by kill() may add tweens and reallocate the list.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    TweenBase* t = tweens_[i].get();
    // A null target matches nothing, so untargeted tweens are not killed by it.
    if (t && !t->killed && target && t->target == target) {
      kill(t, complete);
      ++n;
    }
  }
  return n;
}

// Advances one tween by a frame. The callbacks run in the order update, step complete, complete,
// kill, and any of the first two may kill the tween, hence the repeated checks of killed.
void TweenManager::step(TweenBase* t, float dt) {
  if (t->killed || t->paused) return;
  if (t->linked && !t->link) {
    t->killed = true;  // its object is gone: no callbacks into it
    return;
  }
  int before = t->completedLoops;
  t->elapsed += static_cast<double>(dt) * t->speed;
  bool done = t->evaluate(t->elapsed);
  if (t->started && t->onUpdateFn) t->onUpdateFn();
  // Called once per loop passed: going from 1 completed loop to 3 calls it twice. The cap of 1000
  // bounds the work when a very short loop meets a long frame.
  if (t->onStepCompleteFn)
    for (int i = before; i < t->completedLoops && i < before + 1000 && !t->killed; ++i) t->onStepCompleteFn();
  if (done && !t->killed) {
    // Set before the callback, so that kill() with complete called from inside it does not
    // complete the tween a second time.
    t->finished = true;
    if (t->onCompleteFn) t->onCompleteFn();
    t->killed = true;
    if (t->onKillFn) t->onKillFn();
  }
}

// Removes the ids of a sequence and all its descendants. It has to run while they are alive, or
// the map would keep pointers to freed children.
static void forgetTree(TweenManager& m, TweenBase* t) {
  m.forget(t->id);
  if (auto* s = dynamic_cast<SequenceTween*>(t))
    for (auto& it : s->items)
      if (it.tween) forgetTree(m, it.tween.get());
}

void TweenManager::update(float dt, float unscaledDt) {
  if (updating_ > 0) return;  // called from a tween callback: the running pass covers it
  ++updating_;
  // The count is taken up front, so tweens added by callbacks wait for the next update. The index
  // stays good if the list is reallocated meanwhile.
  for (std::size_t i = 0, n = tweens_.size(); i < n; ++i)
    if (TweenBase* t = tweens_[i].get()) step(t, t->realTime ? unscaledDt : dt);
  --updating_;
  // Dead tweens are moved out first and freed on return, when the list is compact and their ids
  // are forgotten. Empty slots left by detach() go in the same sweep.
  std::vector<std::unique_ptr<TweenBase>> dead;
  std::erase_if(tweens_, [&](std::unique_ptr<TweenBase>& t) {
    if (t && !t->killed) return false;
    dead.push_back(std::move(t));
    return true;
  });
  for (auto& t : dead)
    if (t) forgetTree(*this, t.get());
}

// Drops the tweens without calling their onComplete or onKill.
void TweenManager::clear() {
  if (updating_ > 0) {
    // A callback is running inside one of these tweens: mark them, update() frees them.
    for (auto& t : tweens_)
      if (t) t->killed = true;
    return;
  }
  tweens_.clear();
  byId_.clear();
}

// Counts the manager's own list, so a sequence is one tween however many children it has.
int TweenManager::activeCount() const {
  int n = 0;
  for (auto& t : tweens_) n += t && !t->killed ? 1 : 0;
  return n;
}

// ---- handle

#define WITH_TWEEN(body)                    \
  if (TweenBase* t = mgr().find(id_)) { \
    body;                                   \
  }                                         \
  return *this

// Asks for the engine first, so a handle that outlives it just reports false.
bool TweenHandle::isActive() const {
  TweenBase* t = Engine::exists() ? mgr().find(id_) : nullptr;
  return t && !t->killed && !t->finished;
}
bool TweenHandle::isPlaying() const {
  TweenBase* t = Engine::exists() ? mgr().find(id_) : nullptr;
  return t && !t->killed && !t->finished && !t->paused;
}
TweenHandle& TweenHandle::setEase(Ease ease) { WITH_TWEEN(t->ease = ease); }
TweenHandle& TweenHandle::setEase(Ease ease, float amp, float period) {
  // For the other eases amp is ignored, while the period is stored in any case.
  WITH_TWEEN(t->ease = ease; if (isBackOrElastic(ease)) t->overshoot = amp; t->period = period);
}
TweenHandle& TweenHandle::setDelay(float s) { WITH_TWEEN(t->delay = std::max(0.f, s)); }
TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
  // A negative count becomes -1, endless; 0 becomes 1.
  WITH_TWEEN(t->loops = loops < 0 ? -1 : std::max(1, loops); t->loopType = type);
}
TweenHandle& TweenHandle::setRelative(bool r) { WITH_TWEEN(t->relative = r); }
TweenHandle& TweenHandle::setRealTime(bool r) { WITH_TWEEN(t->realTime = r); }
TweenHandle& TweenHandle::setSpeed(float f) { WITH_TWEEN(t->speed = std::max(0.f, f)); }
// Serves only as a key for killTarget(); the Object overload also ties the tween to the object's
// life.
TweenHandle& TweenHandle::setTarget(const void* target) { WITH_TWEEN(t->target = target); }
TweenHandle& TweenHandle::setTarget(const Object* target) {
  WITH_TWEEN({
    t->target = target;
    GameObject* go = nullptr;
    if (auto* c = dynamic_cast<const Component*>(target)) go = &c->gameObject();
    if (auto* g = dynamic_cast<const GameObject*>(target)) go = const_cast<GameObject*>(g);
    if (go) {
      // The link goes to the owning game object even when the target is a component. Once it is
      // gone, step() and sequences stop touching the tween.
      t->link = Ref<Object>(go);
      t->linked = true;
    }
  });
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) { WITH_TWEEN(t->onCompleteFn = std::move(fn)); }
TweenHandle& TweenHandle::onStepComplete(std::function<void()> fn) { WITH_TWEEN(t->onStepCompleteFn = std::move(fn)); }
TweenHandle& TweenHandle::onUpdate(std::function<void()> fn) { WITH_TWEEN(t->onUpdateFn = std::move(fn)); }
TweenHandle& TweenHandle::onKill(std::function<void()> fn) { WITH_TWEEN(t->onKillFn = std::move(fn)); }
#undef WITH_TWEEN

void TweenHandle::kill(bool complete) {
  // A tween inside a sequence belongs to that sequence and cannot be killed alone.
  if (TweenBase* t = mgr().find(id_); t && !t->inSequence) mgr().kill(t, complete);
}
void TweenHandle::complete() { kill(true); }
void TweenHandle::pause() {
  if (TweenBase* t = mgr().find(id_)) t->paused = true;
}
void TweenHandle::play() {
  if (TweenBase* t = mgr().find(id_)) t->paused = false;
}
// The length of one loop, without the delay.
float TweenHandle::duration() const {
  TweenBase* t = mgr().find(id_);
  return t ? t->loopDuration() : 0.f;
}
float TweenHandle::elapsed() const {
  TweenBase* t = mgr().find(id_);
  if (!t) return 0.f;
  // Time within the current loop: with delay 1 and loops of 2 s, 4.5 s elapsed gives 3.5 and then
  // 1.5.
  double local = std::max(0.0, t->elapsed - t->delay);
  float d = t->loopDuration();
  return d > 0 ? static_cast<float>(std::fmod(local, d)) : 0.f;
}
int TweenHandle::completedLoops() const {
  TweenBase* t = mgr().find(id_);
  return t ? t->completedLoops : 0;
}

// ---- sequence

Sequence::Sequence() {
  // The sequence is registered at once, while still empty, so it should be filled before the next
  // update() steps it.
  auto s = std::make_unique<SequenceTween>();
  s->ease = Ease::Linear;
  handle_ = TweenHandle(mgr().add(std::move(s))->id);
}

// Null when the tween is gone or is not a sequence; the building calls then do nothing.
static SequenceTween* seqOf(TweenHandle& h) { return dynamic_cast<SequenceTween*>(mgr().find(h.id())); }

Sequence& Sequence::insert(float at, TweenHandle tween) {
  SequenceTween* s = seqOf(handle_);
  if (!s) return *this;
  // detach() finds nothing for a tween that is gone or already in a sequence, so the call leaves
  // everything unchanged, lastStart_ too.
  auto child = mgr().detach(tween.id());
  if (!child) return *this;
  child->inSequence = true;
  TweenBase* raw = child.get();
  s->items.push_back(SequenceTween::Item{std::max(0.f, at), std::move(child), {}, false});
  mgr().registerChild(raw);
  // Remembered for join(). Callbacks do not change it, but an interval does, since it is inserted
  // as a tween.
  lastStart_ = std::max(0.f, at);
  return *this;
}

Sequence& Sequence::append(TweenHandle tween) {
  SequenceTween* s = seqOf(handle_);
  if (!s) return *this;
  // Starts at the end of the longest item, which need not be the one added last.
  return insert(s->loopDuration(), tween);
}

Sequence& Sequence::join(TweenHandle tween) { return insert(lastStart_, tween); }

Sequence& Sequence::appendInterval(float seconds) {
  // An empty tween stands for the pause, so it lengthens the sequence even with nothing after it.
  auto gap = std::make_unique<CallTween>();
  gap->duration = std::max(0.f, seconds);
  TweenHandle h(mgr().add(std::move(gap))->id);
  return append(h);
}

// A callback has no length, but one placed past the last tween still extends the sequence to its
// time.
Sequence& Sequence::insertCallback(float at, std::function<void()> fn) {
  if (SequenceTween* s = seqOf(handle_)) s->items.push_back(SequenceTween::Item{std::max(0.f, at), nullptr, std::move(fn), false});
  return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
  SequenceTween* s = seqOf(handle_);
  return s ? insertCallback(s->loopDuration(), std::move(fn)) : *this;
}

// ---- constructors

namespace Tween {

// The tween is registered at once and takes its first step in a later update, which leaves time to
// chain settings such as a delay or a relative end onto the handle.
template <typename T>
TweenHandle to(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
  auto t = std::make_unique<ValueTween<T>>();
  t->get = std::move(getter);
  t->set = std::move(setter);
  t->endValue = endValue;
  t->duration = std::max(0.f, duration);
  return TweenHandle(mgr().add(std::move(t))->id);
}
// The template's body is only in this source file, so other files can link only the types
// instantiated here.
template TweenHandle to<float>(std::function<float()>, std::function<void(float)>, float, float);
template TweenHandle to<Vec2>(std::function<Vec2()>, std::function<void(Vec2)>, Vec2, float);
template TweenHandle to<Vec3>(std::function<Vec3()>, std::function<void(Vec3)>, Vec3, float);
template TweenHandle to<Vec4>(std::function<Vec4()>, std::function<void(Vec4)>, Vec4, float);
template TweenHandle to<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);

TweenHandle move(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  TweenHandle h = to<Vec3>([p] { return p->position(); }, [p](Vec3 v) { p->setPosition(v); }, end, duration);
  // The lambdas hold a plain pointer. Linking the tween to the object makes step() drop it before
  // that pointer is used after the object is gone.
  h.setTarget(static_cast<const Object*>(p));
  return h;
}
TweenHandle moveLocal(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  TweenHandle h = to<Vec3>([p] { return p->localPosition(); }, [p](Vec3 v) { p->setLocalPosition(v); }, end, duration);
  h.setTarget(static_cast<const Object*>(p));
  return h;
}
static TweenHandle rotateImpl(Transform& tr, const Vec3& endEuler, float duration, bool local) {
  Transform* p = &tr;
  auto t = std::make_unique<QuatTween>();
  if (local) {
    t->get = [p] { return p->localRotation(); };
    t->set = [p](Quat q) { p->setLocalRotation(q); };
  } else {
    t->get = [p] { return p->rotation(); };
    t->set = [p](Quat q) { p->setRotation(q); };
  }
  // Only the final orientation is kept, not the number of turns: going from 0 to 270 degrees about
  // one axis turns 90 the other way, and 360 does not turn at all.
  t->endValue = quatFromEuler(endEuler);
  t->duration = std::max(0.f, duration);
  TweenHandle h(mgr().add(std::move(t))->id);
  h.setTarget(static_cast<const Object*>(p));
  return h;
}
TweenHandle rotate(Transform& t, const Vec3& endEuler, float duration) { return rotateImpl(t, endEuler, duration, false); }
TweenHandle rotateLocal(Transform& t, const Vec3& endEuler, float duration) {
  return rotateImpl(t, endEuler, duration, true);
}
TweenHandle scale(Transform& tr, const Vec3& end, float duration) {
  Transform* p = &tr;
  TweenHandle h = to<Vec3>([p] { return p->localScale(); }, [p](Vec3 v) { p->setLocalScale(v); }, end, duration);
  h.setTarget(static_cast<const Object*>(p));
  return h;
}

TweenHandle shake(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration,
                  const Vec3& strength, int vibrato, float randomness, bool fadeOut) {
  auto t = std::make_unique<ShakeTween>();
  t->get = std::move(getter);
  t->set = std::move(setter);
  t->duration = std::max(0.f, duration);
  t->strength = strength;
  t->vibrato = std::max(1, vibrato);
  t->randomness = randomness;
  t->fadeOut = fadeOut;
  t->ease = Ease::Linear;
  return TweenHandle(mgr().add(std::move(t))->id);
}

TweenHandle shakePosition(Transform& tr, float duration, const Vec3& strength, int vibrato, float randomness,
                          bool fadeOut) {
  // Shakes the local position, so the object still follows its parent meanwhile.
  Transform* p = &tr;
  TweenHandle h = shake([p] { return p->localPosition(); }, [p](Vec3 v) { p->setLocalPosition(v); }, duration,
                        strength, vibrato, randomness, fadeOut);
  h.setTarget(static_cast<const Object*>(p));
  return h;
}

TweenHandle shakeRotation(Transform& tr, float duration, const Vec3& strength, int vibrato, float randomness,
                          bool fadeOut) {
  Transform* p = &tr;
  // Offsets are Euler angles applied on top of the rotation the shake started from.
  auto origin = std::make_shared<Quat>(1, 0, 0, 0);
  // ShakeTween adds its offsets to whatever the getter returned, so the getter stores the rotation
  // and returns zero. Both lambdas need the same stored value, hence the shared pointer. The
  // closing zero offset restores the starting rotation.
  TweenHandle h = shake(
      [p, origin] {
        *origin = p->localRotation();
        return Vec3(0);
      },
      [p, origin](Vec3 off) { p->setLocalRotation(*origin * quatFromEuler(off)); }, duration, strength, vibrato,
      randomness, fadeOut);
  h.setTarget(static_cast<const Object*>(p));
  return h;
}

// The delay is the length of an empty tween whose completion runs fn. Even a delay of 0 waits for
// an update, and killing the tween without completing it means fn is not called.
TweenHandle delayedCall(float delay, std::function<void()> fn, bool realTime) {
  auto t = std::make_unique<CallTween>();
  t->duration = std::max(0.f, delay);
  t->realTime = realTime;
  t->onCompleteFn = std::move(fn);
  return TweenHandle(mgr().add(std::move(t))->id);
}

Sequence sequence() { return Sequence(); }

int killTarget(const void* target, bool complete) { return mgr().killTarget(target, complete); }
void killAll() {
  mgr().update(0, 0);
  mgr().clear();
}
int activeCount() { return mgr().activeCount(); }

}  // namespace Tween
}  // namespace engine
