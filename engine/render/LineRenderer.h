#pragma once
// A ribbon through a list of points, facing the camera. The texture (material or property block,
// "_MainTex_ST" offset) can scroll along it, e.g. an aiming arrow.
#include <vector>

#include "engine/core/Enums.h"
#include "engine/render/Gradient.h"
#include "engine/render/RendererComponent.h"

namespace engine {

enum class LineTextureMode {
  Stretch,  // u runs 0..1 over the whole line
  Tile,     // u grows by one per width of length
};

class LineRenderer : public RendererComponent {
  ENGINE_COMPONENT(LineRenderer)
 public:
  LineRenderer();

  bool useWorldSpace = true;  // false: positions are in the object's local space
  bool loop = false;          // joins the last point to the first
  float startWidth = 0.1f;    // m
  float endWidth = 0.1f;      // m
  float widthMultiplier = 1.f;
  Color startColor = Colors::white;
  Color endColor = Colors::white;
  LineTextureMode textureMode = LineTextureMode::Stretch;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void setPositionCount(int n);
  void setPosition(int index, const Vec3& p);  // out of range: logged, ignored
  Vec3 getPosition(int index) const;
  void setPositions(std::vector<Vec3> points) { positions_ = std::move(points); }
  const std::vector<Vec3>& positions() const { return positions_; }
  // The points in world space.
  std::vector<Vec3> worldPositions() const;

  RenderKind kind() const override { return RenderKind::Line; }
  Bounds worldBounds() const override;
  bool hasGeometry() const override { return positions_.size() >= 2; }
  static void describe(Fields& f);

 private:
  std::vector<Vec3> positions_;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::LineTextureMode, {engine::LineTextureMode::Stretch, "Stretch"},
                  {engine::LineTextureMode::Tile, "Tile"})
