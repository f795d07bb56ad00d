/*
 * Turns the name of a prop kind into low-poly geometry appended to the caller's meshes. appendProp
 * picks one builder by name; the builder composes cylinders, spheres and boxes under the placement
 * matrix and takes its colours mostly from the palette. Sizes, tints and optional parts come from
 * the caller's LevelRng, whose state moves on with every draw, so adding, removing or reordering
 * draws changes how later props look. Only neonPillar and crystal write to the glow mesh.
 */
#include "content/levels/PropMeshes.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Meshes.h"

namespace content {

using namespace engine;

// Positive t moves a channel that fraction of the way to 1, negative t scales it towards 0, and
// alpha is kept. A channel of 0.4 becomes 0.7 at t = 0.5 and 0.2 at t = -0.5.
Color shade(Color c, float t) {
  auto f = [t](float v) { return t >= 0.f ? v + (1.f - v) * t : v * (1.f + t); };
  return Color(f(c.r), f(c.g), f(c.b), c.a);
}

namespace {

// The result scales a vertex first, then turns it, then moves it, all in the frame of m. The scale
// therefore doesn't stretch the position, and one result can serve as the frame of the next part.
Mat4 at(const Mat4& m, Vec3 position, Vec3 eulerDegrees = Vec3(0), Vec3 scale = Vec3(1)) {
  Mat4 r = glm::translate(m, position);
  r = r * glm::mat4_cast(quatFromEuler(eulerDegrees));
  return glm::scale(r, scale);
}

// Parts stand on their foot: a cylinder or cone of height h rises from y = 0.
void column(Mesh& out, const Mat4& m, float rBottom, float rTop, float h, int segments, Color c, Vec3 foot = Vec3(0),
            Vec3 euler = Vec3(0)) {
  Mat4 base = at(m, foot, euler);
  // The cylinder mesh is centred on its origin, so it is lifted by half its height. The lift
  // happens inside the turned frame, which makes a tilted column pivot about its foot.
  out.append(*Meshes::cylinder(rBottom, rTop, h, segments, c), glm::translate(base, Vec3(0, h * 0.5f, 0)));
}

// Unlike a column, a blob is placed by its middle: a centre lower than its y radius sinks it
// partly below the foot plane, as rock does on purpose of its numbers.
void blob(Mesh& out, const Mat4& m, Vec3 centre, Vec3 radii, Color c, int segments = 7, int rings = 5) {
  out.append(*Meshes::sphere(1.f, segments, rings, c), at(m, centre, Vec3(0), radii));
}

void tree(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  column(out, m, 0.3f, 0.24f, 1.5f, 6, p.trunk);
  Color leaves = rng.next() < 0.5f ? p.foliage : p.foliageAlt;
  // The crown starts at 1.2 while the trunk reaches 1.5, so the join is hidden inside the cone.
  column(out, m, 1.7f, 0.f, 3.8f, 7, shade(leaves, rng.range(-0.08f, 0.08f)), {0, 1.2f, 0});
}

void pine(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng, bool snow) {
  column(out, m, 0.28f, 0.22f, 1.2f, 6, p.trunk);
  Color leaves = shade(rng.next() < 0.5f ? p.foliage : p.foliageAlt, rng.range(-0.1f, 0.05f));
  for (int i = 0; i < 3; ++i) {
    // The tiers have radii 1.9, 1.45 and 1.0 and start at 1.0, 2.35 and 3.7. Each is 2.4 high, so
    // it overlaps the next by 1.05 and leaves no gap.
    float r = 1.9f - i * 0.45f, y = 1.f + i * 1.35f;
    column(out, m, r, 0.f, 2.4f, 7, leaves, {0, y, 0});
    // At 1.32 up, the tier has narrowed to 0.45 r, so a cap of 0.55 r lies outside the leaves. Its
    // tip ends 0.02 above the tier's, which keeps the green point covered.
    if (snow) column(out, m, r * 0.55f, 0.f, 1.1f, 7, p.peak, {0, y + 1.32f, 0});
  }
}

void roundTree(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  column(out, m, 0.3f, 0.22f, 2.2f, 6, p.trunk);
  Color leaves = shade(rng.next() < 0.5f ? p.foliage : p.foliageAlt, rng.range(-0.06f, 0.1f));
  blob(out, m, {0, 3.2f, 0}, {1.8f, 1.6f, 1.8f}, leaves);
  blob(out, m, {0.9f, 2.7f, 0.3f}, {1.1f, 1.f, 1.1f}, shade(leaves, 0.08f));
}

void cactus(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  Color c = shade(p.foliage, rng.range(-0.1f, 0.1f));
  float h = rng.range(2.6f, 4.f);
  column(out, m, 0.42f, 0.38f, h, 8, c);
  blob(out, m, {0, h, 0}, Vec3(0.38f), c, 8, 4);
  for (int side : {-1, 1}) {
    // A skipped arm takes no further draws, so the number of draws varies from cactus to cactus.
    if (rng.next() < 0.3f) continue;
    // With h at least 2.6 the upper bound is at least 1.6, so the range never turns round and an
    // arm leaves the trunk at least 1 below its top.
    float y = rng.range(1.f, h - 1.f), up = rng.range(0.8f, 1.4f);
    // Turned to lie along x, the elbow spans 0.25 to 1.15 from the axis: it starts inside the
    // trunk and reaches past the upright arm's axis at 1.1.
    out.append(*Meshes::cylinder(0.26f, 0.26f, 0.9f, 6, c), at(m, {side * 0.7f, y, 0}, {0, 0, 90}));
    column(out, m, 0.26f, 0.24f, up, 6, c, {side * 1.1f, y - 0.1f, 0});
    blob(out, m, {side * 1.1f, y - 0.1f + up, 0}, Vec3(0.24f), c, 6, 3);
  }
}

void rock(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  Color c = shade(p.rock, rng.range(-0.12f, 0.1f));
  // Braced arguments are evaluated left to right, so the x, y and z radii take their draws in that
  // order.
  blob(out, m, {0, 0.5f, 0}, {rng.range(1.f, 1.8f), rng.range(0.8f, 1.4f), rng.range(1.f, 1.6f)}, c, 6, 4);
  if (rng.next() < 0.6f) blob(out, m, {1.1f, 0.3f, 0.5f}, {0.7f, 0.55f, 0.6f}, shade(c, 0.06f), 5, 3);
}

void palm(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  // A trunk of leaning segments and a crown of drooping fronds.
  float lean = rng.range(6.f, 14.f);
  Mat4 seg = m;
  for (int i = 0; i < 5; ++i) {
    // Each segment's top radius equals the next one's bottom radius, so the trunk tapers without
    // steps.
    out.append(*Meshes::cylinder(0.3f - i * 0.03f, 0.27f - i * 0.03f, 1.3f, 6, shade(p.trunk, i % 2 ? 0.1f : 0.f)),
               glm::translate(seg, Vec3(0, 0.65f, 0)));
    // The tilt accumulates because seg builds on itself: a lean of 10 adds 4 degrees per joint and
    // leaves the crown at 20. Moving up 1.25 for a segment of 1.3 overlaps the joints slightly.
    seg = at(seg, {0, 1.25f, 0}, {lean * 0.4f, 0, 0});
  }
  Color leaves = rng.next() < 0.5f ? p.foliage : p.foliageAlt;
  for (int i = 0; i < 7; ++i) {
    // Fronds are about 51 degrees apart and each strays by up to 10, so neighbours keep at least
    // 31 degrees between them.
    float yaw = i * 360.f / 7.f + rng.range(-10.f, 10.f);
    Mat4 frond = at(seg, {0, 0.1f, 0}, {0, yaw, 0});
    out.append(*Meshes::box({0.9f, 0.08f, 2.6f}, shade(leaves, i % 2 ? 0.06f : -0.04f)),
               at(frond, {0, -0.35f, 1.2f}, {28.f, 0, 0}));
  }
  blob(out, seg, {0, 0.f, 0}, Vec3(0.35f), p.trunk, 6, 3);
}

void bush(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  Color c = shade(rng.next() < 0.5f ? p.foliage : p.foliageAlt, rng.range(-0.05f, 0.1f));
  blob(out, m, {0, 0.5f, 0}, {1.1f, 0.8f, 1.1f}, c, 6, 4);
  blob(out, m, {0.8f, 0.4f, 0.2f}, {0.7f, 0.6f, 0.7f}, shade(c, 0.08f), 6, 4);
  if (rng.next() < 0.5f) blob(out, m, {0.2f, 1.1f, 0.1f}, Vec3(0.18f), p.accent, 5, 3);
}

void snowman(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng&) {
  blob(out, m, {0, 0.8f, 0}, Vec3(0.9f), p.peak, 9, 6);
  blob(out, m, {0, 2.05f, 0}, Vec3(0.62f), p.peak, 9, 6);
  blob(out, m, {0, 2.95f, 0}, Vec3(0.42f), p.peak, 8, 5);
  // A quarter turn about x brings the cylinder's narrow end from +y to +z, so the nose points
  // forwards.
  out.append(*Meshes::cylinder(0.09f, 0.f, 0.5f, 6, Color::hex(0xff8c1a)), at(m, {0, 2.95f, 0.55f}, {90, 0, 0}));
  column(out, m, 0.34f, 0.34f, 0.5f, 8, Color::hex(0x222222), {0, 3.3f, 0});
  out.append(*Meshes::box({1.1f, 0.16f, 0.3f}, p.accent), at(m, {0, 2.5f, 0.1f}));
}

void mesa(Mesh& out, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  // Stacked bands of rock, each a little narrower: the desert's table mountains.
  float w = rng.range(10.f, 18.f), d = rng.range(8.f, 14.f);
  float y = 0.f;
  for (int i = 0; i < 3; ++i) {
    float h = rng.range(3.f, 6.f);
    out.append(*Meshes::box({w, h, d}, shade(i % 2 ? p.steep : p.rock, rng.range(-0.06f, 0.06f))),
               at(m, {rng.range(-1.f, 1.f), y + h * 0.5f, rng.range(-1.f, 1.f)}));
    // The next band rests on this one's top; three bands of 3 to 6 give a total height of 9 to 18.
    y += h;
    w *= 0.82f;
    d *= 0.85f;
  }
}

void neonPillar(Mesh& out, Mesh& glow, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  float h = rng.range(4.f, 9.f);
  out.append(*Meshes::box({0.8f, h, 0.8f}, Color::hex(0x1b1b2f)), at(m, {0, h * 0.5f, 0}));
  Color c = rng.next() < 0.5f ? p.accent : p.frame;
  // The glowing bands are wider than the 0.8 core, so their faces stand clear of it instead of
  // coinciding with its sides.
  glow.append(*Meshes::box({0.9f, 0.25f, 0.9f}, c), at(m, {0, h, 0}));
  glow.append(*Meshes::box({0.86f, 0.12f, 0.86f}, c), at(m, {0, h * 0.55f, 0}));
  glow.append(*Meshes::box({0.12f, h, 0.12f}, c), at(m, {0.41f, h * 0.5f, 0.41f}));
}

void crystal(Mesh& out, Mesh& glow, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  out.append(*Meshes::sphere(1.f, 6, 3, shade(p.rock, -0.3f)), at(m, {0, 0.3f, 0}, Vec3(0), {1.4f, 0.6f, 1.2f}));
  for (int i = 0; i < 3; ++i) {
    float h = rng.range(1.5f, 3.2f);
    glow.append(*Meshes::cylinder(0.35f, 0.f, h, 5, i % 2 ? p.accent : p.frame),
                at(m, {rng.range(-0.6f, 0.6f), h * 0.5f, rng.range(-0.5f, 0.5f)}, {rng.range(-18.f, 18.f), 0, rng.range(-18.f, 18.f)}));
  }
}

}  // namespace

// Kept by hand apart from the chain in appendProp: a new kind must be added to both.
const char* propKinds() { return "tree, pine, snowPine, roundTree, cactus, rock, palm, bush, snowman, mesa, neonPillar, crystal"; }

// Names match exactly, including case. An unknown kind returns before anything is appended or
// drawn from rng, so the props after it are unaffected.
bool appendProp(Mesh& solid, Mesh& glow, const std::string& kind, const Mat4& m, const LevelPalette& p, LevelRng& rng) {
  if (kind == "tree") tree(solid, m, p, rng);
  else if (kind == "pine") pine(solid, m, p, rng, false);
  else if (kind == "snowPine") pine(solid, m, p, rng, true);
  else if (kind == "roundTree") roundTree(solid, m, p, rng);
  else if (kind == "cactus") cactus(solid, m, p, rng);
  else if (kind == "rock") rock(solid, m, p, rng);
  else if (kind == "palm") palm(solid, m, p, rng);
  else if (kind == "bush") bush(solid, m, p, rng);
  else if (kind == "snowman") snowman(solid, m, p, rng);
  else if (kind == "mesa") mesa(solid, m, p, rng);
  else if (kind == "neonPillar") neonPillar(solid, glow, m, p, rng);
  else if (kind == "crystal") crystal(solid, glow, m, p, rng);
  else return false;
  return true;
}

}  // namespace content
