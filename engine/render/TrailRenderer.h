#pragma once
// A ribbon left behind a moving object: points are dropped every minVertexDistance while emitting and
// fade out after `time` seconds; width and colour run from the head (start) to the tail (end).
#include <vector>

#include "engine/render/Gradient.h"
#include "engine/render/RendererComponent.h"

namespace engine {

class TrailRenderer : public RendererComponent {
  ENGINE_COMPONENT(TrailRenderer)
 public:
  TrailRenderer();

  float time = 1.f;               // s a point lives
  float startWidth = 0.5f;        // m at the head
  float endWidth = 0.f;           // m at the tail
  float widthMultiplier = 1.f;
  Gradient colorGradient{{0.f, Colors::white}, {1.f, Color(1, 1, 1, 0)}};  // head → tail
  float minVertexDistance = 0.1f; // m
  bool emitting = true;

  struct Point {
    Vec3 position;  // world, m
    double born;    // scaled time, s
  };
  void clear();
  int positionCount() const { return static_cast<int>(points_.size()); }
  const std::vector<Point>& points() const { return points_; }
  // Drops expired points and, while emitting, adds the current position; lateUpdate calls it.
  void sample(double now);

  RenderKind kind() const override { return RenderKind::Trail; }
  Bounds worldBounds() const override;
  bool hasGeometry() const override { return points_.size() >= 2; }
  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void lateUpdate() override;

 private:
  std::vector<Point> points_;
};

}  // namespace engine
