/*
 * Builds the tree of game objects and keeps each object's scene and active state in step with its
 * place in it. Ownership runs downward through unique_ptr lists, from scene to roots to children
 * and components, while the parent, scene and transform links are plain pointers back. A new
 * component is first adopted into the list and then woken; a change of active flag goes through
 * refreshActive, and both hand batches of components to EngineInternal to run the lifecycle.
 * Destruction is queued there too, instead of deleting at once.
 */
#include "engine/core/GameObject.h"

#include "engine/core/EngineInternal.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
  auto t = std::unique_ptr<Transform>(new Transform());
  t->gameObject_ = this;
  // The transform goes straight into the list without passing through wake, so it is marked as
  // awoken here.
  t->awoken_ = true;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::create(std::string name, Transform* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  if (parent) {
    GameObject& p = parent->gameObject();
    go->parent_ = &p;
    go->scene_ = p.scene_;
    // activeSelf_ starts out true, so the parent's state alone decides the child's.
    go->activeInHierarchy_ = p.activeInHierarchy_;
    p.children_.push_back(std::move(owned));
  } else {
    Scene& s = Engine::current().scenes().activeScene();
    go->scene_ = &s;
    go->activeInHierarchy_ = true;
    s.roots_.push_back(std::move(owned));
  }
  return go;
}

void GameObject::destroy(Object* object, float delaySeconds) {
  if (!object) return;
  if (dynamic_cast<Transform*>(object)) {
    log::error("A Transform cannot be destroyed; destroy its game object instead");
    return;
  }
  EngineInternal::queueDestroy(object->engine(), object, delaySeconds);  // its own engine, not the newest
}

void GameObject::dontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Climbs to the root first, so passing a nested object moves its whole tree.
  GameObject* root = &object->transform().root()->gameObject();
  Scene& persistent = Engine::current().scenes().persistentScene();
  if (root->scene_ == &persistent) return;
  auto& roots = root->scene_->roots_;
  for (auto it = roots.begin(); it != roots.end(); ++it)
    if (it->get() == root) {
      // Ownership must leave the slot before the erase, which would otherwise delete the tree.
      auto owned = std::move(*it);
      roots.erase(it);
      persistent.roots_.push_back(std::move(owned));
      break;
    }
  root->setSceneRecursive(&persistent);
}

void GameObject::setSceneRecursive(Scene* s) {
  scene_ = s;
  for (auto& ch : children_) ch->setSceneRecursive(s);
}

// Out-of-range values are pulled to the nearest end: 40 becomes 31, -3 becomes 0.
void GameObject::setLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void GameObject::setLayerRecursively(int layer) {
  setLayer(layer);
  for (auto& ch : children_) ch->setLayerRecursively(layer);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive();
}

void GameObject::refreshActive() {
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // First settle the flags of the whole subtree, then run the lifecycle, so that callbacks see the
  // final state.
  std::vector<Component*> on, off;
  struct Walk {
    static void run(GameObject& g, bool parentActive, std::vector<Component*>& on, std::vector<Component*>& off) {
      bool now = parentActive && g.activeSelf_;
      // Descendants depend on this object only through this flag, so if it is unchanged the
      // subtree is skipped. A child switched off itself stays false when its parent is turned on,
      // and nothing below it is visited.
      if (now == g.activeInHierarchy_) return;
      g.activeInHierarchy_ = now;
      for (auto& c : g.components_) (now ? on : off).push_back(c.get());
      for (auto& ch : g.children_) run(*ch, now, on, off);
    }
  };
  Walk::run(*this, parentActive, on, off);
  Engine& e = Engine::current();
  if (!off.empty()) EngineInternal::deactivate(e, off);
  if (!on.empty()) EngineInternal::activate(e, on);
}

std::string GameObject::path() const {
  std::string p = name_;
  // Prepends each ancestor: "c", then "b/c", then "a/b/c".
  for (GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
  return p;
}

void GameObject::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  adopt(std::move(c));
  wake(raw);
}

void GameObject::adopt(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  components_.push_back(std::move(c));
}

void GameObject::wake(Component* c) {
  // Under an inactive object the component just waits in the list; refreshActive picks it up once
  // the object becomes active.
  if (!activeInHierarchy_) return;
  std::vector<Component*> batch{c};
  EngineInternal::activate(engine(), batch);
}

Component* detail::attachComponent(GameObject& object, std::unique_ptr<Component> component) {
  Component* raw = component.get();
  object.attach(std::move(component));
  return raw;
}

Component* GameObject::getComponentByName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyed_ && typeName == c->typeName()) return c.get();
  return nullptr;
}

}  // namespace engine
