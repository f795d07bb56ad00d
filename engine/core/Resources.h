#pragma once
// Resources: templates (builders of game objects) and assets registered by name or path. An unknown
// name yields nothing; callers log.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class GameObject;
class Transform;

// Fills a fresh root object (already named after the template) with children and components.
using TemplateBuilder = std::function<void(GameObject& root)>;

class Resources {
 public:
  static void registerTemplate(std::string name, TemplateBuilder build);
  static bool hasTemplate(std::string_view name);
  // Builds the template under `parent` (or at the active scene's root). Awake and onEnable of all
  // its components run after the whole template is built. nullptr when unknown.
  static GameObject* instantiate(std::string_view name, Transform* parent = nullptr);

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
