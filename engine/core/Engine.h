#pragma once
// The engine instance: owns scenes, time, behaviours, routines, tweens and the plugged-in systems
// (physics, input, rendering, audio), and runs one frame in this order:
//   1. fixed steps due by the accumulator (none while the time scale is 0, at most
//      maxFixedStepsPerFrame): fixedUpdate of every enabled behaviour, then each system's
//      fixedStep (physics step and contact callbacks), then routines waiting for a fixed step;
//   2. input (systems' input);
//   3. start of behaviours enabled since the last frame, then update;
//   4. routines (next frame, seconds, real seconds, until), delayed calls, tweens;
//   5. lateUpdate;
//   6. rendering (systems' render);
//   7. routines waiting for the end of the frame;
//   8. objects and components destroyed during the frame are removed; due scene loads happen.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class SceneManager;
class RoutineScheduler;
class TweenManager;
struct Clock;

// A subsystem plugged into the frame loop. Non-owning; systems are called in the order added.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void fixedStep(float /*dt*/) {}
  virtual void input() {}
  virtual void lateFrame() {}  // after lateUpdate, before rendering (e.g. camera rig, audio listener)
  virtual void render() {}
  virtual void endOfFrame() {}  // after objects were removed
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine whose frame is running, else the most recently created live one. Objects, systems
  // and services belong to the engine current when they are created; with none, this is an error.
  static Engine& current();
  static bool exists();

  // Engine-owned world state (the lists of live cameras, lights, bodies, canvases, …): one T per
  // engine, default-constructed on first use, destroyed after the scenes in reverse order of creation.
  template <typename T>
  T& service() {
    if (T* s = findService<T>()) return *s;
    auto holder = std::make_unique<ServiceHolder<T>>();
    T& ref = holder->value;
    services_.push_back(Service{std::type_index(typeid(T)), std::move(holder)});
    return ref;
  }
  template <typename T>
  T* findService() const {
    for (const Service& s : services_)
      if (s.type == std::type_index(typeid(T))) return &static_cast<ServiceHolder<T>*>(s.holder.get())->value;
    return nullptr;
  }

  void addSystem(EngineSystem* system);
  void removeSystem(EngineSystem* system);

  // Runs one frame whose real duration was `frameSeconds` (clamped to Time::maximumDeltaTime()).
  void frame(float frameSeconds);
  bool inFrame() const { return inFrame_; }

  SceneManager& scenes() { return *scenes_; }
  RoutineScheduler& routines() { return *routines_; }
  TweenManager& tweens() { return *tweens_; }
  Clock& clock() { return *clock_; }

  // App lifecycle: the OS's pause/resume and quit reach the app through these.
  Event<> paused;
  Event<> resumed;
  Event<> quitting;
  void requestQuit();  // raises `quitting` once and sets quitRequested
  bool quitRequested() const { return quitRequested_; }
  void notifyPause(bool paused);

 private:
  friend struct EngineInternal;  // the lifecycle plumbing of objects and scenes (EngineInternal.h)

  void registerBehaviour(Behaviour* b);
  void unregisterBehaviour(Behaviour* b);
  void queueDestroy(Object* o, float delaySeconds);
  void activate(std::vector<Component*>& batch);  // awake then onEnable (deferred in a construction scope)
  void deactivate(std::vector<Component*>& batch);
  void flushConstruction();
  void destroyNow(GameObject* go);  // immediate removal (scene unload)

  struct ServiceBase {
    virtual ~ServiceBase() = default;
  };
  template <typename T>
  struct ServiceHolder final : ServiceBase {
    T value;
  };
  struct Service {
    std::type_index type;
    std::unique_ptr<ServiceBase> holder;
  };

  void runFixedSteps();
  void processDestroys();

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenManager> tweens_;
  std::vector<EngineSystem*> systems_;
  std::vector<Behaviour*> behaviours_;
  bool behavioursHaveHoles_ = false;
  struct PendingDestroy {
    Ref<Object> object;
    double at;  // scaled time
  };
  std::vector<PendingDestroy> destroys_;
  int constructionDepth_ = 0;
  std::vector<Component*> pendingActivation_;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  std::vector<Service> services_;
};

}  // namespace engine
