#pragma once
// Camera-facing geometry built on the CPU each frame: particle quads and the ribbons of trails and
// lines. World space, ready for one dynamic vertex buffer.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class ParticleSystem;
class TrailRenderer;
class LineRenderer;

struct BillboardVertex {
  Vec3 position;  // world, m
  Vec2 uv;
  Color color;
};

struct BillboardBatch {
  std::vector<BillboardVertex> vertices;
  std::vector<std::uint32_t> indices;
  void clear() {
    vertices.clear();
    indices.clear();
  }
};

// A strip through `points` (world) whose width (m) and colour run from the first point (t = 0) to the
// last (t = 1). u is t, or the length in widths when tileU; v spans the width.
void appendRibbon(BillboardBatch& out, const std::vector<Vec3>& points, const Vec3& viewPosition, float startWidth,
                  float endWidth, const Color& startColor, const Color& endColor, bool tileU);

void appendParticles(BillboardBatch& out, const ParticleSystem& ps, const Vec3& cameraRight, const Vec3& cameraUp);
void appendTrail(BillboardBatch& out, const TrailRenderer& trail, const Vec3& viewPosition);
void appendLine(BillboardBatch& out, const LineRenderer& line, const Vec3& viewPosition);

}  // namespace engine
