#pragma once
// Base of every component the renderer draws (meshes, water, particles, trails, lines): material
// slots, a property block, shadow flags and world bounds. Enabled renderers on active objects are
// listed in a registry the renderer walks each frame; the object's layer decides which cameras see it.
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class Engine;

enum class RenderKind { Mesh, Water, Particles, Trail, Line };

class RendererComponent : public Behaviour {
 public:
  ~RendererComponent() override;

  std::vector<std::shared_ptr<Material>> sharedMaterials;  // one per sub-mesh slot
  bool castShadows = true;
  bool receiveShadows = true;
  // Lower draws first: transparent draws by it before their distance, opaque ones too (a large
  // occluder drawn early saves shading what it hides).
  int sortingOrder = 0;

  std::shared_ptr<Material> sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0]; }
  void setSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy of slot 0 (made on first use); edits do not reach other renderers.
  Material* material();

  void setPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
  void getPropertyBlock(MaterialPropertyBlock& out) const { out = propertyBlock_; }
  const MaterialPropertyBlock& propertyBlock() const { return propertyBlock_; }
  bool hasPropertyBlock() const { return !propertyBlock_.isEmpty(); }

  virtual RenderKind kind() const = 0;
  // World-space bounds of what it draws; empty extents when nothing.
  virtual Bounds worldBounds() const = 0;
  // False when there is nothing to draw right now (no mesh, no particles, ...).
  virtual bool hasGeometry() const { return true; }
  int layer() const;

  // Enabled renderers on active objects, in the order they were enabled.
  static const std::vector<RendererComponent*>& active();  // of the current engine
  static const std::vector<RendererComponent*>& active(Engine& engine);

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  // What effects (lines, trails, particles) start with: this material and no shadows.
  void useEffectDefaults(std::shared_ptr<Material> material);

 private:
  MaterialPropertyBlock propertyBlock_;
  bool ownsMaterial_ = false;
};

}  // namespace engine
