#pragma once
// A triangle mesh asset: positions, normals, texture coordinates and vertex colours with 32-bit
// indices. Triangles wind so that cross(b - a, c - a) points out of the front face.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>


#include "engine/core/Math.h"
#include "engine/render/FieldCodecDecl.h"
#include "engine/core/Bounds.h"
#include "engine/render/GpuResource.h"

namespace engine {

// A range of indices drawn with one material slot.
struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

class Mesh {
 public:
  std::string name;
  std::vector<Vec3> positions;  // m, local space
  std::vector<Vec3> normals;    // unit
  std::vector<Vec2> uvs;
  std::vector<Color> colors;    // multiplied with the material colour
  std::vector<std::uint32_t> indices;
  // Index ranges per material slot; empty: the whole mesh is one sub-mesh.
  std::vector<SubMesh> subMeshes;

  std::size_t vertexCount() const { return positions.size(); }
  std::size_t indexCount() const { return indices.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
  std::size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
  SubMesh subMesh(std::size_t i) const;

  // Local bounds as of the last recalculateBounds() (the builders call it).
  const Bounds& bounds() const { return bounds_; }
  void recalculateBounds();
  // Gives every triangle its own three vertices with the face normal (the flat, low-poly look).
  void makeFlatShaded();
  // Fills missing normals, uvs and colours so that every attribute has one entry per vertex.
  void completeAttributes();
  // Appends another mesh transformed by m (normals by its inverse transpose).
  void append(const Mesh& other, const Mat4& m = Mat4(1.f));
  // Appends another mesh as a new sub-mesh (its own material slot); returns the slot index.
  int appendSubMesh(const Mesh& other, const Mat4& m = Mat4(1.f));

  // Marks the data changed so that the renderer uploads it again.
  void markModified() { ++version_; }
  std::uint64_t version() const { return version_; }

  mutable GpuSlot gpu;  // renderer-owned

 private:
  Bounds bounds_;
  std::uint64_t version_ = 1;
};

}  // namespace engine

// A mesh in data: the name of a registered asset, or a procedural definition (see AssetCodecs.cpp) that
// builds one with engine/render/Meshes. Written as the mesh's name, which reads back to the same mesh.
ENGINE_DECLARE_FIELD_CODEC(std::shared_ptr<engine::Mesh>)
