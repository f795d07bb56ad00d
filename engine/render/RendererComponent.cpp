#include "engine/render/RendererComponent.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {
namespace {
std::vector<RendererComponent*>& registry() {
  static std::vector<RendererComponent*> list;
  return list;
}
}  // namespace

RendererComponent::~RendererComponent() { std::erase(registry(), this); }

const std::vector<RendererComponent*>& RendererComponent::active() { return registry(); }

void RendererComponent::onEnable() {
  auto& r = registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void RendererComponent::onDisable() { std::erase(registry(), this); }

void RendererComponent::setSharedMaterial(std::shared_ptr<Material> m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(m));
  else
    sharedMaterials[0] = std::move(m);
  ownsMaterial_ = false;
}

Material* RendererComponent::material() {
  if (sharedMaterials.empty()) sharedMaterials.push_back(Material::create("Default"));
  if (!ownsMaterial_ && sharedMaterials[0]) {
    sharedMaterials[0] = sharedMaterials[0]->clone();
    ownsMaterial_ = true;
  }
  return sharedMaterials[0].get();
}

int RendererComponent::layer() const { return gameObject().layer(); }

void RendererComponent::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("materials", &RendererComponent::sharedMaterials);
  f.field("castShadows", &RendererComponent::castShadows);
  f.field("receiveShadows", &RendererComponent::receiveShadows);
}

}  // namespace engine
