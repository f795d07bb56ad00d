#include "engine/render/MeshRenderer.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"

namespace engine {

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return {transform().position(), Vec3(0)};
  return mesh->bounds().transformed(transform().localToWorldMatrix());
}

void MeshRenderer::inspect(nlohmann::json& out) const {
  RendererComponent::inspect(out);
  out["mesh"] = mesh ? mesh->name : "";
}

}  // namespace engine
