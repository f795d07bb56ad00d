/*
 * Turns a label's string, font and rect into a cached glyph layout, then into textured quads and a
 * draw state. Drawing, the resolved size and the outline go through layout(), which lays the text
 * out again when one of its inputs has changed and otherwise returns the stored result. The
 * preferred sizes bypass that cache and measure at fontSize, so best fit does not affect them. The
 * public fields can be written directly, with no call to mark the layout stale.
 */
#include "engine/ui/Text.h"

#include "engine/ui/UiFields.h"

#include <cmath>

namespace engine {

Text::Text() : font(Font::defaultFont()) { raycastTarget = false; }

// Fills in the default font whenever the field is null, so clearing font is a valid way back to
// the default.
Font& Text::fontRef() {
  if (!font) font = Font::defaultFont();
  return *font;
}

TextSettings Text::settings(float size) const {
  TextSettings s;
  s.fontSize = size;
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  return s;
}

// The reference points at the cached result, which a later call may overwrite. resolvedSize_ is
// set here too, so it must be read after this call.
const TextLayoutResult& Text::layout() {
  RectTransform* rt = rectTransform();
  Rect r = rt ? rt->cachedRect() : Rect{};
  TextSettings st = settings(fontSize);
  const Font* f = &fontRef();
  // Compare in place: building a key would copy the string every frame.
  if (hasLayout_ && key_.text == text && key_.settings == st && key_.rect.x == r.x && key_.rect.y == r.y &&
      key_.rect.width == r.width && key_.rect.height == r.height && key_.bestFit == resizeTextForBestFit &&
      key_.minSize == resizeTextMinSize && key_.maxSize == resizeTextMaxSize && key_.font == f)
    return layout_;
  key_ = Key{text, st, r, resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, f};
  hasLayout_ = true;
  float size = fontSize;
  if (resizeTextForBestFit) {
    // Largest whole size in [min, max] whose layout fits the rect.
    int lo = static_cast<int>(std::ceil(resizeTextMinSize)), hi = static_cast<int>(std::floor(resizeTextMaxSize));
    // Stays at the minimum when no size fits. If sizes up to 28 fit in 10..40, the probes are 25,
    // 33, 29, 27 and 28, ending with 28.
    int best = lo;
    TextSettings probe = settings(0.f);
    // Lets t.width cover all lines; under truncation it would leave out the lines cut off.
    probe.verticalOverflow = VerticalWrapMode::Overflow;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      probe.fontSize = static_cast<float>(mid);
      TextLayoutResult t = layoutText(fontRef(), text, probe, r);
      bool fits = t.height <= r.height + 1e-3f &&
                  (horizontalOverflow == HorizontalWrapMode::Wrap ? true : t.width <= r.width + 1e-3f);
      // Wrapping a word between characters does not count as fitting.
      if (fits && horizontalOverflow == HorizontalWrapMode::Wrap)
        fits = measureLongestWord(fontRef(), text, probe.fontSize) <= r.width + 1e-3f;
      if (fits) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    size = static_cast<float>(best);
  }
  resolvedSize_ = size;
  layout_ = layoutText(fontRef(), text, settings(size), r);
  return layout_;
}

float Text::resolvedFontSize() {
  layout();
  return resolvedSize_;
}

float Text::preferredWidth() { return measureTextWidth(fontRef(), text, fontSize); }

float Text::preferredHeight() {
  RectTransform* rt = rectTransform();
  float width = 0.f;
  // The floor matters: the measuring code takes a wrap width of 0 as no wrapping, so a collapsed
  // rect would report the height of unwrapped text.
  if (horizontalOverflow == HorizontalWrapMode::Wrap && rt) width = std::max(rt->rectInParent().width, 1e-3f);
  return measureTextHeight(fontRef(), text, fontSize, lineSpacing, width);
}

void Text::populate(UiMesh& mesh) {
  const TextLayoutResult& l = layout();
  Font& f = fontRef();
  float size = resolvedSize_;
  for (const PlacedGlyph& g : l.glyphs) {
    const Font::Quad* q = f.quad(g.codepoint);
    // A glyph without a quad draws nothing, but the pens after it already include its advance.
    if (!q) continue;
    Vec2 p0 = g.pen + q->min * size, p1 = g.pen + q->max * size;
    // The v coordinates are swapped because local y points up: the lower corner p0 takes the
    // larger v.
    mesh.rect(p0, p1, {q->uv.x, q->uv.y + q->uv.height}, {q->uv.x + q->uv.width, q->uv.y}, color);
  }
}

UiDrawState Text::drawState() {
  UiDrawState s;
  s.texture = fontRef().atlas().get();
  s.shading = UiShading::SdfText;
  if (outlineWidth > 0.f) {
    s.outlineColor = outlineColor;
    // The outline is given in canvas units, so converting it needs the size actually drawn, not
    // fontSize.
    s.outlineWidth = Font::outlineToSdf(outlineWidth, resolvedFontSize());
  }
  return s;
}

void Text::describe(Fields& f) {
  Graphic::describe(f);
  f.field("text", &Text::text);
  // null: the default font; otherwise a Font registered in Resources.
  f.computed<Text>(
      "font", [](const Text& t) { return t.font && t.font != Font::defaultFont() ? nlohmann::json("custom") : nlohmann::json(); },
      [](Text& t, const nlohmann::json& v, FieldReadContext& ctx) {
        if (v.is_null()) {
          t.font = nullptr;
          return true;
        }
        if (!v.is_string()) return ctx.fail("expected a font name or null, got " + detail::jsonKind(v));
        auto font = Resources::load<Font>(v.get_ref<const std::string&>());
        if (!font) return ctx.fail("no font named '" + v.get<std::string>() + "'");
        t.font = std::move(font);
        return true;
      });
  f.field("fontSize", &Text::fontSize, "px");
  f.field("lineSpacing", &Text::lineSpacing);
  f.field("alignment", &Text::alignment);
  f.field("horizontalOverflow", &Text::horizontalOverflow);
  f.field("verticalOverflow", &Text::verticalOverflow);
  f.field("resizeTextForBestFit", &Text::resizeTextForBestFit);
  f.field("resizeTextMinSize", &Text::resizeTextMinSize, "px");
  f.field("resizeTextMaxSize", &Text::resizeTextMaxSize, "px");
  f.field("outlineColor", &Text::outlineColor);
  f.field("outlineWidth", &Text::outlineWidth, "px");
}

}  // namespace engine
