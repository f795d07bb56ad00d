// Text measuring, wrapping, alignment, truncation and best fit with the game's font.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Fields.h"
#include "ui_fixture.h"

using namespace engine;

namespace {

// Checks text at two levels: free functions that measure and lay out strings in a given rect, and
// the Text component drawn through a canvas. Expected positions are derived from the font's own
// metrics rather than fixed pixel numbers, so they hold for whichever valid font is loaded. The
// font file tests load their own Font instead of the default one, because they compare the atlas
// before and after glyphs are drawn.
struct TextLayoutTest : ::testing::Test {
  Font& font = *Font::defaultFont();
  TextSettings settings(float size = 40.f, TextAnchor a = TextAnchor::UpperLeft) {
    TextSettings s;
    s.fontSize = size;
    s.alignment = a;
    return s;
  }
  // Lines hold no text of their own, just a range into the shared glyph array. Narrowing each
  // codepoint to char suits ASCII samples, and the index must be below the line count, which
  // callers assert first.
  std::string lineText(const TextLayoutResult& r, std::size_t i) {
    std::string out;
    for (std::size_t k = 0; k < r.lines[i].glyphCount; ++k)
      out += static_cast<char>(r.glyphs[r.lines[i].firstGlyph + k].codepoint);
    return out;
  }
};

}  // namespace

TEST_F(TextLayoutTest, TheFontLoadsAndMeasuresLinearly) {
  ASSERT_TRUE(font.valid());
  float w40 = measureTextWidth(font, "Hello", 40), w80 = measureTextWidth(font, "Hello", 80);
  EXPECT_GT(w40, 60.f);
  EXPECT_NEAR(w80, 2 * w40, 1e-3);
  // The width of multi-line text is that of its widest line, not the sum.
  EXPECT_NEAR(measureTextWidth(font, "ab\nabcd", 40), measureTextWidth(font, "abcd", 40), 1e-4);
  EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE2\x82\xAC"), (std::vector<std::uint32_t>{'a', 0xE9, 0x20AC}));
  // A lead byte without its continuation yields one replacement character instead of being
  // dropped.
  EXPECT_EQ(decodeUtf8("\xC3"), (std::vector<std::uint32_t>{0xFFFD}));  // cut short
}

TEST(FontFile, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
  std::ifstream in(ENGINE_UI_FONT_PATH, std::ios::binary);
  std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure the prefixes cut below, up to 300 bytes, really are truncated files.
  ASSERT_GT(real.size(), 4096u);
  // The explicit length of 4 is needed because the string starts with a zero byte, where a plain C
  // string would end.
  const std::string cases[] = {"", std::string("\0\1\0\0", 4), "ttcf\0\1\0\0", real.substr(0, 12), real.substr(0, 300),
                               real.substr(0, real.size() / 2)};
  const auto path = std::filesystem::temp_directory_path() / "sling_font_damaged.ttf";
  for (const std::string& bytes : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the font loader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Font::fromFile(path.string()), nullptr) << bytes.size() << " bytes";
  }
  std::filesystem::remove(path);
}

TEST(FontFile, WarmingDrawsThePrintableGlyphsAheadWithinItsBudget) {
  auto font = Font::fromFile(ENGINE_UI_FONT_PATH);
  ASSERT_NE(font, nullptr);
  // A copy, not a reference, since the atlas pixels change later.
  const std::vector<std::uint8_t> blank = font->atlas()->pixels();
  EXPECT_FALSE(font->warm(0.0));  // no time: nothing drawn
  EXPECT_EQ(font->atlas()->pixels(), blank);
  // Warming resumes where the last call stopped, and true means finished. Each call gets a budget
  // of 0.001, so the loop ends once the printable range is done.
  while (!font->warm(0.001)) {
  }
  EXPECT_NE(font->atlas()->pixels(), blank);
  const std::vector<std::uint8_t> warmed = font->atlas()->pixels();
  for (std::uint32_t cp = 0x21; cp <= 0x7e; ++cp) EXPECT_NE(font->quad(cp), nullptr) << cp;
  // The quad lookups above would have drawn missing glyphs into the atlas; unchanged pixels show
  // that warming had covered them.
  EXPECT_EQ(font->atlas()->pixels(), warmed);  // every one was there already
  // With no work left even a zero budget reports completion, unlike the first call.
  EXPECT_TRUE(font->warm(0.0));
}

TEST_F(TextLayoutTest, WrapsAtWordsAndBreaksLongWords) {
  // One pixel short of three words, so "three" has to move to the next line.
  float width = measureTextWidth(font, "one two three", 40) - 1.f;
  Rect r{0, 0, width, 1000};
  TextLayoutResult res = layoutText(font, "one two three four", settings(), r);
  ASSERT_EQ(res.lines.size(), 2u);
  // The space at the break belongs to neither line.
  EXPECT_EQ(lineText(res, 0), "one two");
  EXPECT_EQ(lineText(res, 1), "three four");
  for (const TextLine& l : res.lines) EXPECT_LE(l.width, width);

  // Explicit newlines, and an empty line between.
  res = layoutText(font, "a\n\nb", settings(), {0, 0, 1000, 1000});
  ASSERT_EQ(res.lines.size(), 3u);
  EXPECT_EQ(res.lines[1].glyphCount, 0u);

  // A word wider than the rect breaks between characters; nothing is lost.
  float three = measureTextWidth(font, "abc", 40) + 0.5f;
  // Room for three characters plus half a pixel of slack against rounding. Ten glyphs in the
  // result show that breaking inside a word drops none.
  res = layoutText(font, "abcdefghij", settings(), {0, 0, three, 1000});
  EXPECT_GE(res.lines.size(), 3u);
  EXPECT_EQ(res.glyphs.size(), 10u);
  for (const TextLine& l : res.lines) EXPECT_LE(l.width, three);

  // Overflow never wraps.
  TextSettings s = settings();
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(layoutText(font, "one two three four", s, r).lines.size(), 1u);
}

TEST_F(TextLayoutTest, AlignsLinesInTheRect) {
  // The rect is pivot-relative with y up, so its top edge is at 50 and its right edge at 100.
  Rect r{-100, -50, 200, 100};
  float w = measureTextWidth(font, "Hi", 40);
  auto firstPen = [&](TextAnchor a) { return layoutText(font, "Hi", settings(40, a), r).glyphs.front().pen; };
  EXPECT_NEAR(firstPen(TextAnchor::UpperLeft).x, -100, 1e-4);
  EXPECT_NEAR(firstPen(TextAnchor::UpperRight).x, 100 - w, 1e-4);
  EXPECT_NEAR(firstPen(TextAnchor::MiddleCenter).x, -w / 2, 1e-4);
  // Baselines: the line's ascent touches the top, its descent the bottom, or centred.
  EXPECT_NEAR(firstPen(TextAnchor::UpperLeft).y, 50 - font.ascent() * 40, 1e-4);
  // The descent is negative, so subtracting it lifts the baseline above the bottom edge.
  EXPECT_NEAR(firstPen(TextAnchor::LowerLeft).y, -50 - font.descent() * 40, 1e-4);
  float h = (font.ascent() - font.descent()) * 40;
  EXPECT_NEAR(firstPen(TextAnchor::MiddleLeft).y, h / 2 - font.ascent() * 40, 1e-4);
}

TEST_F(TextLayoutTest, TruncatesLinesThatDoNotFit) {
  float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * 40;
  // The room is 2.2 line advances: two lines fit and a third does not.
  Rect r{0, 0, 1000, lineHeight * 2.2f};
  TextLayoutResult res = layoutText(font, "1\n2\n3\n4", settings(), r);
  EXPECT_EQ(res.lines.size(), 2u);
  EXPECT_TRUE(res.truncated);
  TextSettings s = settings();
  s.verticalOverflow = VerticalWrapMode::Overflow;
  res = layoutText(font, "1\n2\n3\n4", s, r);
  EXPECT_EQ(res.lines.size(), 4u);
  // The gap counts between lines but not after the last: one glyph height plus three advances.
  EXPECT_NEAR(res.height, (font.ascent() - font.descent()) * 40 + 3 * lineHeight, 1e-3);
}

// Text components need a live engine and canvas, which the plain layout fixture does not set up.
struct TextComponent : uitest::UiFixture {};

TEST_F(TextComponent, PreferredSizesAndBestFit) {
  RectTransform* root = canvas();
  Text* t = ui::createText(*root, "label", "COINS 12345", 60, Colors::white);
  t->rectTransform()->sizeDelta = {200, 80};
  // The preferred width is the unwrapped one, so the 200-unit rect does not limit it, whereas the
  // preferred height below does take the wrapping into account.
  EXPECT_NEAR(t->preferredWidth(), measureTextWidth(*t->font, t->text, 60), 1e-4);
  EXPECT_GT(t->preferredHeight(), (t->font->ascent() - t->font->descent()) * 60 * 1.5f);  // wraps at 200
  t->resizeTextForBestFit = true;
  t->resizeTextMinSize = 10;
  t->resizeTextMaxSize = 60;
  t->rectTransform()->rect();
  float size = t->resolvedFontSize();
  EXPECT_LT(size, 60.f);
  EXPECT_GE(size, 10.f);
  // Best fit has to shrink until the longest word fits the width, so that no word is broken to
  // meet the height.
  EXPECT_LE(measureLongestWord(*t->font, t->text, size), 200.f);
  EXPECT_LE(t->layout().height, 80.f + 1e-3f);
  // Inspectable as the automation reads it.
  EXPECT_EQ(t->componentType().toJson(t)["text"], "COINS 12345");
}

TEST_F(TextComponent, GlyphsComeFromTheSdfAtlas) {
  RectTransform* root = canvas();
  Text* t = ui::createText(*root, "label", "Ab", 96, Colors::white);
  t->rectTransform()->sizeDelta = {400, 200};
  t->outlineWidth = 4;
  UiDrawList list;
  ui.buildDrawList(list);
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].shading, UiShading::SdfText);
  EXPECT_GT(list.commands[0].outlineWidth, 0.f);
  // The outline is in distance field units here, not pixels. The glyph edge lies at 0.5 and the
  // field ends at 0, so half the range is the farthest an outline can reach.
  EXPECT_LE(list.commands[0].outlineWidth, 0.5f);
  ASSERT_EQ(list.vertices.size(), 8u);
  // The quads sample pixels that hold a distance field: inside above 0.5, outside below.
  auto atlas = t->font->atlas();
  const Font::Quad* q = t->font->quad('A');
  ASSERT_NE(q, nullptr);
  // The quad's uv is a fraction of the atlas, so multiplying by the atlas size gives pixel
  // positions.
  int x0 = static_cast<int>(q->uv.x * Font::kAtlasSize), y0 = static_cast<int>(q->uv.y * Font::kAtlasSize);
  int w = static_cast<int>(q->uv.width * Font::kAtlasSize), h = static_cast<int>(q->uv.height * Font::kAtlasSize);
  int inside = 0, outside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The atlas is stored row by row with one byte per pixel. A value of exactly 128 is the edge
      // and counts for neither side.
      int v = atlas->pixels()[(y0 + y) * Font::kAtlasSize + x0 + x];
      inside += v > 128;
      outside += v < 128;
    }
  EXPECT_GT(inside, w * h / 10);
  EXPECT_GT(outside, w * h / 4);
  EXPECT_EQ(atlas->pixels()[(y0) * Font::kAtlasSize + x0], 0);  // the padding corner is far outside
}
