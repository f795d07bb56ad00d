#pragma once
// Scales a root canvas with the screen: canvas units are the reference resolution's pixels.
// The default (Expand) keeps the whole reference resolution on screen at every aspect ratio: a
// portrait layout matches the width on screens taller than the reference and the height on wider
// ones. maxAspect keeps a portrait menu a centred column on landscape screens instead of spreading
// stretched panels over the whole width.
#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(CanvasScaler)
 public:
  UiScaleMode uiScaleMode = UiScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080.f, 1920.f};  // canvas units
  // Expand: the smaller of the width and height ratios (the reference always fits); Shrink: the
  // larger (the reference always covers); MatchWidthOrHeight: a blend by matchWidthOrHeight.
  ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
  float matchWidthOrHeight = 0.f;  // 0: follow the width, 1: the height, between: log-blend
  float scaleFactor = 1.f;         // ConstantPixelSize: pixels per canvas unit
  // Width / height the root canvas keeps at most: a wider screen gets a centred column of that
  // aspect (0: the canvas always covers the whole screen).
  float maxAspect = 0.f;

  // Pixels per canvas unit for a screen of this size (pixels).
  float computeScaleFactor(Vec2 screen) const;
  // The root canvas' size in canvas units for a screen of this size at `scale` pixels per unit.
  Vec2 canvasSize(Vec2 screen, float scale) const;

  static void describe(Fields& f);
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::UiScaleMode, {engine::UiScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                  {engine::UiScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"})
ENGINE_ENUM_NAMES(engine::ScreenMatchMode, {engine::ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
                  {engine::ScreenMatchMode::Expand, "Expand"}, {engine::ScreenMatchMode::Shrink, "Shrink"})
