// Resources: templates and assets by name.
#include <map>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {

// ---- Resources
namespace {
struct AssetEntry {
  // Remembers the type given at registration, since the void pointer alone cannot tell what it
  // points to.
  std::type_index type = typeid(void);
  std::shared_ptr<void> asset;
};
struct ResourceTables {
  // The transparent comparator lets find() and count() take a string_view without building a
  // string.
  std::map<std::string, TemplateBuilder, std::less<>> templates;
  std::map<std::string, AssetEntry, std::less<>> assets;
};
ResourceTables& tables() {
  // Built on first use, so registrations made during static initialization find the tables ready.
  static ResourceTables t;
  return t;
}
}  // namespace

void Resources::registerTemplate(std::string name, TemplateBuilder build) {
  tables().templates[std::move(name)] = std::move(build);
}
bool Resources::hasTemplate(std::string_view name) { return tables().templates.count(name) > 0; }

GameObject* Resources::instantiate(std::string_view name, Transform* parent) {
  auto it = tables().templates.find(name);
  if (it == tables().templates.end()) return nullptr;
  TemplateBuilder build = it->second;  // a builder may register templates itself
  // Opened before the root is created, so the hierarchy's awake calls wait until build() has
  // finished. It closes on return, or later with an enclosing scope if there is one.
  ConstructionScope scope;
  GameObject* root = GameObject::create(std::string(name), parent);
  build(*root);
  return root;
}

void Resources::registerAssetRaw(std::string name, std::type_index type, std::shared_ptr<void> asset) {
  // Registering a name again replaces the entry; holders of the old shared_ptr keep the old asset
  // alive.
  tables().assets[std::move(name)] = AssetEntry{type, std::move(asset)};
}
std::shared_ptr<void> Resources::loadRaw(std::string_view name, std::type_index type) {
  auto it = tables().assets.find(name);
  // Types must match exactly. A base class does not match, because casting from void would not
  // adjust the pointer.
  if (it == tables().assets.end() || it->second.type != type) return nullptr;
  return it->second.asset;
}
void Resources::clear() {
  tables().templates.clear();
  tables().assets.clear();
}

}  // namespace engine
