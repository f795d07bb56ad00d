#pragma once
// The lifecycle plumbing between the engine and its objects, components and scenes. Only the
// core's own files include this; game code uses GameObject, Component and SceneManager.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct EngineInternal {
  static void registerBehaviour(Engine& e, Behaviour* b) { e.registerBehaviour(b); }
  static void unregisterBehaviour(Engine& e, Behaviour* b) { e.unregisterBehaviour(b); }
  static void queueDestroy(Engine& e, Object* o, float delaySeconds) { e.queueDestroy(o, delaySeconds); }
  // awake then onEnable of what can have them (deferred while a construction scope is open)
  static void activate(Engine& e, std::vector<Component*>& batch) { e.activate(batch); }
  static void deactivate(Engine& e, std::vector<Component*>& batch) { e.deactivate(batch); }
  // Immediate removal of an object and its subtree (scene unload, shutdown).
  static void destroyNow(Engine& e, GameObject* go) { e.destroyNow(go); }
  static void beginConstruction(Engine& e) { ++e.constructionDepth_; }
  static void endConstruction(Engine& e) {
    if (--e.constructionDepth_ == 0) e.flushConstruction();
  }
};

}  // namespace engine
