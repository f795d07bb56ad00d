#pragma once
// One-per-process component base: the first instance wins, a later copy destroys its object.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

template <typename T>
class GenericSingletonClass : public Behaviour {
 public:
  static inline T* instance = nullptr;
  bool isDontDestroyable = false;  // the instance's object survives scene loads

  static T* Instance() {
    if (!instance) {
      instance = SceneManager::get().findObjectOfType<T>(true);
      if (!instance) {
        GameObject* go = GameObject::create(T::kTypeName);
        go->addComponent<T>();  // its awake sets instance
      }
    }
    return instance;
  }

 protected:
  // Deriving classes that override awake call this first and stop when it returns false.
  bool claimInstance() {
    if (instance && instance != static_cast<T*>(this)) {
      GameObject::destroy(&gameObject());
      return false;
    }
    instance = static_cast<T*>(this);
    if (isDontDestroyable) GameObject::dontDestroyOnLoad(transform().root() ? &transform().root()->gameObject() : &gameObject());
    return true;
  }
  void awake() override { claimInstance(); }
  void onDestroy() override {
    if (instance == static_cast<T*>(this)) instance = nullptr;
  }
};

}  // namespace engine
