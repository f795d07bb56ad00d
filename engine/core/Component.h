#pragma once
// Components: the unit of data and behaviour attached to a game object. Every component has the
// lifecycle hooks (awake, onEnable, onDisable, onDestroy) and an enabled flag; Behaviour adds the
// per-frame hooks, contact callbacks and routines.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;

// Declares the class name used by look-ups by name, the automation protocol and logs.
#define ENGINE_COMPONENT(ClassName)                                  \
 public:                                                             \
  static constexpr const char* kTypeName = #ClassName;               \
  const char* typeName() const override { return kTypeName; }        \
                                                                     \
 private:

class Component : public Object {
 public:
  ~Component() override;

  virtual const char* typeName() const = 0;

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

  // Writes the inspectable fields (automation `get`) as JSON members of `out` (an object). Derived
  // classes call their base's inspect first.
  virtual void inspect(nlohmann::json& out) const;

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
