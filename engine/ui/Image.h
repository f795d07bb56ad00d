#pragma once
// A coloured, optionally textured rectangle: simple, nine-sliced, or filled (horizontal, vertical
// or radial bars and timers).
#include "engine/core/Enums.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// fillOrigin values per method.
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };
enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image : public Graphic, public ILayoutElement {
  ENGINE_COMPONENT(Image)
 public:
  Sprite sprite;                  // empty: plain colour
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;             // see the Origin* enums
  bool fillClockwise = true;      // radial fills
  float fillAmount = 1.f;         // 0..1
  bool fillCenter = true;         // sliced: draw the middle
  bool preserveAspect = false;    // simple and filled: fit the sprite's aspect inside the rect
  float pixelsPerUnitMultiplier = 1.f;  // sliced: scales the borders

  // Sizes the rect to the sprite's pixels (anchors collapse to anchorMin).
  void setNativeSize();

  void populate(UiMesh& mesh) override;
  UiDrawState drawState() override;

  float layoutPreferredWidth() override;
  float layoutPreferredHeight() override;

  static void describe(Fields& f);

  // Geometry for a rect without a component (tests, custom graphics).
  static void populateSimple(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c);
  static void populateSliced(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c, float borderScale,
                             bool fillCenter);
  static void populateFilled(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c, FillMethod method,
                             int origin, bool clockwise, float amount);
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ImageType, {engine::ImageType::Simple, "Simple"}, {engine::ImageType::Sliced, "Sliced"},
                  {engine::ImageType::Filled, "Filled"})

ENGINE_ENUM_NAMES(engine::FillMethod, {engine::FillMethod::Horizontal, "Horizontal"},
                  {engine::FillMethod::Vertical, "Vertical"}, {engine::FillMethod::Radial360, "Radial360"})
ENGINE_ENUM_NAMES(engine::OriginHorizontal, {engine::OriginHorizontal::Left, "Left"},
                  {engine::OriginHorizontal::Right, "Right"})
ENGINE_ENUM_NAMES(engine::OriginVertical, {engine::OriginVertical::Bottom, "Bottom"},
                  {engine::OriginVertical::Top, "Top"})
ENGINE_ENUM_NAMES(engine::Origin360, {engine::Origin360::Bottom, "Bottom"}, {engine::Origin360::Right, "Right"},
                  {engine::Origin360::Top, "Top"}, {engine::Origin360::Left, "Left"})
