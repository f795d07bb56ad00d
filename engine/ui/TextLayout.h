#pragma once
// Lays text out in a rect: UTF-8 decoding, word wrapping (long words break between characters),
// explicit newlines, nine alignments, line spacing and vertical truncation. Pure measuring: no
// atlas, no renderer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Enums.h"
#include "engine/core/Math.h"

namespace engine {

class Font;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  float fontSize = 40.f;     // canvas units per em
  float lineSpacing = 1.f;   // multiple of the font's line height
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool operator==(const TextSettings&) const = default;
};

struct PlacedGlyph {
  std::uint32_t codepoint = 0;
  Vec2 pen{0, 0};  // baseline start, local units (y up)
};

struct TextLine {
  std::size_t firstGlyph = 0, glyphCount = 0;
  float width = 0.f;     // canvas units
  float baseline = 0.f;  // y of the baseline, local units
};

struct TextLayoutResult {
  std::vector<PlacedGlyph> glyphs;
  std::vector<TextLine> lines;
  float width = 0.f;   // widest line
  float height = 0.f;  // from the first line's ascent to the last line's descent (all lines, before truncation)
  bool truncated = false;
};

std::vector<std::uint32_t> decodeUtf8(std::string_view text);

// Lays `text` out inside `rect` (local units, y up).
TextLayoutResult layoutText(Font& font, std::string_view text, const TextSettings& settings, const Rect& rect);
// The widest line without wrapping, and the height when wrapped at `wrapWidth` (<= 0: no wrapping).
float measureTextWidth(Font& font, std::string_view text, float fontSize);
// The widest single word (canvas units).
float measureLongestWord(Font& font, std::string_view text, float fontSize);
float measureTextHeight(Font& font, std::string_view text, float fontSize, float lineSpacing, float wrapWidth);

}  // namespace engine

ENGINE_ENUM_NAMES(engine::TextAnchor, {engine::TextAnchor::UpperLeft, "UpperLeft"},
                  {engine::TextAnchor::UpperCenter, "UpperCenter"}, {engine::TextAnchor::UpperRight, "UpperRight"},
                  {engine::TextAnchor::MiddleLeft, "MiddleLeft"},
                  {engine::TextAnchor::MiddleCenter, "MiddleCenter"},
                  {engine::TextAnchor::MiddleRight, "MiddleRight"}, {engine::TextAnchor::LowerLeft, "LowerLeft"},
                  {engine::TextAnchor::LowerCenter, "LowerCenter"}, {engine::TextAnchor::LowerRight, "LowerRight"})
ENGINE_ENUM_NAMES(engine::HorizontalWrapMode, {engine::HorizontalWrapMode::Wrap, "Wrap"},
                  {engine::HorizontalWrapMode::Overflow, "Overflow"})
ENGINE_ENUM_NAMES(engine::VerticalWrapMode, {engine::VerticalWrapMode::Truncate, "Truncate"},
                  {engine::VerticalWrapMode::Overflow, "Overflow"})
