/*
 * Draws a set of icons from signed-distance formulas into one RGBA atlas and hands out sprites
 * that point into it. shapeOf() describes an icon as coloured layers, bottom first, and
 * rasterize() samples them into a square cell. atlasData() runs this once for each IconKind below
 * Count, then adds a rounded rect and a disc in the next two cells. The sprite getters and atlas()
 * go through atlasData(), so the first caller pays for the build or waits for it, unless
 * prepareInBackground() has already finished it. An icon's enum value is also its cell index.
 */
#include "engine/ui/Icons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace engine {

namespace {

// ---- signed distances (negative inside), icon space [-1, 1]², y up ----------------------------------
using V = Vec2;
float sdCircle(V p, V c, float r) { return glm::length(p - c) - r; }
// `half` is the outer half-size, corners included: the box is shrunk by radius and the distance
// then grown back by it. The first term measures outside the box, the second the depth inside. At
// the centre of a box with half 0.2 and radius 0.05, q is -0.15 and the result -0.2.
float sdBox(V p, V c, V half, float radius = 0.f) {
  V q = glm::abs(p - c) - half + V(radius);
  return glm::length(glm::max(q, V(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}
float sdSegment(V p, V a, V b, float r) {
  V pa = p - a, ba = b - a;
  // h is how far along a to b the nearest point lies, clamped so that the ends are round caps. The
  // tiny lower bound avoids 0 / 0 when both ends coincide, which then gives a circle.
  float h = Mathf::clamp01(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-12f));
  return glm::length(pa - ba * h) - r;
}
float sdPolyline(V p, std::initializer_list<V> pts, float r) {
  // With fewer than two points no segment is measured and this huge distance is returned, so
  // nothing is drawn.
  float d = 1e9f;
  const V* prev = nullptr;
  for (const V& q : pts) {
    if (prev) d = std::min(d, sdSegment(p, *prev, q, r));
    prev = &q;
  }
  return d;
}
// Exact distance to a simple polygon (Inigo Quilez).
float sdPolygon(V p, const std::vector<V>& v) {
  // Compares squared distances and takes one root at the end. The sign flips at each edge crossed
  // by a horizontal ray from p, so an odd number of crossings means inside and either winding
  // works. The list must not be empty, and neighbouring vertices must differ because the edge
  // length is a divisor.
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    V e = v[j] - v[i], w = p - v[i];
    V b = w - e * Mathf::clamp01(glm::dot(w, e) / glm::dot(e, e));
    d = std::min(d, glm::dot(b, b));
    // One comparison includes equality and the other does not, so a ray passing exactly through a
    // vertex shared by two edges is not counted twice.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
// thickness is the full width of the band, half of it on each side of r.
float sdRing(V p, V c, float r, float thickness) { return std::fabs(glm::length(p - c) - r) - thickness * 0.5f; }
// These min and max combinations keep the sign right, though the result may be smaller in size
// than the true distance. They never change faster than their inputs, which the block skipping in
// rasterize() depends on.
float unite(float a, float b) { return std::min(a, b); }
float subtract(float a, float b) { return std::max(a, -b); }
float intersect(float a, float b) { return std::max(a, b); }
// Turns the sample point counterclockwise, so a shape evaluated at the result appears turned
// clockwise by the same angle.
V rotate(V p, float degrees) {
  float a = degrees * Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}
std::vector<V> star(float outer, float inner) {
  std::vector<V> v;
  for (int i = 0; i < 10; ++i) {
    float a = Mathf::PI * 0.5f + i * Mathf::PI / 5.f;
    float r = i % 2 == 0 ? outer : inner;
    // The ten vertices lie 36 degrees apart, starting at the top and alternating between the
    // radii. The shift centres the star vertically: with outer 0.98 it spans about -0.84 to 0.93
    // instead of -0.79 to 0.98.
    v.push_back({r * std::cos(a), r * std::sin(a) - 0.05f});
  }
  return v;
}

// ---- shapes -------------------------------------------------------------------------------------------
struct Layer {
  Color color;
  std::function<float(V)> sd;
};

const Color kWhite{1, 1, 1, 1};

float arrowRight(V p) {
  float shaft = sdSegment(p, {-0.72f, 0.f}, {0.2f, 0.f}, 0.15f);
  // Subtracting from a distance grows the shape by that amount and rounds its corners, so the tip
  // at 0.82 reaches 0.87. Other shapes here do the same; adding shrinks instead.
  float head = sdPolygon(p, {{0.82f, 0.f}, {0.12f, 0.62f}, {0.12f, -0.62f}}) - 0.05f;
  return unite(shaft, head);
}

float speakerBody(V p) {
  float box = sdBox(p, {-0.58f, 0.f}, {0.2f, 0.26f}, 0.05f);
  float cone = sdPolygon(p, {{-0.45f, 0.26f}, {-0.02f, 0.66f}, {-0.02f, -0.66f}, {-0.45f, -0.26f}}) - 0.04f;
  return unite(box, cone);
}

// A ring arc around c limited to a wedge of ±halfAngle about +x.
float arcRight(V p, V c, float r, float thickness, float halfAngleDeg) {
  V q = p - c;
  float a = halfAngleDeg * Mathf::Deg2Rad;
  V n1{-std::sin(a), std::cos(a)}, n2{-std::sin(a), -std::cos(a)};  // outward normals of the wedge sides
  // The larger of the two side distances is negative only between both sides. That describes a
  // wedge for half angles up to 90 degrees; the callers use 48.
  float wedge = std::max(glm::dot(q, n1), glm::dot(q, n2));
  return intersect(sdRing(p, c, r, thickness), wedge);
}

float phone(V p) {
  float outer = sdBox(p, {0.f, 0.f}, {0.3f, 0.6f}, 0.12f);
  float screen = sdBox(p, {0.f, 0.04f}, {0.17f, 0.4f}, 0.04f);
  float button = sdCircle(p, {0.f, -0.5f}, 0.05f);
  return subtract(subtract(outer, screen), button);
}

float buzz(V p) {
  float l = sdPolyline(p, {{-0.5f, 0.38f}, {-0.68f, 0.2f}, {-0.5f, 0.02f}, {-0.68f, -0.16f}, {-0.5f, -0.34f}}, 0.055f);
  float r = sdPolyline(p, {{0.5f, 0.38f}, {0.68f, 0.2f}, {0.5f, 0.02f}, {0.68f, -0.16f}, {0.5f, -0.34f}}, 0.055f);
  return unite(l, r);
}

// Two beamed eighth notes.
float notes(V p) {
  auto head = [&p](V c) {
    // Undoes the tilt and stretches the ellipse into a unit circle. Multiplying the result by the
    // smaller radius, 0.17, keeps the distance from being overstated: 0.25 beyond the end of the
    // long axis it reads 0.17. Using 0.25 would break the limit that rasterize() needs to skip
    // blocks.
    V q = rotate(p - c, -25.f) / V(0.25f, 0.17f);
    return (glm::length(q) - 1.f) * 0.17f;
  };
  float heads = unite(head({-0.42f, -0.52f}), head({0.42f, -0.36f}));
  float stems = unite(sdBox(p, {-0.22f, 0.02f}, {0.065f, 0.54f}), sdBox(p, {0.62f, 0.18f}, {0.065f, 0.54f}));
  float beam = sdPolygon(p, {{-0.285f, 0.42f}, {0.685f, 0.6f}, {0.685f, 0.86f}, {-0.285f, 0.68f}});
  return unite(heads, unite(stems, beam));
}

// A slash with a transparent gap around it, over `base`.
float slashed(V p, float base) {
  float gap = sdSegment(p, {-0.78f, 0.78f}, {0.78f, -0.78f}, 0.2f);
  float bar = sdSegment(p, {-0.78f, 0.78f}, {0.78f, -0.78f}, 0.1f);
  // The cut comes before the bar is added, or it would remove the bar too. Radii of 0.2 and 0.1
  // leave a clear band 0.1 wide on each side.
  return unite(subtract(base, gap), bar);
}

// Later layers are painted over earlier ones. Count yields an empty list, which must not reach
// rasterize(), as that reads the first layer's colour.
std::vector<Layer> shapeOf(IconKind k) {
  switch (k) {
    case IconKind::Coin: {
      Color rim = Color::hex(0xC77A0A), face = Color::hex(0xFFC93C), light = Color::hex(0xFFE9A0);
      return {
          {rim, [](V p) { return sdCircle(p, {0, 0}, 0.95f); }},
          {face, [](V p) { return sdCircle(p, {0, 0}, 0.8f); }},
          {rim, [](V p) { return sdRing(p, {0, 0}, 0.62f, 0.07f); }},
          {rim, [](V p) { return sdBox(p, {0.f, 0.f}, {0.12f, 0.38f}, 0.1f); }},
          {light, [](V p) { return intersect(sdRing(p, {0, 0}, 0.87f, 0.05f), (0.35f - (p.y - p.x)) * 0.7071f); }},
      };
    }
    case IconKind::Star: {
      Color edge = Color::hex(0xE08A00), fill = Color::hex(0xFFD23F);
      // Never destroyed: a build on the worker thread may still read it while the process exits.
      static const std::vector<V>& s = *new std::vector<V>(star(0.98f, 0.42f));
      return {
          {edge, [](V p) { return sdPolygon(p, s) - 0.02f; }},
          {fill, [](V p) { return sdPolygon(p, s) + 0.09f; }},
      };
    }
    case IconKind::Lock:
      return {{kWhite, [](V p) {
                 float body = sdBox(p, {0.f, -0.32f}, {0.68f, 0.55f}, 0.16f);
                 // Keeps the half of the ring above y = 0.3. The legs continue it downwards: their
                 // half width 0.085 is half the ring's thickness, and they end at y = 0.06, inside
                 // the body whose top is at 0.23.
                 float shackle = intersect(sdRing(p, {0.f, 0.3f}, 0.42f, 0.17f), -(p.y - 0.3f));
                 float legs = unite(sdBox(p, {-0.42f, 0.22f}, {0.085f, 0.16f}), sdBox(p, {0.42f, 0.22f}, {0.085f, 0.16f}));
                 float keyhole = unite(sdCircle(p, {0.f, -0.22f}, 0.14f), sdBox(p, {0.f, -0.45f}, {0.06f, 0.18f}));
                 return subtract(unite(body, unite(shackle, legs)), keyhole);
               }}};
    case IconKind::Hand:
      return {{kWhite, [](V p) {
                 float finger = sdSegment(p, {-0.12f, -0.1f}, {-0.12f, 0.82f}, 0.16f);
                 float palm = sdBox(p, {0.12f, -0.48f}, {0.43f, 0.38f}, 0.24f);
                 float f2 = sdSegment(p, {0.2f, -0.15f}, {0.2f, 0.1f}, 0.15f);
                 float f3 = sdSegment(p, {0.46f, -0.2f}, {0.46f, 0.0f}, 0.14f);
                 float thumb = sdSegment(p, {-0.3f, -0.45f}, {-0.58f, -0.1f}, 0.14f);
                 return unite(unite(finger, palm), unite(unite(f2, f3), thumb));
               }}};
    case IconKind::ArrowRight: return {{kWhite, [](V p) { return arrowRight(p); }}};
    case IconKind::ArrowLeft: return {{kWhite, [](V p) { return arrowRight(rotate(p, 180.f)); }}};
    // The sample point is turned the opposite way to the wanted shape: (0, 0.82), above the
    // centre, becomes (0.82, 0), the tip of the right arrow.
    case IconKind::ArrowUp: return {{kWhite, [](V p) { return arrowRight(rotate(p, -90.f)); }}};
    case IconKind::ArrowDown: return {{kWhite, [](V p) { return arrowRight(rotate(p, 90.f)); }}};
    case IconKind::Gear:
      return {{kWhite, [](V p) {
                 float d = sdCircle(p, {0, 0}, 0.62f);
                 // Rotating the point places one tooth at eight angles. It spans radii 0.54 to
                 // 0.94 and so overlaps the 0.62 disc, leaving no seam.
                 for (int i = 0; i < 8; ++i) d = unite(d, sdBox(rotate(p, i * 45.f), {0.f, 0.74f}, {0.15f, 0.2f}, 0.05f));
                 return subtract(d, sdCircle(p, {0, 0}, 0.26f));
               }}};
    case IconKind::Speaker:
      return {{kWhite, [](V p) {
                 float waves = unite(arcRight(p, {-0.05f, 0.f}, 0.42f, 0.12f, 48.f), arcRight(p, {-0.05f, 0.f}, 0.72f, 0.12f, 48.f));
                 return unite(speakerBody(p), waves);
               }}};
    case IconKind::SpeakerOff:
      return {{kWhite, [](V p) {
                 float x = unite(sdSegment(p, {0.28f, 0.28f}, {0.82f, -0.28f}, 0.09f), sdSegment(p, {0.28f, -0.28f}, {0.82f, 0.28f}, 0.09f));
                 return unite(speakerBody(p), x);
               }}};
    case IconKind::Vibration: return {{kWhite, [](V p) { return unite(phone(p), buzz(p)); }}};
    case IconKind::VibrationOff: return {{kWhite, [](V p) { return slashed(p, unite(phone(p), buzz(p))); }}};
    case IconKind::Map:
      return {{kWhite, [](V p) {
                 float a = sdPolygon(p, {{-0.88f, -0.62f}, {-0.88f, 0.74f}, {-0.34f, 0.6f}, {-0.34f, -0.78f}});
                 float b = sdPolygon(p, {{-0.24f, -0.78f}, {-0.24f, 0.6f}, {0.24f, 0.78f}, {0.24f, -0.6f}});
                 float c = sdPolygon(p, {{0.34f, -0.6f}, {0.34f, 0.78f}, {0.88f, 0.64f}, {0.88f, -0.74f}});
                 return unite(a, unite(b, c)) - 0.03f;
               }}};
    case IconKind::Car:
      return {{kWhite, [](V p) {
                 float body = sdBox(p, {0.f, -0.12f}, {0.88f, 0.24f}, 0.14f);
                 float cabin = sdPolygon(p, {{-0.5f, 0.1f}, {-0.28f, 0.55f}, {0.3f, 0.55f}, {0.58f, 0.1f}}) - 0.04f;
                 float window = sdPolygon(p, {{-0.36f, 0.16f}, {-0.2f, 0.44f}, {0.0f, 0.44f}, {0.0f, 0.16f}});
                 float window2 = sdPolygon(p, {{0.1f, 0.16f}, {0.1f, 0.44f}, {0.25f, 0.44f}, {0.42f, 0.16f}});
                 float car = subtract(subtract(unite(body, cabin), window), window2);
                 float wells = unite(sdCircle(p, {-0.5f, -0.38f}, 0.3f), sdCircle(p, {0.5f, -0.38f}, 0.3f));
                 float wheels = unite(sdCircle(p, {-0.5f, -0.38f}, 0.22f), sdCircle(p, {0.5f, -0.38f}, 0.22f));
                 // The wells are cut before the wheels go in, which leaves a clear ring of 0.3 -
                 // 0.22 = 0.08 around each wheel.
                 return unite(subtract(car, wells), wheels);
               }}};
    case IconKind::Boost:
      return {{kWhite, [](V p) {
                 return sdPolygon(p, {{0.2f, 0.95f}, {-0.55f, -0.12f}, {-0.04f, -0.12f}, {-0.22f, -0.95f},
                                      {0.58f, 0.16f}, {0.07f, 0.16f}}) - 0.03f;
               }}};
    case IconKind::Magnet:
      return {{kWhite, [](V p) {
                 // Keeps the ring below y = -0.05, where the legs begin with the same width of
                 // 0.34. The gap then cuts across both legs to set off the pole tips.
                 float u = intersect(sdRing(p, {0.f, -0.05f}, 0.5f, 0.34f), p.y + 0.05f);
                 float legs = unite(sdBox(p, {-0.5f, 0.35f}, {0.17f, 0.4f}), sdBox(p, {0.5f, 0.35f}, {0.17f, 0.4f}));
                 float gap = sdBox(p, {0.f, 0.42f}, {1.f, 0.045f});
                 return subtract(unite(u, legs), gap);
               }}};
    case IconKind::Check:
      return {{kWhite, [](V p) { return sdPolyline(p, {{-0.62f, 0.02f}, {-0.18f, -0.44f}, {0.7f, 0.5f}}, 0.15f); }}};
    case IconKind::Close:
      return {{kWhite, [](V p) {
                 return unite(sdSegment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.15f), sdSegment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.15f));
               }}};
    case IconKind::Music: return {{kWhite, [](V p) { return notes(p); }}};
    case IconKind::MusicOff: return {{kWhite, [](V p) { return slashed(p, notes(p)); }}};
    case IconKind::Count: break;
  }
  return {};
}

// ---- atlas ------------------------------------------------------------------------------------------
constexpr int kColumns = 5;
constexpr int kExtraCells = 2;  // rounded rect, disc
constexpr int kCells = static_cast<int>(IconKind::Count) + kExtraCells;
// Rounds up so that a partly filled last row counts: 11 cells give (11 + 4) / 5 = 3 rows.
constexpr int kRows = (kCells + kColumns - 1) / kColumns;
constexpr int kMargin = 4;  // transparent pixels around an icon

// Composites layers into a cell; `toShape` maps a pixel centre (cell pixels, y down) to shape space.
// Distances are 1-Lipschitz, so a block whose centre is farther from every edge than its own radius
// is uniformly inside or outside: those blocks skip the per-pixel evaluation.
void rasterize(std::vector<std::uint8_t>& px, int atlasW, int cellX, int cellY, const std::vector<Layer>& layers,
               const std::function<V(V)>& toShape, float shapeUnitsPerPixel) {
  constexpr int kBlock = 8;
  // 0.7072 of the block size is half its diagonal, and the extra pixel covers the antialiased ramp
  // at an edge. At one unit per pixel the radius is about 6.66, so a centre distance of 10 is
  // uniformly outside while 3 needs the per-pixel path. Blocks are not clipped, so kCell must be a
  // multiple of kBlock.
  const float blockRadius = (kBlock * 0.7072f + 1.f) * shapeUnitsPerPixel;
  std::vector<int> uniform(layers.size());  // -1 per pixel, 0 outside, 1 inside
  for (int by = 0; by < Icons::kCell; by += kBlock)
    for (int bx = 0; bx < Icons::kCell; bx += kBlock) {
      V centre = toShape({bx + kBlock * 0.5f, by + kBlock * 0.5f});
      for (std::size_t l = 0; l < layers.size(); ++l) {
        float d = layers[l].sd(centre);
        uniform[l] = d > blockRadius ? 0 : d < -blockRadius ? 1 : -1;
      }
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) {
          V s = toShape({x + 0.5f, y + 0.5f});
          // Transparent pixels keep the first layer's colour so filtering shows no dark fringe.
          Color out = layers.front().color;
          out.a = 0.f;
          for (std::size_t l = 0; l < layers.size(); ++l) {
            // Coverage falls linearly over one pixel across the edge: 1 at half a pixel inside,
            // 0.5 on the edge, 0 at half a pixel outside.
            float cov = uniform[l] >= 0 ? static_cast<float>(uniform[l])
                                        : Mathf::clamp01(0.5f - layers[l].sd(s) / shapeUnitsPerPixel);
            if (cov <= 0.f) continue;
            const Color& lc = layers[l].color;
            float a = cov * lc.a;
            // Source-over blending with colours not premultiplied by alpha, hence the division by
            // na. A first layer over the clear pixel keeps its exact colour at any coverage; an
            // opaque layer covering half of an opaque one gives the mean of the two colours.
            float na = a + out.a * (1.f - a);
            auto mix = [&](float src, float dst) { return na > 0.f ? (src * a + dst * out.a * (1.f - a)) / na : src; };
            out = {mix(lc.r, out.r), mix(lc.g, out.g), mix(lc.b, out.b), na};
          }
          std::size_t i = (static_cast<std::size_t>(cellY * Icons::kCell + y) * atlasW + cellX * Icons::kCell + x) * 4;
          px[i + 0] = static_cast<std::uint8_t>(std::lround(Mathf::clamp01(out.r) * 255.f));
          px[i + 1] = static_cast<std::uint8_t>(std::lround(Mathf::clamp01(out.g) * 255.f));
          px[i + 2] = static_cast<std::uint8_t>(std::lround(Mathf::clamp01(out.b) * 255.f));
          px[i + 3] = static_cast<std::uint8_t>(std::lround(Mathf::clamp01(out.a) * 255.f));
        }
    }
}

struct Atlas {
  std::shared_ptr<UiTexture> texture;
  int width = 0, height = 0;
  Rect cellUv(int index, float insetPx) const {
    int cx = index % kColumns, cy = index / kColumns;
    // The last two values are a width and height, so the inset is taken off twice there.
    return {(cx * Icons::kCell + insetPx) / width, (cy * Icons::kCell + insetPx) / height,
            (Icons::kCell - 2.f * insetPx) / width, (Icons::kCell - 2.f * insetPx) / height};
  }
};

const Atlas& atlasData() {
  static Atlas a = [] {
    Atlas at;
    at.width = kColumns * Icons::kCell;
    at.height = kRows * Icons::kCell;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(at.width) * at.height * 4, 0);
    // Cells left over in the last row are not rasterized and keep this transparent white.
    for (int y = 0; y < at.height; ++y)
      for (int x = 0; x < at.width; ++x)
        for (int c = 0; c < 3; ++c) px[(static_cast<std::size_t>(y) * at.width + x) * 4 + c] = 255;
    // Icons: shape space [-1, 1]² over the cell inside the margin, y up.
    float inner = Icons::kCell - 2.f * kMargin;
    float unitsPerPixel = 2.f / inner;
    // Maps the cell inside its margin to the shape square and flips y: pixel 4 becomes -1 in x but
    // 1 in y, and kCell - 4 becomes 1 in x and -1 in y.
    auto iconSpace = [&](V pix) { return V{(pix.x - kMargin) * unitsPerPixel - 1.f, 1.f - (pix.y - kMargin) * unitsPerPixel}; };
    for (int i = 0; i < static_cast<int>(IconKind::Count); ++i)
      rasterize(px, at.width, i % kColumns, i / kColumns, shapeOf(static_cast<IconKind>(i)), iconSpace, unitsPerPixel);
    // Rounded rect and disc in cell pixels.
    int rr = static_cast<int>(IconKind::Count), disc = rr + 1;
    auto pixelSpace = [](V pix) { return V{pix.x - Icons::kCell * 0.5f, Icons::kCell * 0.5f - pix.y}; };
    // Leaves two clear pixels between the shape and the cell's edge, one of which remains after
    // the sprite's one-pixel inset.
    float half = Icons::kCell * 0.5f - 2.f;
    rasterize(px, at.width, rr % kColumns, rr / kColumns,
              {{kWhite, [half](V p) { return sdBox(p, {0, 0}, {half, half}, 30.f); }}}, pixelSpace, 1.f);
    rasterize(px, at.width, disc % kColumns, disc / kColumns,
              {{kWhite, [half](V p) { return sdCircle(p, {0, 0}, half); }}}, pixelSpace, 1.f);
    at.texture = UiTexture::create(at.width, at.height, TextureFormat::RGBA8, std::move(px), true);
    return at;
  }();
  return a;
}

Sprite cellSprite(int index, float insetPx, Vec4 border = Vec4(0.f)) {
  const Atlas& a = atlasData();
  Sprite s;
  s.texture = a.texture;
  s.uv = a.cellUv(index, insetPx);
  s.size = Vec2(Icons::kCell - 2.f * insetPx);
  s.border = border;
  return s;
}

}  // namespace

Sprite Icons::get(IconKind kind) {
  // A kind outside the range gets the nearest valid icon, so Count yields the last icon and not
  // the rounded rect stored in the following cell. The name is taken from the clamped value to
  // match.
  int i = std::clamp(static_cast<int>(kind), 0, static_cast<int>(IconKind::Count) - 1);
  Sprite s = cellSprite(i, 0.f);
  s.name = name(static_cast<IconKind>(i));
  return s;
}

Sprite Icons::roundedRect() {
  // The shape starts one pixel inside the inset sprite and its corner radius is 30, so the curve
  // ends 31 pixels in. A border of 33 therefore holds the whole corner with two pixels to spare.
  Sprite s = cellSprite(static_cast<int>(IconKind::Count), 1.f, Vec4(33.f));
  s.name = "RoundedRect";
  return s;
}

Sprite Icons::circle() {
  Sprite s = cellSprite(static_cast<int>(IconKind::Count) + 1, 1.f);
  s.name = "Circle";
  return s;
}

// Icon names are tried before the two plain shapes. On false, `out` is left untouched.
bool Icons::find(std::string_view name, Sprite& out) {
  IconKind kind;
  if (parse(name, kind)) {
    out = get(kind);
  } else if (detail::equalsIgnoreCase(name, "RoundedRect")) {
    out = roundedRect();
  } else if (detail::equalsIgnoreCase(name, "Circle")) {
    out = circle();
  } else {
    return false;
  }
  return true;
}

std::shared_ptr<UiTexture> Icons::atlas() { return atlasData().texture; }

namespace {
// The future has to be stored: one returned by std::async blocks in its destructor until the task
// ends, so dropping it would make prepareInBackground() wait for the build.
std::future<void>& backgroundBuild() {
  static std::future<void> building;
  return building;
}
}  // namespace

void Icons::prepareInBackground() {
  // The atlas is a function-local static: its first use on any thread builds it, others wait.
  static std::once_flag once;
  // Later calls do nothing. launch::async forces a separate thread; a deferred task would not
  // start until someone waited for it.
  std::call_once(once, [] { backgroundBuild() = std::async(std::launch::async, [] { atlasData(); }); });
}

void Icons::waitForBackground() {
  // Before prepareInBackground() has run the future is empty and must not be waited on; this then
  // returns at once and the atlas is built on first use. wait() leaves the future valid, so
  // repeated calls work.
  if (backgroundBuild().valid()) backgroundBuild().wait();
}

std::string_view Icons::name(IconKind kind) { return enumName(kind); }

bool Icons::parse(std::string_view name, IconKind& out) { return parseEnum(name, out, true); }

}  // namespace engine
