/*
 * Turns UTF-8 text into positioned glyphs and line metrics, and measures text without placing it.
 * Layout and the width and height measurements share breakLines, so they agree on where lines end.
 * Font metrics are per em and are multiplied by the font size here. No state is kept between
 * calls.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

#include "engine/ui/Font.h"

namespace engine {

// Malformed input does not fail: a bad lead or continuation byte yields U+FFFD and decoding
// resumes one byte later, while a sequence cut off by the end of the string yields one U+FFFD and
// stops. Example: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
std::vector<std::uint32_t> decodeUtf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    int len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c >> 4) == 0xE) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c >> 3) == 0x1E) {
      len = 4;
      cp = c & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    i += ok ? len : 1;
  }
  return out;
}

namespace {

struct RawLine {
  std::size_t begin = 0, end = 0;  // codepoint range, trailing spaces excluded
  float width = 0.f;
};

// Kerning counts between neighbours inside the range, so a pair split by a line break adds none.
// layoutText advances its pen by the same sums.
float runWidth(Font& font, const std::vector<std::uint32_t>& cps, std::size_t b, std::size_t e, float size) {
  float w = 0.f;
  for (std::size_t i = b; i < e; ++i) {
    w += font.advance(cps[i]) * size;
    if (i + 1 < e) w += font.kerning(cps[i], cps[i + 1]) * size;
  }
  return w;
}

// Breaks codepoints into lines no wider than maxWidth (<= 0: only at newlines).
std::vector<RawLine> breakLines(Font& font, const std::vector<std::uint32_t>& cps, float size, float maxWidth) {
  // Ends up with at least one line, even for empty text; a final newline adds an empty one.
  std::vector<RawLine> lines;
  const std::size_t n = cps.size();
  auto push = [&](std::size_t b, std::size_t e) {
    while (e > b && cps[e - 1] == ' ') --e;
    lines.push_back({b, e, runWidth(font, cps, b, e, size)});
  };
  auto trimmedWidth = [&](std::size_t b, std::size_t e) {
    while (e > b && cps[e - 1] == ' ') --e;
    return runWidth(font, cps, b, e, size);
  };
  const float limit = maxWidth + 1e-3f;
  std::size_t p0 = 0;
  while (true) {
    std::size_t p1 = p0;
    while (p1 < n && cps[p1] != '\n') ++p1;
    if (maxWidth <= 0.f || p0 == p1) {
      push(p0, p1);
    } else {
      std::size_t b = p0;
      while (b < p1) {
        // Take whole words while they fit (trailing spaces do not count).
        std::size_t fit = b;
        // With 10-unit characters, no kerning and a width of 50, "ab cd efg" accepts "ab" (20),
        // then "ab cd" (50), and rejects the whole (90), so "efg" starts the next line.
        for (std::size_t e = b; e < p1;) {
          std::size_t we = e;
          while (we < p1 && cps[we] == ' ') ++we;
          while (we < p1 && cps[we] != ' ') ++we;
          if (trimmedWidth(b, we) > limit) break;
          fit = e = we;
        }
        if (fit == b) {
          // The first word alone is too wide: break it between characters (at least one per line).
          fit = b + 1;
          while (fit < p1 && runWidth(font, cps, b, fit + 1, size) <= limit) ++fit;
        }
        push(b, fit);
        // Spaces at the break are dropped, so the next line starts with a word and trailing spaces
        // add no extra line.
        b = fit;
        while (b < p1 && cps[b] == ' ') ++b;
      }
    }
    if (p1 >= n) break;
    p0 = p1 + 1;
  }
  return lines;
}

float lineAdvance(Font& font, float size, float spacing) {
  return (font.ascent() - font.descent() + font.lineGap()) * size * spacing;
}

// Spacing applies between lines, not to the first. With ascent 0.8, descent −0.2, gap 0.1, size 40
// and spacing 1, one line is 40 high and three are 40 + 2 × 44 = 128.
float blockHeight(Font& font, std::size_t lines, float size, float spacing) {
  if (lines == 0) return 0.f;
  return (font.ascent() - font.descent()) * size + static_cast<float>(lines - 1) * lineAdvance(font, size, spacing);
}

}  // namespace

TextLayoutResult layoutText(Font& font, std::string_view text, const TextSettings& st, const Rect& rect) {
  TextLayoutResult out;
  std::vector<std::uint32_t> cps = decodeUtf8(text);
  float size = st.fontSize;
  // Keeps a zero-width rect wrapping, since breakLines takes 0 as no wrapping.
  float wrap = st.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(rect.width, 1e-3f) : 0.f;
  std::vector<RawLine> raw = breakLines(font, cps, size, wrap);
  out.height = blockHeight(font, raw.size(), size, st.lineSpacing);

  // Vertical truncation keeps the lines that fit entirely (the first line always shows).
  std::size_t shown = raw.size();
  if (st.verticalOverflow == VerticalWrapMode::Truncate) {
    while (shown > 1 && blockHeight(font, shown, size, st.lineSpacing) > rect.height + 1e-3f) --shown;
    out.truncated = shown < raw.size();
  }
  float shownHeight = blockHeight(font, shown, size, st.lineSpacing);

  // Relies on the declaration order of TextAnchor: MiddleRight is 5, giving column 2 and row 1.
  int col = static_cast<int>(st.alignment) % 3;  // 0 left, 1 centre, 2 right
  int row = static_cast<int>(st.alignment) / 3;  // 0 upper, 1 middle, 2 lower
  // The upper edge of the shown block. A 40-high block in the middle of a 100-high rect at y 0
  // gets (100 + 40) / 2 = 70 and spans 30 to 70.
  float top = rect.y + rect.height;
  if (row == 1) top = rect.y + (rect.height + shownHeight) * 0.5f;
  if (row == 2) top = rect.y + shownHeight;
  float adv = lineAdvance(font, size, st.lineSpacing);

  for (std::size_t li = 0; li < shown; ++li) {
    const RawLine& l = raw[li];
    TextLine line;
    line.width = l.width;
    line.baseline = top - font.ascent() * size - static_cast<float>(li) * adv;
    float x = rect.x;
    if (col == 1) x = rect.x + (rect.width - l.width) * 0.5f;
    if (col == 2) x = rect.x + rect.width - l.width;
    line.firstGlyph = out.glyphs.size();
    for (std::size_t i = l.begin; i < l.end; ++i) {
      out.glyphs.push_back({cps[i], {x, line.baseline}});
      x += font.advance(cps[i]) * size;
      if (i + 1 < l.end) x += font.kerning(cps[i], cps[i + 1]) * size;
    }
    line.glyphCount = out.glyphs.size() - line.firstGlyph;
    // Covers the shown lines alone, while height includes the cut ones.
    out.width = std::max(out.width, l.width);
    out.lines.push_back(line);
  }
  return out;
}

float measureTextWidth(Font& font, std::string_view text, float fontSize) {
  float w = 0.f;
  for (const RawLine& l : breakLines(font, decodeUtf8(text), fontSize, 0.f)) w = std::max(w, l.width);
  return w;
}

// Splits at the same characters as breakLines, so a result above the wrap width means some word
// would be broken between characters. Best fit in Text relies on this.
float measureLongestWord(Font& font, std::string_view text, float fontSize) {
  std::vector<std::uint32_t> cps = decodeUtf8(text);
  float widest = 0.f;
  for (std::size_t i = 0; i < cps.size();) {
    while (i < cps.size() && (cps[i] == ' ' || cps[i] == '\n')) ++i;
    std::size_t b = i;
    while (i < cps.size() && cps[i] != ' ' && cps[i] != '\n') ++i;
    widest = std::max(widest, runWidth(font, cps, b, i, fontSize));
  }
  return widest;
}

float measureTextHeight(Font& font, std::string_view text, float fontSize, float lineSpacing, float wrapWidth) {
  auto lines = breakLines(font, decodeUtf8(text), fontSize, wrapWidth);
  return blockHeight(font, lines.size(), fontSize, lineSpacing);
}

}  // namespace engine
