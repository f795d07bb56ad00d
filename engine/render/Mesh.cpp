/*
 * Edits mesh data on the CPU: bounds, sub-mesh ranges, missing attributes, flat shading and
 * merging. The vertex arrays run in parallel, so append() and makeFlatShaded() call
 * completeAttributes() before they work on them, and both end with markModified() to have the mesh
 * uploaded again. Code that writes the arrays directly must call that itself.
 */
#include "engine/render/Mesh.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>

namespace engine {

void Mesh::recalculateBounds() {
  if (positions.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 mn = positions[0], mx = positions[0];
  for (const Vec3& p : positions) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  bounds_ = Bounds::fromMinMax(mn, mx);
}

SubMesh Mesh::subMesh(std::size_t i) const {
  if (subMeshes.empty()) return {0, static_cast<std::uint32_t>(indices.size())};
  // An index past the end gives the last range.
  return subMeshes[std::min(i, subMeshes.size() - 1)];
}

int Mesh::appendSubMesh(const Mesh& other, const Mat4& m) {
  // Existing indices first become slot 0, as they lose the implicit whole-mesh range once the list
  // is filled: 36 indices plus 6 new ones give {0, 36} and {36, 6}, and the call returns 1.
  if (subMeshes.empty() && !indices.empty()) subMeshes.push_back({0, static_cast<std::uint32_t>(indices.size())});
  const auto first = static_cast<std::uint32_t>(indices.size());
  append(other, m);
  subMeshes.push_back({first, static_cast<std::uint32_t>(indices.size()) - first});
  return static_cast<int>(subMeshes.size()) - 1;
}

void Mesh::completeAttributes() {
  const std::size_t n = positions.size();
  if (normals.size() != n) normals.resize(n, Vec3(0, 1, 0));
  if (uvs.size() != n) uvs.resize(n, Vec2(0, 0));
  if (colors.size() != n) colors.resize(n, Colors::white);
}

void Mesh::makeFlatShaded() {
  completeAttributes();
  std::vector<Vec3> p, nrm;
  std::vector<Vec2> uv;
  std::vector<Color> col;
  p.reserve(indices.size());
  nrm.reserve(indices.size());
  uv.reserve(indices.size());
  col.reserve(indices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    float len = glm::length(n);
    // A triangle with almost no area has no usable face normal, so its first corner's normal is
    // kept instead of dividing by nearly zero.
    n = len > 1e-12f ? n / len : normals[a];
    for (std::uint32_t v : {a, b, c}) {
      p.push_back(positions[v]);
      nrm.push_back(n);
      uv.push_back(uvs[v]);
      col.push_back(colors[v]);
    }
  }
  positions = std::move(p);
  normals = std::move(nrm);
  uvs = std::move(uv);
  colors = std::move(col);
  // Sub-mesh ranges stay valid: the new index i is the old index position i.
  indices.resize(positions.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>(i);
  markModified();
}

void Mesh::append(const Mesh& other, const Mat4& m) {
  const auto base = static_cast<std::uint32_t>(positions.size());
  // Must run before the loop: if normals were missing, the appended ones would otherwise line up
  // with the old vertices.
  completeAttributes();
  Mat3 nm = glm::inverseTranspose(Mat3(m));
  // A mirroring transform such as scale (-1, 1, 1) reverses the winding; swapping the last two
  // indices of each triangle keeps front faces outward.
  const bool flip = glm::determinant(Mat3(m)) < 0.f;
  for (std::size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(Vec3(m * Vec4(other.positions[i], 1.f)));
    Vec3 n = i < other.normals.size() ? other.normals[i] : Vec3(0, 1, 0);
    normals.push_back(glm::normalize(nm * n));
    uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2(0));
    colors.push_back(i < other.colors.size() ? other.colors[i] : Colors::white);
  }
  for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[i + (flip ? 2 : 1)]);
    indices.push_back(base + other.indices[i + (flip ? 1 : 2)]);
  }
  recalculateBounds();
  markModified();
}

}  // namespace engine
