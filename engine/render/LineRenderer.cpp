/*
 * Stores the points of a line and derives world-space positions and bounds from them. The setters
 * and getPosition() work on the points as stored, in the space that useWorldSpace selects.
 * worldPositions() does the conversion, and worldBounds() builds on it.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

LineRenderer::LineRenderer() {
  useEffectDefaults(Material::createEffect("Default-Line"));
}

// A negative count becomes 0. Growing adds points at the origin, shrinking drops them from the
// end, and the remaining points keep their values.
void LineRenderer::setPositionCount(int n) { positions_.resize(static_cast<std::size_t>(std::max(0, n)), Vec3(0)); }

void LineRenderer::setPosition(int index, const Vec3& p) {
  if (index < 0 || index >= positionCount()) {
    log::error("LineRenderer::setPosition: index {} out of range (positionCount {}) on '{}'", index, positionCount(),
               name());
    return;
  }
  positions_[static_cast<std::size_t>(index)] = p;
}

Vec3 LineRenderer::getPosition(int index) const {
  // Unlike setPosition, a bad index is not logged here and reads as the origin.
  if (index < 0 || index >= positionCount()) return Vec3(0);
  return positions_[static_cast<std::size_t>(index)];
}

std::vector<Vec3> LineRenderer::worldPositions() const {
  if (useWorldSpace) return positions_;
  std::vector<Vec3> out;
  out.reserve(positions_.size());
  const Mat4& m = transform().localToWorldMatrix();
  for (const Vec3& p : positions_) out.push_back(Vec3(m * Vec4(p, 1.f)));
  return out;
}

Bounds LineRenderer::worldBounds() const {
  std::vector<Vec3> pts = worldPositions();
  if (pts.empty()) return {transform().position(), Vec3(0)};
  // Starts at the first point so that the world origin is not drawn into the box.
  Bounds b{pts[0], Vec3(0)};
  for (const Vec3& p : pts) b.encapsulate(p);
  // Extents are half sizes, so half the wider end is added on each axis: widths 0.1 and 0.3 with
  // multiplier 2 add 0.3 m.
  b.extents += Vec3(std::max(startWidth, endWidth) * widthMultiplier * 0.5f);
  return b;
}

void LineRenderer::describe(Fields& f) {
  RendererComponent::describe(f);
  f.field("useWorldSpace", &LineRenderer::useWorldSpace);
  f.field("loop", &LineRenderer::loop);
  f.field("startWidth", &LineRenderer::startWidth, "m");
  f.field("endWidth", &LineRenderer::endWidth, "m");
  f.field("widthMultiplier", &LineRenderer::widthMultiplier);
  f.field("startColor", &LineRenderer::startColor);
  f.field("endColor", &LineRenderer::endColor);
  f.field("textureMode", &LineRenderer::textureMode);
  f.field("positions", &LineRenderer::positions_, "m");
  f.observe("positionCount", &LineRenderer::positionCount);
}

}  // namespace engine
