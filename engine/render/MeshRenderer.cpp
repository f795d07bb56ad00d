/*
 * Supplies the mesh's box in world space, or a zero-size box at the transform's position when no
 * mesh is set.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"

namespace engine {

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), Vec3(0)};
  return mesh->bounds().transformed(transform().localToWorldMatrix());
}

void MeshRenderer::describe(Fields& f) {
  RendererComponent::describe(f);
  f.field("mesh", &MeshRenderer::mesh);
}

}  // namespace engine
