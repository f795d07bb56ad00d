/*
 * Keeps two process-wide tables, one of templates and one of typed assets, and looks entries up by
 * name. A template is stored either as a C++ builder or as shared JSON data. Instantiating and
 * cloning are handed to the detail functions, with null pointers standing for overrides or a pose
 * the caller did not give. Names must be registered before they are used, and clear() empties both
 * tables.
 */
#include "engine/core/Resources.h"


#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"

namespace engine {

namespace {
struct AssetEntry {
  std::type_index type = typeid(void);
  std::shared_ptr<void> asset;
};
struct ResourceTables {
  // std::less<> allows lookups by string_view without a temporary string.
  std::map<std::string, TemplateSource, std::less<>> templates;
  std::map<std::string, AssetEntry, std::less<>> assets;
};
ResourceTables& tables() {
  static ResourceTables t;
  return t;
}
}  // namespace

void Resources::registerTemplate(std::string name, TemplateBuilder build) {
  // Only the builder is set; the overload for data leaves the builder empty instead. Either one
  // replaces an earlier template of the same name, whichever kind it was.
  tables().templates[std::move(name)] = TemplateSource{std::move(build), nullptr, {}};
}
void Resources::registerTemplate(std::string name, std::shared_ptr<const nlohmann::json> data, std::string file) {
  tables().templates[std::move(name)] = TemplateSource{{}, std::move(data), std::move(file)};
}
bool Resources::hasTemplate(std::string_view name) { return tables().templates.count(name) > 0; }
const TemplateSource* Resources::findTemplate(std::string_view name) {
  auto it = tables().templates.find(name);
  // The pointer refers to the map's own entry. Adding other templates leaves it valid, registering
  // the same name changes what it points to, and clear() makes it dangle.
  return it == tables().templates.end() ? nullptr : &it->second;
}

GameObject* Resources::instantiate(std::string_view name, Transform* parent) {
  return detail::instantiateTemplate(name, parent, nullptr, nullptr, nullptr);
}
GameObject* Resources::instantiate(std::string_view name, const Vec3& position, const Quat& rotation, Transform* parent) {
  return detail::instantiateTemplate(name, parent, nullptr, &position, &rotation);
}
GameObject* Resources::instantiate(std::string_view name, const Vec3& position, const Quat& rotation, Transform* parent,
                                   const nlohmann::json& overrides) {
  return detail::instantiateTemplate(name, parent, &overrides, &position, &rotation);
}

GameObject* Resources::clone(const GameObject& original, Transform* parent) { return detail::cloneObject(original, parent); }

void Resources::registerAssetRaw(std::string name, std::type_index type, std::shared_ptr<void> asset) {
  tables().assets[std::move(name)] = AssetEntry{type, std::move(asset)};
}
std::shared_ptr<void> Resources::loadRaw(std::string_view name, std::type_index type) {
  // A wrong type is treated like an unknown name. The check must be exact because load() casts the
  // void pointer straight back to the requested type.
  auto it = tables().assets.find(name);
  if (it == tables().assets.end() || it->second.type != type) return nullptr;
  return it->second.asset;
}
void Resources::clear() {
  tables().templates.clear();
  tables().assets.clear();
}


}  // namespace engine
