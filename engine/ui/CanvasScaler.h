#pragma once
// Scales a root canvas with the screen: canvas units are the reference resolution's pixels.
#include "engine/core/Behaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(CanvasScaler)
 public:
  UiScaleMode uiScaleMode = UiScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080.f, 1920.f};  // canvas units
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.f;  // 0: follow the width, 1: the height, between: log-blend
  float scaleFactor = 1.f;         // ConstantPixelSize: pixels per canvas unit

  // Pixels per canvas unit for a screen of this size (pixels).
  float computeScaleFactor(Vec2 screen) const;

  static void describe(Fields& f);
};

}  // namespace engine
