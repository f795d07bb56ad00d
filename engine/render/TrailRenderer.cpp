/*
 * Records where a moving object has been as a list of timed points, oldest first. Each late update
 * removes expired points, then may add one at the object's position; the bounds are computed from
 * whatever points remain.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/Fields.h"
#include "engine/render/RenderQuality.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

TrailRenderer::TrailRenderer() {
  useEffectDefaults(Material::createEffect("Default-Trail"));
}

void TrailRenderer::onEnable() {
  RendererComponent::onEnable();
  points_.clear();  // a re-enabled trail starts where the object is, not where it was
}

void TrailRenderer::clear() { points_.clear(); }

void TrailRenderer::lateUpdate() { sample(Time::time()); }

void TrailRenderer::sample(double now) {
  // Runs before the emitting test, so a trail that stops emitting still fades away.
  std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
  if (!emitting) return;
  Vec3 head = transform().position();
  // A smaller trail budget drops the points farther apart: the same ribbon with fewer segments.
  const float spacing = minVertexDistance / std::clamp(RenderQuality::active().trailBudget, 0.1f, 1.f);
  // Distance is taken from the last stored point, not the last frame, so slow motion adds up until
  // it earns a point. With 0.1 m and a budget of 0.5 the spacing is 0.2 m.
  if (points_.empty() || glm::length(head - points_.back().position) >= spacing)
    points_.push_back({head, now});
}

Bounds TrailRenderer::worldBounds() const {
  if (points_.empty()) return {transform().position(), Vec3(0)};
  Bounds b{points_[0].position, Vec3(0)};
  for (const Point& p : points_) b.encapsulate(p.position);
  // The points are only the centre line; half the wider end is added on every axis, 0.25 m for a
  // width of 0.5.
  b.extents += Vec3(std::max(startWidth, endWidth) * widthMultiplier * 0.5f);
  return b;
}

void TrailRenderer::describe(Fields& f) {
  RendererComponent::describe(f);
  f.field("emitting", &TrailRenderer::emitting);
  f.field("time", &TrailRenderer::time, "s");
  f.field("startWidth", &TrailRenderer::startWidth, "m");
  f.field("endWidth", &TrailRenderer::endWidth, "m");
  f.field("widthMultiplier", &TrailRenderer::widthMultiplier);
  f.field("colorGradient", &TrailRenderer::colorGradient);
  f.field("minVertexDistance", &TrailRenderer::minVertexDistance, "m");
  f.observe("positionCount", &TrailRenderer::positionCount);
}

}  // namespace engine
