/*
 * Turns a component's rect, sprite and colour into triangles in a UiMesh. populate reads the
 * cached rect, fits it to the sprite's aspect if asked, and hands it to the static builder for the
 * image type; those builders use only their arguments, so they work without a component. Positions
 * have y running up while texture v runs down, and each builder flips v for that. The native and
 * preferred sizes are sprite pixels divided by pixels per unit, with the divisor kept above zero.
 */
#include "engine/ui/Image.h"

#include "engine/ui/UiFields.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Texture coordinates of a point inside the drawn rect (uv origin at the sprite's top-left).
struct UvMap {
  Rect r;
  Rect uv;
  Vec2 operator()(Vec2 p) const {
    // A rect with no width or height gives fraction 0 on that axis instead of dividing by zero.
    float fx = r.width != 0.f ? (p.x - r.x) / r.width : 0.f;
    float fy = r.height != 0.f ? (p.y - r.y) / r.height : 0.f;
    // 1 - fy flips the axis: the bottom of the rect (fy = 0) reads uv.y + uv.height, the lower
    // edge of the sprite.
    return {uv.x + fx * uv.width, uv.y + (1.f - fy) * uv.height};
  }
};

Rect spriteUv(const Sprite& s) { return s.texture ? s.uv : Rect{0, 0, 1, 1}; }

// Shrinks one side so that the sprite's proportions fit inside r, and shares out the freed space
// by the pivot. A square sprite in a 200 x 100 rect becomes 100 wide, and pivot.x 0.5 moves it 50
// to the right. Sizes of zero or less return r unchanged, which also keeps the divisions valid.
Rect fitAspect(const Rect& r, Vec2 spriteSize, Vec2 pivot) {
  if (spriteSize.x <= 0.f || spriteSize.y <= 0.f || r.width <= 0.f || r.height <= 0.f) return r;
  float spriteAspect = spriteSize.x / spriteSize.y, rectAspect = r.width / r.height;
  Rect out = r;
  if (spriteAspect > rectAspect) {
    out.height = r.width / spriteAspect;
    out.y += (r.height - out.height) * pivot.y;
  } else {
    out.width = r.height * spriteAspect;
    out.x += (r.width - out.width) * pivot.x;
  }
  return out;
}

// Point where the ray from the centre of [-1,1]² at `angle` (radians, 0 = +x, counter-clockwise)
// leaves the square.
Vec2 squareEdge(float angle) {
  Vec2 d{std::cos(angle), std::sin(angle)};
  // Dividing by the larger component puts that one on ±1, so 45° gives the corner (1, 1). The
  // larger of |cos| and |sin| is at least about 0.7, so m is never zero.
  float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return d / m;
}

}  // namespace

void Image::populateSimple(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c) {
  Rect uv = spriteUv(sprite);
  mesh.rect({r.x, r.y}, {r.x + r.width, r.y + r.height}, {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y}, c);
}

// Cuts the rect into a 3 x 3 grid whose corners keep the border size while the edges and the
// middle stretch. The border vector holds left, bottom, right, top in x, y, z, w. Without a
// texture, a border or a sprite size there is nothing to slice, and one plain quad is drawn.
void Image::populateSliced(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c, float borderScale,
                           bool fillCenter) {
  if (!sprite.texture || sprite.border == Vec4(0.f) || sprite.size.x <= 0.f || sprite.size.y <= 0.f) {
    populateSimple(mesh, r, sprite, c);
    return;
  }
  // Borders in canvas units, shrunk together when the rect is smaller than they are.
  float unit = borderScale / std::max(sprite.pixelsPerUnit, 1e-6f);
  float l = sprite.border.x * unit, b = sprite.border.y * unit, rr = sprite.border.z * unit, t = sprite.border.w * unit;
  // Opposite borders keep their ratio when squeezed: 30 + 30 on a width of 40 gives k = 2/3, so 20
  // each, and the middle column has no width left.
  if (l + rr > r.width && l + rr > 0.f) {
    float k = r.width / (l + rr);
    l *= k;
    rr *= k;
  }
  if (b + t > r.height && b + t > 0.f) {
    float k = r.height / (b + t);
    b *= k;
    t *= k;
  }
  const Rect& uv = sprite.uv;
  float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
  float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
  // The cuts in the texture use the unscaled pixel borders, so shrunk or scaled borders still show
  // the whole corner art, only at another size.
  float us[4] = {uv.x, uv.x + uv.width * sprite.border.x / sprite.size.x,
                 uv.x + uv.width * (1.f - sprite.border.z / sprite.size.x), uv.x + uv.width};
  // v runs top-down in the texture while y runs up.
  float vs[4] = {uv.y + uv.height, uv.y + uv.height * (1.f - sprite.border.y / sprite.size.y),
                 uv.y + uv.height * sprite.border.w / sprite.size.y, uv.y};
  for (int iy = 0; iy < 3; ++iy)
    for (int ix = 0; ix < 3; ++ix) {
      if (ix == 1 && iy == 1 && !fillCenter) continue;
      // Skips cells with no area, such as the middle column after the borders were squeezed, or
      // the side of a zero border.
      if (xs[ix + 1] - xs[ix] <= 0.f || ys[iy + 1] - ys[iy] <= 0.f) continue;
      mesh.rect({xs[ix], ys[iy]}, {xs[ix + 1], ys[iy + 1]}, {us[ix], vs[iy]}, {us[ix + 1], vs[iy + 1]}, c);
    }
}

void Image::populateFilled(UiMesh& mesh, const Rect& r, const Sprite& sprite, const Color& c, FillMethod method,
                           int origin, bool clockwise, float amount) {
  amount = Mathf::clamp01(amount);
  if (amount <= 0.f) return;
  // The map covers the full rect, not the filled part, so a growing bar uncovers the sprite
  // instead of squashing it.
  UvMap map{r, spriteUv(sprite)};
  auto emitRect = [&](Rect q) {
    Vec2 p0{q.x, q.y}, p1{q.x + q.width, q.y + q.height};
    Vec2 uv0 = map(p0), uv1 = map(p1);
    mesh.rect(p0, p1, uv0, uv1, c);
  };
  if (method == FillMethod::Horizontal) {
    // An amount of 0.25 on a width of 200 draws 50 from the left edge, or from x + 150 when the
    // origin is Right.
    Rect q = r;
    q.width = r.width * amount;
    if (origin == static_cast<int>(OriginHorizontal::Right)) q.x = r.x + r.width - q.width;
    emitRect(q);
    return;
  }
  if (method == FillMethod::Vertical) {
    Rect q = r;
    q.height = r.height * amount;
    if (origin == static_cast<int>(OriginVertical::Top)) q.y = r.y + r.height - q.height;
    emitRect(q);
    return;
  }
  // A full circle is the plain quad; this also keeps the sweep below one turn, so the fan code
  // meets each corner at most once.
  if (amount >= 1.f) {
    emitRect(r);
    return;
  }
  // Radial: a fan from the centre over the swept angle, on the rect's boundary. Angles are taken in
  // the rect's normalised square, so a quarter fills exactly one quadrant of any rect.
  static constexpr float kStart[4] = {-Mathf::PI * 0.5f, 0.f, Mathf::PI * 0.5f, Mathf::PI};  // bottom right top left
  float a0 = kStart[std::clamp(origin, 0, 3)];
  float dir = clockwise ? -1.f : 1.f;
  float sweep = amount * 2.f * Mathf::PI;
  Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  auto toRect = [&](Vec2 n) { return Vec2{centre.x + n.x * r.width * 0.5f, centre.y + n.y * r.height * 0.5f}; };

  // Outline points in the normalised square: the start of the sweep, the corners it passes, then
  // its end. Bottom origin, clockwise, amount 0.25 goes from -90° to -180° and gives (0, -1), (-1,
  // -1), (-1, 0): the lower left quadrant, in two triangles.
  std::vector<Vec2> rim;
  rim.push_back(squareEdge(a0));
  // Corners sit at 45° + k·90° in the square; include those strictly inside the sweep, in order.
  float quarter = Mathf::PI * 0.5f;
  for (int k = -8; k <= 8; ++k) {
    float corner = Mathf::PI * 0.25f + k * quarter;  // absolute angle
    float rel = (corner - a0) * dir;                 // progress along the sweep
    // The small margins drop a corner that coincides with the start or the end of the sweep, which
    // would add a triangle without area. copysign gives exact ±1 coordinates.
    if (rel > 1e-6f && rel < sweep - 1e-6f) rim.push_back({std::copysign(1.f, std::cos(corner)), std::copysign(1.f, std::sin(corner))});
  }
  // The corners were visited by increasing k; sort by progress along the sweep.
  std::sort(rim.begin() + 1, rim.end(), [&](Vec2 p, Vec2 q) {
    auto progress = [&](Vec2 v) {
      // atan2 returns angles within ±180°, so progress that comes out negative is brought back by
      // whole turns.
      float rel = (std::atan2(v.y, v.x) - a0) * dir;
      while (rel < 0.f) rel += 2.f * Mathf::PI;
      return rel;
    };
    return progress(p) < progress(q);
  });
  rim.push_back(squareEdge(a0 + dir * sweep));

  std::uint32_t ci = mesh.vertex(centre, map(centre), c);
  std::uint32_t prev = 0;
  for (std::size_t i = 0; i < rim.size(); ++i) {
    Vec2 p = toRect(rim[i]);
    std::uint32_t vi = mesh.vertex(p, map(p), c);
    if (i > 0) {
      // Keep counter-clockwise winding whichever way the fill runs.
      if (clockwise)
        mesh.triangle(ci, vi, prev);
      else
        mesh.triangle(ci, prev, vi);
    }
    prev = vi;
  }
}

void Image::populate(UiMesh& mesh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Rect r = rt->cachedRect();
  switch (type) {
    case ImageType::Simple:
      if (preserveAspect && sprite) r = fitAspect(r, sprite.size, rt->pivot);
      populateSimple(mesh, r, sprite, color);
      break;
    case ImageType::Sliced:
      populateSliced(mesh, r, sprite, color, pixelsPerUnitMultiplier, fillCenter);
      break;
    case ImageType::Filled:
      if (preserveAspect && sprite) r = fitAspect(r, sprite.size, rt->pivot);
      populateFilled(mesh, r, sprite, color, fillMethod, fillOrigin, fillClockwise, fillAmount);
      break;
  }
}

UiDrawState Image::drawState() {
  UiDrawState s;
  s.texture = sprite.texture.get();
  return s;
}

// The anchors collapse first because sizeDelta is added to the span between them; with no span it
// is the size itself. A 256 px sprite at 100 pixels per unit becomes 2.56 units.
void Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite) return;
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = sprite.size / std::max(sprite.pixelsPerUnit, 1e-6f);
}

float Image::layoutPreferredWidth() {
  if (!sprite) return 0.f;
  // A sliced image can stretch its middle, so it asks only for room for its borders: 33 + 33 px at
  // 1 pixel per unit gives 66.
  if (type == ImageType::Sliced) return (sprite.border.x + sprite.border.z) / std::max(sprite.pixelsPerUnit, 1e-6f);
  return sprite.size.x / std::max(sprite.pixelsPerUnit, 1e-6f);
}

float Image::layoutPreferredHeight() {
  if (!sprite) return 0.f;
  if (type == ImageType::Sliced) return (sprite.border.y + sprite.border.w) / std::max(sprite.pixelsPerUnit, 1e-6f);
  return sprite.size.y / std::max(sprite.pixelsPerUnit, 1e-6f);
}

void Image::describe(Fields& f) {
  Graphic::describe(f);
  f.field("sprite", &Image::sprite);
  f.field("type", &Image::type);
  f.field("fillMethod", &Image::fillMethod);
  f.field("fillOrigin", &Image::fillOrigin);
  f.field("fillClockwise", &Image::fillClockwise);
  f.field("fillAmount", &Image::fillAmount);
  f.field("fillCenter", &Image::fillCenter);
  f.field("preserveAspect", &Image::preserveAspect);
  f.field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

}  // namespace engine
