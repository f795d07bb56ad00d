#pragma once
// Game objects: a name, a tag, a layer, an active flag, a Transform and a list of components. A game
// object owns its children; a scene owns its root objects.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
 public:
  // Creates an active object under `parent`, or at the root of the active scene.
  static GameObject* create(std::string name, Transform* parent = nullptr);
  // Destroys an object (with its children) or a component at the end of the frame (the next frame's
  // end when called between frames).
  static void destroy(Object* object, float delaySeconds = 0.f);
  // Keeps a root object (and its children) alive across scene loads.
  static void dontDestroyOnLoad(GameObject* object);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);
  void setLayerRecursively(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Slash-separated names from the root, e.g. "Canvas/tapToStart".
  std::string path() const;

  // Adds a component. Outside scene building, its awake and onEnable run inside this call (when
  // the object is active), so a field set on the returned pointer arrives after awake read it;
  // inside scene building (a scene builder, Resources::instantiate, a ConstructionScope) they run
  // when the build ends, so fields set right after the call are in place. To behave the same in
  // both, pass a `configure` callback: it runs on the attached component before awake/onEnable.
  //   addComponent<Rigidbody>([](Rigidbody& rb) { rb.setMass(2); });
  template <typename T, typename... A>
  T* addComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    attach(std::move(owned));
    return raw;
  }
  template <typename T, typename F>
    requires(std::is_invocable_v<F&, T&> && !std::is_constructible_v<T, F>)
  T* addComponent(F&& configure) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    Ref<Component> alive(raw);
    adopt(std::move(owned));
    configure(*raw);
    if (alive) wake(raw);
    return raw;
  }
  // The first T, else a new one (configured as above when added).
  template <typename T>
  T* getOrAddComponent() {
    if (T* t = getComponent<T>()) return t;
    return addComponent<T>();
  }
  template <typename T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // Self first, then descendants depth-first in sibling order.
  template <typename T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then ancestors.
  template <typename T>
  T* getComponentInParent(bool includeInactive = false) const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (includeInactive || g->activeInHierarchy_)
        if (T* t = g->getComponent<T>()) return t;
    return nullptr;
  }
  // Self first, then ancestors.
  template <typename T>
  std::vector<T*> getComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const GameObject* g = this; g; g = g->parent_)
      if (includeInactive || g->activeInHierarchy_)
        for (T* t : g->getComponents<T>()) out.push_back(t);
    return out;
  }
  Component* getComponentByName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Transform;
  friend class Component;
  friend class Engine;
  friend class Scene;
  friend class SceneManager;
  friend Component* detail::attachComponent(GameObject&, std::unique_ptr<Component>);
  GameObject(std::string name);
  void attach(std::unique_ptr<Component> c);  // adopt, then wake
  void adopt(std::unique_ptr<Component> c);   // owned and attached, lifecycle not yet run
  void wake(Component* c);                    // awake/onEnable when the object is active
  template <typename T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) ch->template collectInChildren<T>(out, includeInactive);
  }
  // Recomputes activeInHierarchy for this subtree and runs the lifecycle of what changed.
  void refreshActive();
  void setSceneRecursive(Scene* s);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

template <typename T>
T* Component::getComponent() const {
  return gameObject_->getComponent<T>();
}
template <typename T>
T* Component::getComponentInChildren(bool includeInactive) const {
  return gameObject_->getComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::getComponentInParent(bool includeInactive) const {
  return gameObject_->getComponentInParent<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
  return gameObject_->getComponentsInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::getComponents() const {
  return gameObject_->getComponents<T>();
}
template <typename T>
std::vector<T*> Component::getComponentsInParent(bool includeInactive) const {
  return gameObject_->getComponentsInParent<T>(includeInactive);
}
template <typename T>
T* Component::getOrAddComponent() const {
  return gameObject_->getOrAddComponent<T>();
}

}  // namespace engine
