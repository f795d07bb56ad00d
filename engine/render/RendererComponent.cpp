/*
 * Keeps each enabled renderer in its engine's RenderWorld list and decides when a material is
 * shared and when it is a private copy. Enabling appends to the list, disabling and destruction
 * remove from it, and active() hands out that same list, so a reference to it changes as
 * components come and go.
 */
#include "engine/render/RendererComponent.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/RenderWorldInternal.h"

namespace engine {
// Erasing an entry that is already gone does nothing, so this may follow onDisable.
RendererComponent::~RendererComponent() { std::erase(RenderWorld::of(engine()).renderers, this); }

const std::vector<RendererComponent*>& RendererComponent::active() { return active(Engine::current()); }
const std::vector<RendererComponent*>& RendererComponent::active(Engine& engine) {
  return RenderWorld::of(engine).renderers;
}

void RendererComponent::onEnable() { addOnce(RenderWorld::of(engine()).renderers, this); }
void RendererComponent::onDisable() { std::erase(RenderWorld::of(engine()).renderers, this); }

void RendererComponent::setSharedMaterial(std::shared_ptr<Material> m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(m));
  else
    sharedMaterials[0] = std::move(m);
  // The new material belongs to whoever passed it, so the next material() call must clone it
  // again.
  ownsMaterial_ = false;
}

Material* RendererComponent::material() {
  if (sharedMaterials.empty()) sharedMaterials.push_back(Material::create("Default"));
  // Clones once: later calls return the same copy until setSharedMaterial clears the flag. A null
  // slot stays null and is returned as such.
  if (!ownsMaterial_ && sharedMaterials[0]) {
    sharedMaterials[0] = sharedMaterials[0]->clone();
    ownsMaterial_ = true;
  }
  return sharedMaterials[0].get();
}

void RendererComponent::useEffectDefaults(std::shared_ptr<Material> m) {
  sharedMaterials.assign(1, std::move(m));
  castShadows = false;
  receiveShadows = false;
}

int RendererComponent::layer() const { return gameObject().layer(); }

void RendererComponent::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("materials", &RendererComponent::sharedMaterials);
  f.field("castShadows", &RendererComponent::castShadows);
  f.field("receiveShadows", &RendererComponent::receiveShadows);
  f.field("sortingOrder", &RendererComponent::sortingOrder);
}

}  // namespace engine
