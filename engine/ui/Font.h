#pragma once
// A TrueType font (stb_truetype) with a single-channel signed-distance atlas built lazily, one glyph
// at a time, so text stays crisp at any size. Metrics are per unit of font size (the em), so
// measuring never needs the atlas (or a renderer).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/UiTexture.h"

namespace engine {

class Font {
 public:
  // Glyph atlas pixels per em, and the distance (atlas pixels) the SDF spans on each side of the edge.
  static constexpr float kAtlasEm = 48.f;
  static constexpr int kSdfPadding = 8;
  static constexpr int kAtlasSize = 1024;

  // The default font (the file ENGINE_UI_FONT_PATH, which the build sets), loaded once. Never null:
  // a missing file logs an error and gives a font that measures with fallback metrics and draws
  // nothing.
  static std::shared_ptr<Font> defaultFont();
  // nullptr (with a logged error) when the file cannot be read or parsed.
  static std::shared_ptr<Font> fromFile(const std::string& path);

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool valid() const { return valid_; }
  // Per em (multiply by the font size). descent is negative.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  float lineGap() const { return lineGap_; }
  float advance(std::uint32_t codepoint);
  float kerning(std::uint32_t left, std::uint32_t right);

  // Where a glyph's SDF quad sits relative to the pen on the baseline (per em, y up), and its atlas
  // region. Generates the glyph on first use; nullptr for blanks and when the atlas is full.
  struct Quad {
    Vec2 min;  // bottom-left, per em
    Vec2 max;  // top-right, per em
    Rect uv;   // atlas coordinates, origin top-left
  };
  const Quad* quad(std::uint32_t codepoint);

  std::shared_ptr<UiTexture> atlas() const { return atlas_; }
  // Draws the printable ASCII glyphs into the atlas ahead of use, as many as fit in `budgetSeconds`
  // of this call; true once all are there. Spread over frames, it keeps a new screen's first frame
  // from drawing all its glyphs at once.
  bool warm(double budgetSeconds);
  // An outline width in font-size units to the atlas' SDF units (0..0.5).
  static float outlineToSdf(float width, float fontSize);

 private:
  struct Glyph {
    int index = 0;
    float advance = 0.f;
    bool generated = false;
    bool visible = false;
    Quad quad{};
  };
  Glyph& glyph(std::uint32_t codepoint);
  bool load(std::vector<unsigned char> data);
  void generate(Glyph& g);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool valid_ = false;
  float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0.f;
  float emScale_ = 1.f;  // font units to em
  std::unordered_map<std::uint32_t, Glyph> glyphs_;
  std::shared_ptr<UiTexture> atlas_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool atlasFullLogged_ = false;
  std::uint32_t warmNext_ = 0x20;  // the next code point warm() looks at
};

}  // namespace engine
