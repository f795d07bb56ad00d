#pragma once
// Components: the unit of data and behaviour attached to a game object. Every component has the
// lifecycle hooks (awake, onEnable, onDisable, onDestroy) and an enabled flag; Behaviour adds the
// per-frame hooks, contact callbacks and routines.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class ComponentType;
class Engine;
class Fields;
class GameObject;
class Transform;

namespace detail {
const ComponentType& makeComponentType(const char* name, void (*describe)(Fields&), Component* (*create)(GameObject&));
Component* attachComponent(GameObject& object, std::unique_ptr<Component> component);
}  // namespace detail

// The field table and factory of component class T (Fields.h), built once on first use.
template <typename T>
const ComponentType& componentTypeOf() {
  Component* (*create)(GameObject&) = nullptr;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    create = [](GameObject& go) -> Component* { return detail::attachComponent(go, std::make_unique<T>()); };
  static const ComponentType& type = detail::makeComponentType(T::kTypeName, &T::describe, create);
  return type;
}

// Declares a concrete component class: its name (look-ups by name, automation, data, logs) and its
// field table. A class with fields of its own declares `static void describe(Fields& f);` and
// defines it in its .cpp, first calling its base's describe (Fields.h); one without inherits its
// base's table.
#define ENGINE_COMPONENT(ClassName)                                                                          \
 public:                                                                                                     \
  static constexpr const char* kTypeName = #ClassName;                                                       \
  const char* typeName() const override { return kTypeName; }                                                \
  const ::engine::ComponentType& componentType() const override { return ::engine::componentTypeOf<ClassName>(); } \
                                                                                                             \
 private:

class Component : public Object {
 public:
  ~Component() override;

  virtual const char* typeName() const = 0;
  // The class's field table (automation `get`, data, template overrides).
  virtual const ComponentType& componentType() const = 0;
  static void describe(Fields& f);

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;

  // Enabled flag of the component itself (a Transform is always enabled).
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool hasAwoken() const { return awoken_; }

  template <typename T>
  T* getComponent() const;
  template <typename T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  T* getComponentInParent(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> getComponents() const;
  template <typename T>
  std::vector<T*> getComponentsInParent(bool includeInactive = false) const;
  template <typename T>
  T* getOrAddComponent() const;

 protected:
  Component() = default;
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool destroyed_ = false;     // onDestroy ran
};

}  // namespace engine
