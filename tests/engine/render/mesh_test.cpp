#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render/Meshes.h"

using namespace engine;

namespace {

float triangleArea(const Mesh& m, std::size_t t) {
  const Vec3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]], &c = m.positions[m.indices[t + 2]];
  return glm::length(glm::cross(b - a, c - a)) * 0.5f;
}

// Every triangle winds so that cross(b - a, c - a) points along its vertices' normal, normals are unit,
// and (for a solid around `inside`) face away from it.
void expectConsistentFaces(const Mesh& m, const std::function<Vec3(const Vec3&)>& inside, const std::string& name) {
  ASSERT_EQ(m.normals.size(), m.positions.size()) << name;
  ASSERT_EQ(m.uvs.size(), m.positions.size()) << name;
  ASSERT_EQ(m.colors.size(), m.positions.size()) << name;
  ASSERT_EQ(m.indices.size() % 3, 0u) << name;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]], &c = m.positions[m.indices[t + 2]];
    Vec3 face = glm::cross(b - a, c - a);
    if (glm::length(face) < 1e-7f) continue;
    face = glm::normalize(face);
    for (int k = 0; k < 3; ++k) {
      const Vec3& n = m.normals[m.indices[t + k]];
      ASSERT_NEAR(glm::length(n), 1.f, 1e-4f) << name << " triangle " << t / 3;
      // Flat shading: a triangle's vertices share its face normal.
      ASSERT_GT(glm::dot(n, face), 0.999f) << name << " triangle " << t / 3;
    }
    if (inside) {
      Vec3 centroid = (a + b + c) / 3.f;
      ASSERT_GT(glm::dot(face, centroid - inside(centroid)), 0.f) << name << " triangle " << t / 3 << " faces inwards";
    }
  }
}

Vec3 origin(const Vec3&) { return Vec3(0); }

}  // namespace

TEST(Meshes, ClosedSolidsHaveOutwardFlatFacesAndTheirCounts) {
  struct Case {
    std::string name;
    std::shared_ptr<Mesh> mesh;
    std::size_t vertices, indices;
    Vec3 extents;
    std::function<Vec3(const Vec3&)> inside;
  };
  const int n = 12;  // rim points at multiples of 30°: the bounds reach the full radius
  const Case cases[] = {
      {"box", Meshes::box({2, 4, 6}), 24, 36, {1, 2, 3}, origin},
      // sides 4 per segment, two caps of n shared vertices fanned into n - 2 triangles
      {"cylinder", Meshes::cylinder(1, 1, 2, n), 4 * n + 2 * n, 6 * n + 2 * 3 * (n - 2), {1, 1, 1}, origin},
      {"cone", Meshes::cylinder(1, 0, 2, n), 3 * n + n, 3 * n + 3 * (n - 2), {1, 1, 1}, origin},
      {"wedge", Meshes::wedge({2, 1, 4}), 3 * 4 + 2 * 3, 3 * 6 + 2 * 3, {1, 0.5f, 2},
       [](const Vec3&) { return Vec3(0, 0.3f, 0.6f); }},
      // 7 rows of 12: the pole rows are triangles, the rest (the cylinder band among them) quads
      {"capsule", Meshes::capsule(1, 4, n, 6), n * (2 * 3 + 5 * 4), n * (2 * 3 + 5 * 6), {1, 2, 1}, origin},
      // the ring's triangles face away from the tube's axis
      {"torus", Meshes::torus(3, 0.5f, 12, 6), 12 * 6 * 4, 12 * 6 * 6, {3.5f, 0.5f * std::sin(Mathf::PI / 3), 3.5f},
       [](const Vec3& p) { return glm::normalize(Vec3(p.x, 0, p.z)) * 3.f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh->vertexCount(), c.vertices);
    EXPECT_EQ(c.mesh->indexCount(), c.indices);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.mesh->bounds().extents[a], c.extents[a], 1e-3f);
    expectConsistentFaces(*c.mesh, c.inside, c.name);
  }
}

TEST(Meshes, SpherePolesCollapseToTrianglesAndStayOnTheSurface) {
  auto s = Meshes::sphere(2.f, 8, 6);
  // Two rings of 8 triangles at the poles, 4 rings of 8 quads between.
  EXPECT_EQ(s->indexCount(), (2 * 8 + 4 * 8 * 2) * 3u);
  for (const Vec3& p : s->positions) EXPECT_NEAR(glm::length(p), 2.f, 1e-4f);
  EXPECT_NEAR(s->bounds().extents.y, 2.f, 1e-4f);
  expectConsistentFaces(*s, origin, "sphere");
}

TEST(Meshes, WedgeRisesTowardsPlusZ) {
  auto w = Meshes::wedge({2, 1, 4});
  EXPECT_NEAR(w->bounds().min().y, 0.f, 1e-5f);
  EXPECT_NEAR(w->bounds().max().y, 1.f, 1e-5f);
  // The slope's normal leans up and back, towards the low end.
  bool found = false;
  for (const Vec3& n : w->normals)
    if (n.y > 0.5f) {
      EXPECT_LT(n.z, 0.f);
      EXPECT_NEAR(n.x, 0.f, 1e-5f);
      found = true;
    }
  EXPECT_TRUE(found);
  // The high end is a back wall at +z.
  float wallHeight = 0;
  for (std::size_t i = 0; i < w->positions.size(); ++i)
    if (w->normals[i].z > 0.99f) wallHeight = std::max(wallHeight, w->positions[i].y);
  EXPECT_NEAR(wallHeight, 1.f, 1e-5f);
}

TEST(Meshes, GridAndTerrainFollowTheirInputs) {
  auto g = Meshes::planeGrid(10, 20, 4, 5, Colors::red);
  EXPECT_EQ(g->vertexCount(), 5u * 6u);
  EXPECT_EQ(g->indexCount(), 4u * 5u * 6u);
  EXPECT_NEAR(g->bounds().extents.x, 5.f, 1e-5f);
  EXPECT_NEAR(g->bounds().extents.z, 10.f, 1e-5f);
  EXPECT_EQ(g->colors[7], Colors::red);
  expectConsistentFaces(*g, [](const Vec3& p) { return p - Vec3(0, 1, 0); }, "grid");

  auto height = [](float x, float z) { return 0.1f * x + 0.05f * z * z; };
  auto t = Meshes::terrain(10, 10, 5, 5, height, [](const Vec3& c, const Vec3&) {
    return c.y > 0.6f ? Colors::white : Colors::green;
  });
  EXPECT_EQ(t->vertexCount(), 5u * 5u * 6u);
  for (const Vec3& p : t->positions) EXPECT_NEAR(p.y, height(p.x, p.z), 1e-5f);
  EXPECT_NEAR(t->bounds().max().y, height(5, 5), 1e-4f);
  bool white = false, green = false;
  for (std::size_t i = 0; i < t->positions.size(); i += 3) {
    white |= t->colors[i] == Colors::white;
    green |= t->colors[i] == Colors::green;
    EXPECT_EQ(t->colors[i], t->colors[i + 2]);  // one colour per face
  }
  EXPECT_TRUE(white && green);
  expectConsistentFaces(*t, [](const Vec3& p) { return p - Vec3(0, 1, 0); }, "terrain");
}

TEST(Meshes, ExtrusionOfAConcaveOutlineCoversExactlyItsArea) {
  // An L: 3×3 minus the 2×2 upper right, area 5; listed clockwise to show the order does not matter.
  std::vector<Vec2> l{{0, 0}, {0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}};
  std::vector<std::uint32_t> tris = Meshes::triangulate(l);
  ASSERT_EQ(tris.size(), (l.size() - 2) * 3);
  float area = 0;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    Vec2 a = l[tris[t]], b = l[tris[t + 1]], c = l[tris[t + 2]];
    float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(cross, 0.f);  // counter-clockwise
    area += cross * 0.5f;
  }
  EXPECT_NEAR(area, 5.f, 1e-5f);

  auto m = Meshes::extrude(l, 2.f);
  float capArea = 0;
  for (std::size_t t = 0; t < m->indices.size(); t += 3)
    if (m->normals[m->indices[t]].z > 0.99f) capArea += triangleArea(*m, t);
  EXPECT_NEAR(capArea, 5.f, 1e-4f);
  EXPECT_NEAR(m->bounds().extents.z, 1.f, 1e-5f);
  // Side walls face away from the L's inside: the point inside the L nearest each face's centre.
  expectConsistentFaces(*m, {}, "extrusion");
  for (std::size_t t = 0; t < m->indices.size(); t += 3) {
    Vec3 n = m->normals[m->indices[t]];
    Vec3 c = (m->positions[m->indices[t]] + m->positions[m->indices[t + 1]] + m->positions[m->indices[t + 2]]) / 3.f;
    if (std::fabs(n.z) > 0.5f) continue;
    Vec2 probe = Vec2(c.x, c.y) + Vec2(n.x, n.y) * 0.01f;  // just outside the wall
    bool insideL = probe.x > 0 && probe.y > 0 && probe.x < 3 && probe.y < 3 && !(probe.x > 1 && probe.y > 1);
    EXPECT_FALSE(insideL) << "wall at " << c.x << "," << c.y << " faces inwards";
  }
}

TEST(Meshes, ProfileExtrusionMirrorsTheOutlineOntoTheSide) {
  // Same ramp as wedge(): the profile lies in (z, y) and the width runs along x.
  auto p = Meshes::extrudeProfile({{-2, 0}, {2, 0}, {2, 1}}, 2.f);
  auto w = Meshes::wedge({2, 1, 4});
  EXPECT_EQ(p->vertexCount(), w->vertexCount());
  EXPECT_NEAR(p->bounds().extents.x, 1.f, 1e-5f);
  EXPECT_NEAR(p->bounds().extents.z, 2.f, 1e-5f);
  expectConsistentFaces(*p, [](const Vec3&) { return Vec3(0, 0.3f, 0.6f); }, "profile");
}

TEST(Mesh, AppendKeepsWindingUnderMirrorsAndRecordsSubMeshes) {
  Mesh combined;
  auto body = Meshes::box(Vec3(1));
  int first = combined.appendSubMesh(*body);
  Mat4 mirrored = glm::scale(Mat4(1.f), Vec3(-1, 1, 1));
  mirrored[3] = Vec4(3, 0, 0, 1);
  int second = combined.appendSubMesh(*body, mirrored);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  ASSERT_EQ(combined.subMeshCount(), 2u);
  EXPECT_EQ(combined.subMesh(1).firstIndex, 36u);
  EXPECT_EQ(combined.subMesh(1).indexCount, 36u);
  EXPECT_EQ(combined.subMesh(5).firstIndex, 36u);  // extra slots draw the last sub-mesh
  expectConsistentFaces(combined, [](const Vec3& p) { return Vec3(p.x > 1.5f ? 3.f : 0.f, 0, 0); }, "combined");
  EXPECT_NEAR(combined.bounds().max().x, 3.5f, 1e-5f);
}

TEST(Mesh, FlatShadingSplitsSharedVertices) {
  Mesh m;
  m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  m.indices = {0, 1, 2, 0, 3, 1};
  m.subMeshes = {{0, 3}, {3, 3}};
  m.makeFlatShaded();
  EXPECT_EQ(m.vertexCount(), 6u);
  EXPECT_EQ(m.subMesh(1).firstIndex, 3u);
  expectConsistentFaces(m, {}, "flat");
  EXPECT_NEAR(m.normals[0].y, 1.f, 1e-5f);   // cross(+z, +x) = +y
  EXPECT_NEAR(m.normals[3].x, 1.f, 1e-5f);   // cross(+y, +z) = +x
}
