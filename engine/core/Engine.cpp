/*
 * Builds, steps and tears down one engine instance, and runs the awake, enable, disable and
 * destroy callbacks of components. A frame advances the clock first, then walks systems,
 * behaviours, routines and tweens in a fixed order, and leaves queued removals to its end.
 * Callbacks may create or destroy things while a list is being walked, so new behaviours are
 * appended, unregistered ones leave a null slot, and destroy requests wait in a queue. g_current
 * names the engine this work belongs to; a frame and the destructor switch it for their duration.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/TweenManager.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
std::vector<Engine*>& liveEngines() {
  static std::vector<Engine*> engines;
  return engines;
}
}  // namespace

Engine::Engine()
    : clock_(std::make_unique<Clock>()),
      routines_(std::make_unique<RoutineScheduler>()),
      tweens_(std::make_unique<TweenManager>()) {
  // Registration comes before the SceneManager is built, so code run by its constructor can
  // already reach this engine through current().
  liveEngines().push_back(this);
  g_current = this;
  scenes_ = std::make_unique<SceneManager>();
}

Engine::~Engine() {
  Engine* outer = g_current;
  g_current = this;  // teardown callbacks reach this engine
  scenes_->shutdown();
  tweens_->clear();
  routines_->clear();
  // Scenes go before services, so destructors of scene objects can still use a service. Popping
  // from the back gives reverse creation order.
  scenes_.reset();
  while (!services_.empty()) services_.pop_back();
  // Engines may die in any order: fall back to the newest one still alive.
  std::erase(liveEngines(), this);
  // With A and then B created, destroying A leaves B current, while destroying B makes A current
  // again.
  g_current = outer != this ? outer : liveEngines().empty() ? nullptr : liveEngines().back();
}

Engine& Engine::current() {
  if (!g_current) {
    log::error("No engine exists: create an engine::Engine before objects, components or systems");
    throw std::logic_error("no engine::Engine exists");
  }
  return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

void Engine::addSystem(EngineSystem* system) {
  if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}
void Engine::removeSystem(EngineSystem* system) { std::erase(systems_, system); }

void Engine::registerBehaviour(Behaviour* b) {
  b->slot_ = behaviours_.size();
  behaviours_.push_back(b);
}

// Nulls the slot instead of erasing it, because a loop in frame or runFixedSteps may be indexing
// the list. The slot check makes a second call, or one for a behaviour that was not registered, do
// nothing.
void Engine::unregisterBehaviour(Behaviour* b) {
  if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b) {
    behaviours_[b->slot_] = nullptr;
    behavioursHaveHoles_ = true;
  }
}

void Engine::requestQuit() {
  if (quitRequested_) return;
  // Set before raising, so a handler that calls requestQuit again returns at once.
  quitRequested_ = true;
  quitting.raise();
}

void Engine::notifyPause(bool isPaused) {
  if (isPaused)
    paused.raise();
  else
    resumed.raise();
}

// Two passes: the eligible components of the batch are awake before the first onEnable runs, so
// onEnable may rely on its siblings. Each flag is set before its callback, which keeps a
// re-entrant activation from calling it twice. Components under an inactive object are skipped
// with their flags unset, so a later batch can still pick them up.
void Engine::activate(std::vector<Component*>& batch) {
  if (constructionDepth_ > 0) {
    pendingActivation_.insert(pendingActivation_.end(), batch.begin(), batch.end());
    return;
  }
  for (Component* c : batch)
    if (!c->awoken_ && !c->destroyed_ && c->gameObject_->activeInHierarchy()) {
      c->awoken_ = true;
      c->awake();
    }
  for (Component* c : batch)
    if (c->awoken_ && !c->enableCalled_ && !c->destroyed_ && c->enabled_ && c->gameObject_->activeInHierarchy()) {
      c->enableCalled_ = true;
      c->onEnable();
    }
}

void Engine::deactivate(std::vector<Component*>& batch) {
  for (Component* c : batch) {
    if (c->enableCalled_) {
      c->enableCalled_ = false;
      c->onDisable();
    }
    // Routines stop even when onEnable never ran for this behaviour.
    if (auto* b = dynamic_cast<Behaviour*>(c)) routines_->stopAll(b);
  }
}

void Engine::flushConstruction() {
  while (!pendingActivation_.empty()) {
    std::vector<Component*> batch;
    // Swapped out first, since callbacks may append to pendingActivation_ while the batch is
    // walked; the loop then picks up what they added.
    batch.swap(pendingActivation_);
    activate(batch);
  }
}

ConstructionScope::ConstructionScope() { EngineInternal::beginConstruction(Engine::current()); }
ConstructionScope::~ConstructionScope() { EngineInternal::endConstruction(Engine::current()); }

// The due time is in scaled time: a delay of 2 requested at time 10 is due at 12, and does not
// come closer while the time scale is 0. Negative delays count as zero. Only an undelayed request
// marks the object at once.
void Engine::queueDestroy(Object* o, float delaySeconds) {
  if (delaySeconds <= 0) o->destroyRequested_ = true;
  destroys_.push_back(PendingDestroy{Ref<Object>(o), clock_->time + std::max(0.f, delaySeconds)});
}

namespace {
void collectTeardown(GameObject& g, std::vector<Component*>& out) {
  for (auto& c : g.components()) out.push_back(c.get());
  for (auto& ch : g.children()) collectTeardown(*ch, out);
}
}  // namespace

void Engine::destroyNow(GameObject* go) {
  std::vector<Component*> comps;
  collectTeardown(*go, comps);
  // The whole subtree is marked before the first callback, so onDisable and onDestroy see every
  // object in it as going away.
  for (Component* c : comps) c->gameObject_->destroyRequested_ = true;
  deactivate(comps);
  for (Component* c : comps)
    if (!c->destroyed_) {
      c->destroyed_ = true;
      if (c->awoken_) c->onDestroy();
    }
  // Remove from the owner; the unique_ptr frees the subtree.
  auto& owner = go->parent() ? go->parent()->children_ : go->scene()->roots_;
  for (auto it = owner.begin(); it != owner.end(); ++it)
    if (it->get() == go) {
      auto doomed = std::move(*it);
      // The subtree is freed only after its entry has left the owner's list, so destructors do not
      // run in the middle of the erase.
      owner.erase(it);
      doomed.reset();
      break;
    }
}

void Engine::processDestroys() {
  // Callbacks may destroy more; loop until nothing due remains.
  for (int guard = 0; guard < 64; ++guard) {
    std::vector<Ref<Object>> due;
    std::vector<PendingDestroy> later;
    for (auto& d : destroys_) {
      if (!d.object) continue;
      if (d.at <= clock_->time + 1e-9)
        due.push_back(d.object);
      else
        later.push_back(d);
    }
    // The queue is replaced before callbacks run, so their new requests land in destroys_ and are
    // seen by the next pass.
    destroys_.swap(later);
    if (due.empty()) break;
    for (Ref<Object>& ref : due) {
      // An earlier destroy in this batch may have freed it (a parent was destroyed).
      Object* o = ref.get();
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        destroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        GameObject* g = c->gameObject_;
        std::vector<Component*> one{c};
        deactivate(one);
        if (!c->destroyed_) {
          c->destroyed_ = true;
          if (c->awoken_) c->onDestroy();
        }
        std::erase_if(g->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      }
    }
  }
}

void Engine::runFixedSteps() {
  Clock& c = *clock_;
  if (c.timeScale <= 0.f) return;
  c.accumulator += c.deltaTime;
  int steps = 0;
  // With a fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the
  // next frame. The small tolerance keeps rounding from delaying a step that is due.
  while (c.accumulator + 1e-7 >= c.fixedDeltaTime && steps < c.maxFixedStepsPerFrame) {
    c.inFixedStep = true;
    c.fixedTime += c.fixedDeltaTime;
    for (std::size_t i = 0, n = behaviours_.size(); i < n; ++i) {
      Behaviour* b = behaviours_[i];
      if (b && b->started_ && b->isActiveAndEnabled()) b->fixedUpdate();
    }
    for (EngineSystem* s : systems_) s->fixedStep(c.fixedDeltaTime);
    routines_->resumeFixedStep();
    c.inFixedStep = false;
    c.accumulator -= c.fixedDeltaTime;
    ++steps;
  }
  // Too far behind: drop the backlog instead of spiralling.
  if (steps == c.maxFixedStepsPerFrame && c.accumulator > c.fixedDeltaTime) c.accumulator = 0;
}

void Engine::frame(float frameSeconds) {
  Clock& c = *clock_;
  Engine* outer = g_current;
  g_current = this;  // objects created during the frame belong to this engine
  inFrame_ = true;
  float dt = std::clamp(frameSeconds, 0.f, c.maximumDeltaTime);
  ++c.frameCount;
  c.unscaledDeltaTime = dt;
  c.unscaledTime += dt;
  c.deltaTime = dt * c.timeScale;
  c.time += c.deltaTime;

  runFixedSteps();

  for (EngineSystem* s : systems_) s->input();

  // The count is taken once for start, update and lateUpdate, so a behaviour registered from here
  // on waits for the next frame and gets start before its first update.
  std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && !b->started_ && b->isActiveAndEnabled()) {
      b->started_ = true;
      b->start();
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->update();
  }

  routines_->resumeFrame();
  tweens_->update(c.deltaTime, c.unscaledDeltaTime);

  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->lateUpdate();
  }
  for (EngineSystem* s : systems_) s->lateFrame();

  for (EngineSystem* s : systems_) s->render();

  routines_->resumeEndOfFrame();

  processDestroys();
  scenes_->endOfFrame();
  // Compaction waits until the behaviour loops are done, because it moves entries. In [A, null,
  // C], C moves from slot 2 to 1, and its slot_ must follow or unregisterBehaviour would miss it.
  if (behavioursHaveHoles_) {
    std::erase(behaviours_, nullptr);
    for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
    behavioursHaveHoles_ = false;
  }
  for (EngineSystem* s : systems_) s->endOfFrame();
  inFrame_ = false;
  g_current = outer;
}

}  // namespace engine
