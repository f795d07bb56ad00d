#pragma once
// The engine's running tweens behind engine::Tween / TweenHandle.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Tween.h"

namespace engine {

struct TweenBase {
  virtual ~TweenBase() = default;

  std::uint64_t id = 0;
  float delay = 0;     // s
  float duration = 0;  // s, one loop
  int loops = 1;       // -1: without end
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = 1.70158f;
  float period = 0;
  float speed = 1;
  bool realTime = false;
  bool relative = false;
  bool paused = false;
  bool killed = false;
  bool started = false;
  bool inSequence = false;
  const void* target = nullptr;
  Ref<Object> link;
  bool linked = false;
  std::function<void()> onCompleteFn, onStepCompleteFn, onUpdateFn, onKillFn;

  double elapsed = 0;  // s since the tween began, delay included, speed applied
  int completedLoops = 0;
  bool finished = false;

  virtual float loopDuration() const { return duration; }
  // Captures start values when the tween first runs past its delay.
  virtual void begin() {}
  // Applies the state at fraction t (0..1, not eased) of loop `loop`.
  virtual void apply(float t, int loop) = 0;
  // Moves to absolute time T (delay included). Returns true when finished.
  bool evaluate(double T);
  float totalDuration() const;  // delay + loops × duration; infinite for loops -1
};

class TweenManager {
 public:
  ~TweenManager();
  TweenBase* add(std::unique_ptr<TweenBase> t);
  TweenBase* find(std::uint64_t id) const;
  std::unique_ptr<TweenBase> detach(std::uint64_t id);  // for sequences
  void registerChild(TweenBase* t) { byId_[t->id] = t; }
  void forget(std::uint64_t id) { byId_.erase(id); }
  void kill(TweenBase* t, bool complete);
  int killTarget(const void* target, bool complete);
  void update(float dt, float unscaledDt);
  // Kills every tween without callbacks; safe from inside a tween callback.
  void clear();
  int activeCount() const;
  std::uint64_t nextId() { return ++nextId_; }

 private:
  void step(TweenBase* t, float dt);
  std::vector<std::unique_ptr<TweenBase>> tweens_;
  std::unordered_map<std::uint64_t, TweenBase*> byId_;
  std::uint64_t nextId_ = 0;
  int updating_ = 0;  // > 0 while update() runs callbacks: tweens_ must keep its slots
};

}  // namespace engine
