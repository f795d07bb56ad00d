#pragma once
// Resources: templates (hierarchies to instantiate, authored as data or built in C++) and assets
// registered by name. An unknown name yields nothing and a logged error.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;

// Fills a fresh root object (already named after the template) with children and components.
using TemplateBuilder = std::function<void(GameObject& root)>;

// One registered template: a C++ builder, or an object entry of data (docs/data-format.md).
struct TemplateSource {
  TemplateBuilder build;
  std::shared_ptr<const nlohmann::json> data;
  std::string file;  // where the data came from, for errors
};

class Resources {
 public:
  static void registerTemplate(std::string name, TemplateBuilder build);
  static void registerTemplate(std::string name, std::shared_ptr<const nlohmann::json> data, std::string file);
  static bool hasTemplate(std::string_view name);
  static const TemplateSource* findTemplate(std::string_view name);

  // Builds the template under `parent` (or at the active scene's root). Awake and onEnable of the
  // whole new hierarchy run after it is built and configured. nullptr (logged) when unknown.
  static GameObject* instantiate(std::string_view name, Transform* parent = nullptr);
  // The same, placed at a world position and rotation.
  static GameObject* instantiate(std::string_view name, const Vec3& position, const Quat& rotation,
                                 Transform* parent = nullptr);
  // With per-instance overrides: {"Child/Path": {"Component": {"field": value}, "active": false}, ".": …};
  // references in them resolve within the new instance ("." is its root).
  static GameObject* instantiate(std::string_view name, const Vec3& position, const Quat& rotation, Transform* parent,
                                 const nlohmann::json& overrides);

  // Copies a live object and its children through the field tables: name, tag, layer, active flag
  // and every authored field of every component. References into the copied hierarchy point at the
  // copies; references outside keep their target. State that no field table lists is not copied.
  // The copy keeps the original's local pose under `parent` (or at the active scene's root); its
  // awake/onEnable run once it is complete.
  static GameObject* clone(const GameObject& original, Transform* parent = nullptr);

  template <typename T>
  static void registerAsset(std::string name, std::shared_ptr<T> asset) {
    registerAssetRaw(std::move(name), std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(asset)));
  }
  // nullptr when unknown or of another type.
  template <typename T>
  static std::shared_ptr<T> load(std::string_view name) {
    return std::static_pointer_cast<T>(loadRaw(name, std::type_index(typeid(T))));
  }
  static void clear();

 private:
  static void registerAssetRaw(std::string name, std::type_index type, std::shared_ptr<void> asset);
  static std::shared_ptr<void> loadRaw(std::string_view name, std::type_index type);
};

// While one is open, components created or activated do not get awake/onEnable; when the outermost
// closes, all pending components get awake (in creation order), then onEnable. Scene loads and
// template instantiation use it so that a whole hierarchy is configured before it wakes.
class ConstructionScope {
 public:
  ConstructionScope();
  ~ConstructionScope();
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

}  // namespace engine
