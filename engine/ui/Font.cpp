/*
 * Reads a TrueType file into per-em metrics and draws its glyphs as signed-distance images into
 * one atlas texture. load() has to succeed before stb_truetype can be asked about glyphs, so
 * valid_ guards the paths that reach it. glyph() caches index and advance per code point, which is
 * enough for measuring; quad() has generate() add the image on first request, advancing the shelf
 * cursor and marking the atlas dirty. Without a loaded font, advances are fixed guesses and quad()
 * returns null.
 */
#include "engine/ui/Font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

struct Font::Impl {
  // stb_truetype keeps a pointer into these bytes instead of copying them, so they must stay
  // unchanged for as long as info is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  atlas_ = UiTexture::create(kAtlasSize, kAtlasSize, TextureFormat::R8, std::move(pixels), true);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::fromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::error("Font: cannot open '{}'", path);
    return nullptr;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = std::make_shared<Font>();
  if (!font->load(std::move(data))) {
    log::error("Font: '{}' is not a TrueType font stb_truetype can read", path);
    return nullptr;
  }
  return font;
}

std::shared_ptr<Font> Font::defaultFont() {
  static std::shared_ptr<Font> font = [] {
    auto f = fromFile(ENGINE_UI_FONT_PATH);
    if (!f) {
      log::error("Font: using fallback metrics; text will not be drawn");
      f = std::make_shared<Font>();
    }
    return f;
  }();
  return font;
}

namespace {
std::uint32_t be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// stb_truetype trusts the file's offsets; a cut-short or damaged file must not send it past the
// end. Checks the table directory at `offset` and that every table lies inside the data.
bool tablesInside(const std::vector<unsigned char>& d, std::size_t offset) {
  // The size comparison comes first so that the unsigned subtraction cannot wrap.
  if (offset > d.size() || d.size() - offset < 12) return false;
  const std::size_t tables = static_cast<std::size_t>(d[offset + 4]) << 8 | d[offset + 5];
  // Dividing avoids an overflowing product: 1000 bytes at offset 0 leave room for (1000 - 12) / 16
  // = 61 records.
  if ((d.size() - offset - 12) / 16 < tables) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const unsigned char* rec = d.data() + offset + 12 + 16 * i;
    // Held in 64 bits because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
    // pass.
    const std::uint64_t at = be32(rec + 8), len = be32(rec + 12);
    if (at + len > d.size()) return false;
  }
  return true;
}
}  // namespace

bool Font::load(std::vector<unsigned char> data) {
  impl_->data = std::move(data);
  const unsigned char* bytes = impl_->data.data();
  if (impl_->data.size() < 16) return false;  // the collection header reads 16 bytes
  int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || !tablesInside(impl_->data, static_cast<std::size_t>(offset)) ||
      !stbtt_InitFont(&impl_->info, bytes, offset))
    return false;
  // One over the units per em: at 2048 units, an advance of 1024 becomes 0.5.
  emScale_ = stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.f);
  int a, d, g;
  stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
  ascent_ = a * emScale_;
  descent_ = d * emScale_;
  lineGap_ = g * emScale_;
  valid_ = true;
  return true;
}

// References into an unordered_map survive later insertions, so pointers returned by quad() stay
// good as the cache grows. A code point the font lacks gets index 0, its missing-glyph shape.
Font::Glyph& Font::glyph(std::uint32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  if (valid_) {
    g.index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&impl_->info, g.index, &adv, &lsb);
    g.advance = adv * emScale_;
  } else {
    g.advance = cp == ' ' ? 0.3f : 0.6f;
  }
  return glyphs_.emplace(cp, g).first->second;
}

float Font::advance(std::uint32_t cp) { return glyph(cp).advance; }

float Font::kerning(std::uint32_t left, std::uint32_t right) {
  if (!valid_) return 0.f;
  return stbtt_GetGlyphKernAdvance(&impl_->info, glyph(left).index, glyph(right).index) * emScale_;
}

void Font::generate(Glyph& g) {
  // Set before the early returns, so a blank or unplaced glyph is not tried again on each quad()
  // call.
  g.generated = true;
  if (!valid_ || stbtt_IsGlyphEmpty(&impl_->info, g.index)) return;
  float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, kAtlasEm);
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The edge is stored as 128 and changes by 128 / 8 = 16 per pixel, reaching 0 at 8 pixels
  // outside.
  unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, scale, g.index, kSdfPadding, 128,
                                         128.f / kSdfPadding, &w, &h, &xoff, &yoff);
  if (!sdf) return;
  // Shelf packing with a one-pixel gap.
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > kAtlasSize) {
    if (!atlasFullLogged_) log::warn("Font: glyph atlas full; further glyphs are not drawn");
    atlasFullLogged_ = true;
    stbtt_FreeSDF(sdf, nullptr);
    return;
  }
  auto& px = atlas_->pixels();
  for (int y = 0; y < h; ++y)
    std::copy_n(sdf + y * w, w, px.begin() + (shelfY_ + y) * kAtlasSize + shelfX_);
  stbtt_FreeSDF(sdf, nullptr);
  atlas_->markDirty();

  float inv = 1.f / kAtlasEm;
  // stb_truetype's offsets run downwards from the baseline, hence the sign flip: yoff -40 and h 50
  // give a top of 40/48 and a bottom of -10/48.
  g.quad.min = {xoff * inv, -(yoff + h) * inv};
  g.quad.max = {(xoff + w) * inv, -yoff * inv};
  g.quad.uv = {static_cast<float>(shelfX_) / kAtlasSize, static_cast<float>(shelfY_) / kAtlasSize,
               static_cast<float>(w) / kAtlasSize, static_cast<float>(h) / kAtlasSize};
  g.visible = true;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
}

const Font::Quad* Font::quad(std::uint32_t cp) {
  Glyph& g = glyph(cp);
  if (!g.generated) generate(g);
  return g.visible ? &g.quad : nullptr;
}

bool Font::warm(double budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(budgetSeconds);
  for (; warmNext_ <= 0x7e; ++warmNext_) {
    // Checked before each glyph, so a call can overrun by one glyph; warmNext_ keeps the place for
    // the next call.
    if (Clock::now() >= deadline) return false;
    quad(warmNext_);
  }
  return true;
}

float Font::outlineToSdf(float width, float fontSize) {
  if (width <= 0.f || fontSize <= 0.f) return 0.f;
  // Width 2 at font size 32 is 3 atlas pixels, giving 3 * 0.5 / 8 = 0.1875.
  float atlasPixels = width * kAtlasEm / fontSize;
  return std::clamp(atlasPixels * 0.5f / kSdfPadding, 0.f, 0.5f);
}

}  // namespace engine
