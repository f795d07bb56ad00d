/*
 * Turns particles, trails and lines into world-space triangles appended to a shared batch. Trails
 * and lines are first reduced to a list of points and pass through appendRibbon, which emits two
 * vertices per point, while a particle becomes a quad of its own. Indices are offset by the
 * vertices already in the batch, so successive calls accumulate.
 */
#include "engine/render/Billboards.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

void appendRibbon(BillboardBatch& out, const std::vector<Vec3>& points, const Vec3& viewPosition, float startWidth,
                  float endWidth, const Color& startColor, const Color& endColor, bool tileU) {
  const std::size_t n = points.size();
  if (n < 2) return;
  std::vector<float> along(n, 0.f);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::length(points[i] - points[i - 1]);
  // When all points coincide the length is 0; dividing by 1 instead leaves t at 0 rather than NaN.
  const float total = along.back() > 0.f ? along.back() : 1.f;
  const auto base = static_cast<std::uint32_t>(out.vertices.size());
  Vec3 lastSide(0, 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Spans both neighbours, so a corner gets an averaged direction; at the ends the index clamps
    // and a single segment is used.
    Vec3 tangent = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
    Vec3 toEye = viewPosition - points[i];
    Vec3 side = glm::cross(tangent, toEye);
    float len = glm::length(side);
    side = len > 1e-6f ? side / len : lastSide;  // keep the previous side where the strip points at the eye
    lastSide = side;
    float t = along[i] / total;
    float width = startWidth + (endWidth - startWidth) * t;
    Color c = Color::lerp(startColor, endColor, t);
    // Tiled, one repeat is as long as the strip is wide: 2 m along at width 0.5 gives u = 4. A
    // width of 0 falls back to startWidth, and the floor prevents division by zero.
    float u = tileU ? along[i] / std::max(1e-4f, width > 0.f ? width : startWidth) : t;
    out.vertices.push_back({points[i] + side * (width * 0.5f), {u, 0.f}, c});
    out.vertices.push_back({points[i] - side * (width * 0.5f), {u, 1.f}, c});
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i) {
    // Point i owns vertices a and a + 1, the next point a + 2 and a + 3.
    std::uint32_t a = base + i * 2;
    out.indices.insert(out.indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
}

void appendParticles(BillboardBatch& out, const ParticleSystem& ps, const Vec3& right, const Vec3& up) {
  const bool local = ps.simulationSpace == SimulationSpace::Local;
  const Mat4& m = ps.transform().localToWorldMatrix();
  for (const Particle& p : ps.particles()) {
    Vec3 c = local ? Vec3(m * Vec4(p.position, 1.f)) : p.position;
    float half = ps.sizeOf(p) * 0.5f;
    if (half <= 0.f) continue;
    float a = p.rotation * Mathf::Deg2Rad;
    // Rotates the camera axes in the view plane: at 90 degrees r lies along up and u along minus
    // right.
    Vec3 r = (right * std::cos(a) + up * std::sin(a)) * half;
    Vec3 u = (up * std::cos(a) - right * std::sin(a)) * half;
    Color col = ps.colorOf(p);
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({c - r - u, {0, 1}, col});
    out.vertices.push_back({c + r - u, {1, 1}, col});
    out.vertices.push_back({c + r + u, {1, 0}, col});
    out.vertices.push_back({c - r + u, {0, 0}, col});
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

void appendTrail(BillboardBatch& out, const TrailRenderer& trail, const Vec3& viewPosition) {
  // Head first: the newest point is the trail's start.
  std::vector<Vec3> pts;
  pts.reserve(trail.points().size() + 1);
  Vec3 head = trail.transform().position();
  // The live position is added only if it is off the last recorded point, which avoids a
  // zero-length first segment.
  if (trail.emitting && (trail.points().empty() || glm::length(trail.points().back().position - head) > 1e-4f))
    pts.push_back(head);
  for (auto it = trail.points().rbegin(); it != trail.points().rend(); ++it) pts.push_back(it->position);
  if (pts.size() < 2) return;
  const auto firstVertex = out.vertices.size();
  float w = trail.widthMultiplier;
  appendRibbon(out, pts, viewPosition, trail.startWidth * w, trail.endWidth * w, Colors::white, Colors::white, false);
  // The gradient needs uv.x to be t, hence tileU false above; starting at firstVertex leaves
  // earlier geometry in the batch alone.
  for (std::size_t i = firstVertex; i < out.vertices.size(); ++i) out.vertices[i].color = trail.colorGradient.evaluate(out.vertices[i].uv.x);
}

void appendLine(BillboardBatch& out, const LineRenderer& line, const Vec3& viewPosition) {
  std::vector<Vec3> pts = line.worldPositions();
  // Repeating the first point closes the loop: 4 points become 5, giving 4 segments.
  if (line.loop && pts.size() > 2) pts.push_back(pts.front());
  float w = line.widthMultiplier;
  appendRibbon(out, pts, viewPosition, line.startWidth * w, line.endWidth * w, line.startColor, line.endColor,
               line.textureMode == LineTextureMode::Tile);
}

}  // namespace engine
