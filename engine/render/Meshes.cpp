/*
 * Builds procedural meshes by feeding corners into a local Builder, which appends positions,
 * normals, uvs and colours in step and hands out the finished mesh. Side faces take their normal
 * from the corner order, so corners must run counter-clockwise as seen from the front; quadOutward
 * settles that order itself for the round shapes. Angles wrap with a modulo, so the last segment
 * ends on exactly the points where the first began. Profile shapes share one path: wedge calls
 * extrudeProfile, which calls extrude, which fills its caps through triangulate.
 */
#include "engine/render/Meshes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::Meshes {
namespace {

// Accumulates flat faces: each face gets its own vertices and normal.
class Builder {
 public:
  explicit Builder(std::string name, Color color) : color_(color) {
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = std::move(name);
  }
  // Appends to all four arrays at once, because a single index addresses them all and they must
  // stay equally long. Returns the index of the new vertex.
  std::uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv, const Color& c) {
    mesh_->positions.push_back(p);
    mesh_->normals.push_back(n);
    mesh_->uvs.push_back(uv);
    mesh_->colors.push_back(c);
    return static_cast<std::uint32_t>(mesh_->positions.size() - 1);
  }
  void triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& ua, const Vec2& ub, const Vec2& uc) {
    triangle(a, b, c, ua, ub, uc, color_);
  }
  void triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec2& ua, const Vec2& ub, const Vec2& uc,
                const Color& col) {
    Vec3 n = faceNormal(a, b, c);
    // The three vertices are appended back to back, so the first index is enough to derive the
    // other two.
    std::uint32_t i = vertex(a, n, ua, col);
    vertex(b, n, ub, col);
    vertex(c, n, uc, col);
    index(i, i + 1, i + 2);
  }
  // a, b, c, d around the face, front-facing order.
  void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, Vec2 ua = {0, 0}, Vec2 ub = {1, 0},
            Vec2 uc = {1, 1}, Vec2 ud = {0, 1}) {
    Vec3 n = faceNormal(a, b, c);
    // If a, b and c are collinear or two of them coincide, the first half has no normal, so the
    // other half a, c, d supplies it.
    if (glm::dot(n, n) < 1e-12f) n = faceNormal(a, c, d);
    std::uint32_t i = vertex(a, n, ua, color_);
    vertex(b, n, ub, color_);
    vertex(c, n, uc, color_);
    vertex(d, n, ud, color_);
    // Both triangles share the diagonal a-c, so a quad costs four vertices and six indices.
    index(i, i + 1, i + 2);
    index(i, i + 2, i + 3);
  }
  // As quad, but the winding is chosen so that the face points away from `inside`.
  void quadOutward(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Vec3& inside, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud) {
    // The cross product of the diagonals still gives a usable normal when one edge has shrunk to a
    // point.
    Vec3 n = glm::cross(c - a, d - b);
    // The face centre minus `inside` points outward, so a negative dot product means the order is
    // reversed. Swapping b and d turns a, b, c, d into a, d, c, b, and the uvs must move with
    // their corners.
    if (glm::dot(n, (a + b + c + d) * 0.25f - inside) < 0.f) {
      std::swap(b, d);
      std::swap(ub, ud);
    }
    // Degenerate quads at sphere poles collapse into triangles.
    if (glm::length(b - a) < 1e-6f || glm::length(c - b) < 1e-6f) {
      // Here b coincides with a or c, so it is dropped.
      triangle(a, c, d, ua, uc, ud);
    } else if (glm::length(d - c) < 1e-6f || glm::length(a - d) < 1e-6f) {
      // Here d coincides with c or a, so it is dropped.
      triangle(a, b, c, ua, ub, uc);
    } else {
      quad(a, b, c, d, ua, ub, uc, ud);
    }
  }
  void index(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
  }
  // Must come after the last vertex, since the bounds are computed here from what has been added
  // so far.
  std::shared_ptr<Mesh> finish() {
    mesh_->recalculateBounds();
    mesh_->markModified();
    return mesh_;
  }
  // Unit normal of the side from which a, b, c run counter-clockwise. A face with practically no
  // area gets a zero vector, because dividing by its length would put NaN into the mesh.
  static Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    return len > 1e-12f ? n / len : Vec3(0, 0, 0);
  }
  const Color& color() const { return color_; }

 private:
  std::shared_ptr<Mesh> mesh_;
  Color color_;
};

// Shoelace formula: positive for counter-clockwise outlines, negative for clockwise ones. The unit
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and returns 1. An empty outline returns 0, as the
// loop with the modulo never runs.
float signedArea(const std::vector<Vec2>& poly) {
  float a = 0;
  for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Twice the signed area of triangle a, b, c: positive when the path turns left at b, zero when the
// points are collinear.
float cross2(const Vec2& a, const Vec2& b, const Vec2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Expects a, b, c counter-clockwise; points on an edge count as inside.
bool insideTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return cross2(a, b, p) >= 0.f && cross2(b, c, p) >= 0.f && cross2(c, a, p) >= 0.f;
}

}  // namespace

std::shared_ptr<Mesh> box(const Vec3& size, Color color) {
  Builder b("Box", color);
  const Vec3 h = size * 0.5f;
  // For each face: normal n and tangents u, v with cross(u, v) = n.
  const Vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  const Vec3 faces[6][3] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
  for (const auto& f : faces) {
    Vec3 c = f[0] * h, u = f[1] * h, v = f[2] * h;
    // c is the face centre, and the corners run counter-clockwise around the normal. For size (2,
    // 4, 6) the +X face lies at x = 1 and spans y from -2 to 2 and z from -3 to 3.
    b.quad(c - u - v, c + u - v, c + u + v, c - u + v);
  }
  return b.finish();
}

std::shared_ptr<Mesh> cylinder(float radiusBottom, float radiusTop, float height, int segments, Color color) {
  segments = std::max(3, segments);
  Builder b(radiusTop <= 0.f ? "Cone" : "Cylinder", color);
  const float y0 = -height * 0.5f, y1 = height * 0.5f;
  auto rim = [&](int i, float r, float y) {
    // With 8 segments, i = 8 wraps to angle 0, closing the seam without rounding error. The u
    // coordinate is not wrapped and runs on to 1.
    float a = 2.f * Mathf::PI * static_cast<float>(i % segments) / static_cast<float>(segments);
    return Vec3(std::cos(a) * r, y, std::sin(a) * r);
  };
  for (int i = 0; i < segments; ++i) {
    float u0 = static_cast<float>(i) / segments, u1 = static_cast<float>(i + 1) / segments;
    if (radiusTop <= 0.f) {
      // A cone side is a single triangle, since the top edge of a quad would have no length.
      b.triangle(rim(i, radiusBottom, y0), Vec3(0, y1, 0), rim(i + 1, radiusBottom, y0), {u0, 0}, {u0, 1}, {u1, 0});
    } else {
      b.quad(rim(i, radiusBottom, y0), rim(i, radiusTop, y1), rim(i + 1, radiusTop, y1), rim(i + 1, radiusBottom, y0),
             {u0, 0}, {u0, 1}, {u1, 1}, {u1, 0});
    }
  }
  // Caps as fans over shared rim vertices.
  auto cap = [&](float r, float y, bool up) {
    // A cone has no top cap, and the uv division below needs a non-zero radius.
    if (r <= 0.f) return;
    Vec3 n(0, up ? 1.f : -1.f, 0);
    std::uint32_t first = 0;
    for (int i = 0; i < segments; ++i) {
      Vec3 p = rim(i, r, y);
      // Maps the rim from [-r, r] to uv [0, 1], so the cap shows a disc cut from the texture.
      std::uint32_t v = b.vertex(p, n, Vec2(p.x / r * 0.5f + 0.5f, p.z / r * 0.5f + 0.5f), b.color());
      if (i == 0) first = v;
    }
    for (int i = 1; i + 1 < segments; ++i) {
      // Rim angles grow from +x towards +z, which is clockwise seen from above. The upper cap
      // therefore reverses the order to face +y, while the lower one keeps it.
      if (up)
        b.index(first, first + i + 1, first + i);
      else
        b.index(first, first + i, first + i + 1);
    }
  };
  cap(radiusBottom, y0, false);
  cap(radiusTop, y1, true);
  return b.finish();
}

std::shared_ptr<Mesh> wedge(const Vec3& size, Color color) {
  const float l = size.z * 0.5f;
  // The profile is a right triangle in (z, y) with its upright edge at +z. extrudeProfile names
  // its result \"Profile\", hence the renaming afterwards.
  auto m = extrudeProfile({{-l, 0.f}, {l, 0.f}, {l, size.y}}, size.x, color);
  m->name = "Wedge";
  return m;
}

std::shared_ptr<Mesh> sphere(float radius, int longitudeSegments, int latitudeRings, Color color) {
  longitudeSegments = std::max(3, longitudeSegments);
  latitudeRings = std::max(2, latitudeRings);
  Builder b("Sphere", color);
  auto point = [&](int lon, int lat) {
    float theta = 2.f * Mathf::PI * static_cast<float>(lon % longitudeSegments) / longitudeSegments;
    // Latitude runs from -90 degrees at ring 0 to +90 at the last, so the first and last rows
    // collapse to the poles. With 4 rings the steps are -90, -45, 0, 45 and 90.
    float phi = Mathf::PI * static_cast<float>(lat) / latitudeRings - Mathf::PI * 0.5f;
    return Vec3(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)) * radius;
  };
  for (int lat = 0; lat < latitudeRings; ++lat)
    for (int lon = 0; lon < longitudeSegments; ++lon) {
      Vec2 uv0(static_cast<float>(lon) / longitudeSegments, static_cast<float>(lat) / latitudeRings);
      Vec2 uv1(static_cast<float>(lon + 1) / longitudeSegments, static_cast<float>(lat + 1) / latitudeRings);
      // The sphere is convex around the origin, so the origin serves as the inside point for each
      // face.
      b.quadOutward(point(lon, lat), point(lon + 1, lat), point(lon + 1, lat + 1), point(lon, lat + 1), Vec3(0),
                    uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y});
    }
  return b.finish();
}

std::shared_ptr<Mesh> capsule(float radius, float height, int longitudeSegments, int latitudeRings, Color color) {
  longitudeSegments = std::max(3, longitudeSegments);
  const int half = std::max(1, latitudeRings / 2);
  // Distance from the centre to each hemisphere's centre. Height 2 with radius 0.5 gives 0.5; a
  // height below twice the radius gives 0, which leaves a sphere.
  const float offset = std::max(0.f, height * 0.5f - radius);
  Builder b("Capsule", color);
  // Rows 0..half: the lower hemisphere up to its equator; rows half+1..2·half+1: the upper one from
  // its equator. The band between rows half and half+1 is the cylinder.
  auto point = [&](int lon, int row) {
    float theta = 2.f * Mathf::PI * static_cast<float>(lon % longitudeSegments) / longitudeSegments;
    bool upper = row > half;
    // With half = 4, rows 0 to 4 go from -90 to 0 degrees and rows 5 to 9 from 0 to 90. Rows 4 and
    // 5 are both equators and differ only in the sign of the offset.
    float phi = Mathf::PI * 0.5f * (upper ? static_cast<float>(row - half - 1) / half : static_cast<float>(row) / half - 1.f);
    return Vec3(std::cos(phi) * std::cos(theta) * radius, std::sin(phi) * radius + (upper ? offset : -offset),
                std::cos(phi) * std::sin(theta) * radius);
  };
  // Number of bands, one fewer than the rows of points: half for each hemisphere plus one for the
  // cylinder.
  const int rows = 2 * half + 1;
  for (int row = 0; row < rows; ++row)
    for (int lon = 0; lon < longitudeSegments; ++lon) {
      Vec2 uv0(static_cast<float>(lon) / longitudeSegments, static_cast<float>(row) / rows);
      Vec2 uv1(static_cast<float>(lon + 1) / longitudeSegments, static_cast<float>(row + 1) / rows);
      b.quadOutward(point(lon, row), point(lon + 1, row), point(lon + 1, row + 1), point(lon, row + 1), Vec3(0), uv0,
                    {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y});
    }
  return b.finish();
}

std::shared_ptr<Mesh> torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments, Color color) {
  majorSegments = std::max(3, majorSegments);
  minorSegments = std::max(3, minorSegments);
  Builder b("Torus", color);
  auto ringCenter = [&](int i) {
    float a = 2.f * Mathf::PI * static_cast<float>(i % majorSegments) / majorSegments;
    return Vec3(std::cos(a), 0, std::sin(a)) * majorRadius;
  };
  auto point = [&](int i, int j) {
    Vec3 c = ringCenter(i);
    // Normalizing a zero vector would give NaN, so a ring without radius uses a fixed direction.
    Vec3 out = majorRadius > 0.f ? glm::normalize(c) : Vec3(1, 0, 0);
    float t = 2.f * Mathf::PI * static_cast<float>(j % minorSegments) / minorSegments;
    return c + (out * std::cos(t) + Vec3(0, 1, 0) * std::sin(t)) * minorRadius;
  };
  for (int i = 0; i < majorSegments; ++i)
    for (int j = 0; j < minorSegments; ++j) {
      // The tube's axis between the two rings is "inside" for this face.
      Vec3 inside = (ringCenter(i) + ringCenter(i + 1)) * 0.5f;
      Vec2 uv0(static_cast<float>(i) / majorSegments, static_cast<float>(j) / minorSegments);
      Vec2 uv1(static_cast<float>(i + 1) / majorSegments, static_cast<float>(j + 1) / minorSegments);
      b.quadOutward(point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1), inside, uv0, {uv1.x, uv0.y},
                    uv1, {uv0.x, uv1.y});
    }
  return b.finish();
}

std::shared_ptr<Mesh> planeGrid(float sizeX, float sizeZ, int cellsX, int cellsZ, Color color) {
  cellsX = std::max(1, cellsX);
  cellsZ = std::max(1, cellsZ);
  Builder b("PlaneGrid", color);
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x) {
      float u = static_cast<float>(x) / cellsX, v = static_cast<float>(z) / cellsZ;
      // Unlike the other shapes, neighbouring cells share vertices; the grid is flat, so one
      // normal suits them all.
      b.vertex({(u - 0.5f) * sizeX, 0.f, (v - 0.5f) * sizeZ}, {0, 1, 0}, {u, v}, color);
    }
  const auto row = static_cast<std::uint32_t>(cellsX + 1);
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) {
      // Vertices lie row by row along x. With cellsX = 2 a row holds 3, so cell (1, 0) uses a = 1,
      // bb = 4, c = 5 and d = 2, and a, bb, c faces +y.
      std::uint32_t a = z * row + x, bb = (z + 1) * row + x, c = (z + 1) * row + x + 1, d = z * row + x + 1;
      b.index(a, bb, c);
      b.index(a, c, d);
    }
  return b.finish();
}

std::shared_ptr<Mesh> terrain(float sizeX, float sizeZ, int cellsX, int cellsZ, const HeightFunction& height,
                              const FaceColorFunction& faceColor) {
  cellsX = std::max(1, cellsX);
  cellsZ = std::max(1, cellsZ);
  Builder b("Terrain", Colors::white);
  // Neighbouring cells compute their common corners separately, so `height` must return the same
  // value for the same position or the surface cracks. An empty function gives flat ground.
  auto at = [&](int x, int z) {
    float px = (static_cast<float>(x) / cellsX - 0.5f) * sizeX;
    float pz = (static_cast<float>(z) / cellsZ - 0.5f) * sizeZ;
    return Vec3(px, height ? height(px, pz) : 0.f, pz);
  };
  auto uv = [&](const Vec3& p) { return Vec2(p.x / sizeX + 0.5f, p.z / sizeZ + 0.5f); };
  auto tri = [&](const Vec3& p, const Vec3& q, const Vec3& r) {
    Vec3 n = Builder::faceNormal(p, q, r);
    // The colour function sees the unit normal, so it can choose by slope as well as by position.
    Color c = faceColor ? faceColor((p + q + r) / 3.f, n) : Colors::white;
    b.triangle(p, q, r, uv(p), uv(q), uv(r), c);
  };
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) {
      Vec3 a = at(x, z), bb = at(x, z + 1), c = at(x + 1, z + 1), d = at(x + 1, z);
      // Alternating diagonals avoid the striped look of a regular split.
      if ((x + z) % 2 == 0) {
        tri(a, bb, c);
        tri(a, c, d);
      } else {
        tri(a, bb, d);
        tri(bb, c, d);
      }
    }
  return b.finish();
}

std::vector<std::uint32_t> triangulate(const std::vector<Vec2>& polygon) {
  std::vector<std::uint32_t> out;
  const std::size_t n = polygon.size();
  if (n < 3) return out;
  std::vector<std::uint32_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint32_t>(i);
  // Only the index list is reversed, so the results still refer to the caller's order while the
  // clipping below can assume counter-clockwise corners.
  if (signedArea(polygon) < 0.f) std::reverse(idx.begin(), idx.end());
  std::size_t guard = 0;
  // Each pass clips one corner or ends the loop. For the unit square the first pass emits 3, 0, 1
  // and leaves 1, 2, 3 for the final triangle.
  while (idx.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < idx.size(); ++i) {
      std::size_t ip = (i + idx.size() - 1) % idx.size(), in = (i + 1) % idx.size();
      const Vec2 &a = polygon[idx[ip]], &b = polygon[idx[i]], &c = polygon[idx[in]];
      if (cross2(a, b, c) <= 1e-12f) continue;  // reflex or degenerate corner
      bool ear = true;
      for (std::size_t k = 0; k < idx.size() && ear; ++k) {
        if (k == ip || k == i || k == in) continue;
        const Vec2& p = polygon[idx[k]];
        // Points at the same position as a corner are ignored, otherwise a repeated point would
        // block the ear it belongs to.
        if (p != a && p != b && p != c && insideTriangle(p, a, b, c)) ear = false;
      }
      if (!ear) continue;
      out.insert(out.end(), {idx[ip], idx[i], idx[in]});
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      // The erase shifts the remaining corners, so the search starts over with fresh neighbours.
      break;
    }
    if (!clipped) break;  // not a simple polygon; keep what was found
  }
  // A complete run yields n - 2 triangles. Otherwise the caller gets the ears found so far.
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  else log::warn("triangulate: polygon of {} points is not simple; cap left open", n);
  return out;
}

std::shared_ptr<Mesh> extrude(const std::vector<Vec2>& outline, float depth, Color color) {
  Builder b("Extrusion", color);
  if (outline.size() < 3) {
    log::error("Meshes::extrude: an outline needs at least 3 points, got {}", outline.size());
    return b.finish();
  }
  std::vector<Vec2> poly = outline;
  // The side quads face outward only for a counter-clockwise outline, so a clockwise one is
  // reversed in the local copy.
  if (signedArea(poly) < 0.f) std::reverse(poly.begin(), poly.end());
  const float h = depth * 0.5f;
  const std::size_t n = poly.size();
  float perimeter = 0.f;
  for (std::size_t i = 0; i < n; ++i) perimeter += glm::length(poly[(i + 1) % n] - poly[i]);
  float run = 0.f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& p = poly[i];
    const Vec2& q = poly[(i + 1) % n];
    // u follows the distance walked along the outline, so texture density stays even across edges
    // of different length. A unit square gets 0, 0.25, 0.5, 0.75 and 1.
    float u0 = run / perimeter;
    run += glm::length(q - p);
    float u1 = run / perimeter;
    b.quad({p, -h}, {q, -h}, {q, h}, {p, h}, {u0, 0}, {u1, 0}, {u1, 1}, {u0, 1});
  }
  Vec2 mn = poly[0], mx = poly[0];
  for (const Vec2& p : poly) {
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  // The lower limit keeps the cap uvs from dividing by zero when the outline has no width or
  // height.
  Vec2 span = glm::max(mx - mn, Vec2(1e-6f));
  std::vector<std::uint32_t> tris = triangulate(poly);
  for (float z : {h, -h}) {
    Vec3 nrm(0, 0, z > 0 ? 1.f : -1.f);
    std::vector<std::uint32_t> base(n);
    // Each cap gets its own copy of the outline, because its normal differs from those of the
    // sides and of the other cap. `base` maps outline indices to mesh indices.
    for (std::size_t i = 0; i < n; ++i) base[i] = b.vertex({poly[i], z}, nrm, (poly[i] - mn) / span, color);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
      if (z > 0)
        b.index(base[tris[t]], base[tris[t + 1]], base[tris[t + 2]]);
      else
        b.index(base[tris[t]], base[tris[t + 2]], base[tris[t + 1]]);
    }
  }
  return b.finish();
}

std::shared_ptr<Mesh> extrudeProfile(const std::vector<Vec2>& profileZY, float width, Color color) {
  auto flat = extrude(profileZY, width, color);
  // (z, y, x) of the extrusion → (x, y, z): a mirror, so append flips the winding back.
  Mat4 swap(0.f);
  // Matrix columns are the images of the axes: an extrusion point (2, 1, 0.5) lands at (0.5, 1,
  // 2).
  swap[0] = Vec4(0, 0, 1, 0);  // extrusion x (profile z) → world z
  swap[1] = Vec4(0, 1, 0, 0);
  swap[2] = Vec4(1, 0, 0, 0);  // extrusion z (depth) → world x
  swap[3] = Vec4(0, 0, 0, 1);
  auto m = std::make_shared<Mesh>();
  m->name = "Profile";
  m->append(*flat, swap);
  return m;
}

}  // namespace engine::Meshes
