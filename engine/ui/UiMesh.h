#pragma once
// Geometry a graphic emits in its local rect space (canvas units, y up); the batcher maps it to the
// screen, tints it and merges it into draw commands.
#include <cstdint>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct UiMesh {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;

  void clear() {
    vertices.clear();
    indices.clear();
  }
  std::uint32_t vertex(Vec2 position, Vec2 uv, const Color& color) {
    vertices.push_back(UiVertex{position, uv, color});
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  // Corners in order bottom-left, top-left, top-right, bottom-right.
  void quad(std::uint32_t bl, std::uint32_t tl, std::uint32_t tr, std::uint32_t br) {
    indices.insert(indices.end(), {bl, tl, tr, bl, tr, br});
  }
  // An axis-aligned quad: positions p0 (min) .. p1 (max), uv0 at p0's top-left convention handled by caller.
  void rect(Vec2 p0, Vec2 p1, Vec2 uvBottomLeft, Vec2 uvTopRight, const Color& c) {
    std::uint32_t a = vertex({p0.x, p0.y}, uvBottomLeft, c);
    std::uint32_t b = vertex({p0.x, p1.y}, {uvBottomLeft.x, uvTopRight.y}, c);
    std::uint32_t d = vertex({p1.x, p1.y}, uvTopRight, c);
    std::uint32_t e = vertex({p1.x, p0.y}, {uvTopRight.x, uvBottomLeft.y}, c);
    quad(a, b, d, e);
  }
  // Area covered by the triangles (for tests and culling decisions).
  float area() const;
};

inline float UiMesh::area() const {
  float sum = 0.f;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vec2 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position, c = vertices[indices[i + 2]].position;
    sum += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  return sum;
}

}  // namespace engine
