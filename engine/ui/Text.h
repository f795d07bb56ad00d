#pragma once
// A label drawn from the font's signed-distance atlas: crisp at any scale, with an optional outline.
#include <memory>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Graphic, public ILayoutElement {
  ENGINE_COMPONENT(Text)
 public:
  Text();

  std::string text;
  std::shared_ptr<Font> font;      // default: Font::defaultFont()
  float fontSize = 40.f;           // canvas units per em
  float lineSpacing = 1.f;         // multiple of the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool resizeTextForBestFit = false;  // shrink (or grow) to the largest size that fits the rect
  float resizeTextMinSize = 10.f;     // canvas units
  float resizeTextMaxSize = 40.f;     // canvas units
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.f;        // canvas units around the glyphs; 0: none

  void setText(std::string value) { text = std::move(value); }

  // Unwrapped width of the text, and its height wrapped at the current rect width (canvas units).
  float preferredWidth();
  float preferredHeight();
  // The size used for drawing (differs from fontSize with best fit).
  float resolvedFontSize();
  // The current layout (glyph pens, lines) in local rect space.
  const TextLayoutResult& layout();

  void populate(UiMesh& mesh) override;
  UiDrawState drawState() override;

  float layoutPreferredWidth() override { return preferredWidth(); }
  float layoutPreferredHeight() override { return preferredHeight(); }

  static void describe(Fields& f);

 private:
  struct Key {
    std::string text;
    TextSettings settings;
    Rect rect;
    bool bestFit = false;
    float minSize = 0, maxSize = 0;
    const Font* font = nullptr;
  };
  Font& fontRef();
  TextSettings settings(float size) const;
  Key key_;
  bool hasLayout_ = false;
  TextLayoutResult layout_;
  float resolvedSize_ = 0.f;
};

}  // namespace engine
