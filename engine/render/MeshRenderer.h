/*
 * Ties a shared mesh to the renderer base class, which holds the material list the constructor
 * fills.
 */
#pragma once
// Draws a mesh with one material per sub-mesh slot.
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"

namespace engine {

class MeshRenderer : public RendererComponent {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat) : mesh(std::move(m)) {
    sharedMaterials.push_back(std::move(mat));
  }

  std::shared_ptr<Mesh> mesh;

  RenderKind kind() const override { return RenderKind::Mesh; }
  Bounds worldBounds() const override;
  // The null test comes first, so a missing mesh counts as empty just like one without indices.
  bool hasGeometry() const override { return mesh && !mesh->indices.empty(); }
  static void describe(Fields& f);
};

}  // namespace engine
