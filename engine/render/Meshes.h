#pragma once
// Procedural mesh builders. Every mesh is flat-shaded (faces keep their own normals) and has its
// bounds computed; `color` fills the vertex colours. Sizes in metres, segment counts clamped to
// sane minimums.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace engine::Meshes {

// Centred box. 24 vertices, 36 indices.
std::shared_ptr<Mesh> box(const Vec3& size, Color color = Colors::white);
// Along y, centred; radiusTop 0 makes a cone. Wheels are rotated onto their axle by the caller.
std::shared_ptr<Mesh> cylinder(float radiusBottom, float radiusTop, float height, int segments,
                               Color color = Colors::white);
// A ramp: x ∈ [-w/2, w/2], y ∈ [0, h], z ∈ [-l/2, l/2], rising from height 0 at -z to h at +z.
std::shared_ptr<Mesh> wedge(const Vec3& size, Color color = Colors::white);
// UV sphere, centred.
std::shared_ptr<Mesh> sphere(float radius, int longitudeSegments, int latitudeRings, Color color = Colors::white);
// Along y, centred: a cylinder with hemispherical ends; height is the whole length (at least 2 × radius).
std::shared_ptr<Mesh> capsule(float radius, float height, int longitudeSegments, int latitudeRings,
                              Color color = Colors::white);
// A ring around the y axis in the xz plane.
std::shared_ptr<Mesh> torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments,
                            Color color = Colors::white);
// A grid in the xz plane at y = 0 facing +y, centred.
std::shared_ptr<Mesh> planeGrid(float sizeX, float sizeZ, int cellsX, int cellsZ, Color color = Colors::white);

using HeightFunction = std::function<float(float x, float z)>;
// Per-face colour from the face centre and its normal.
using FaceColorFunction = std::function<Color(const Vec3& center, const Vec3& normal)>;
// Height field over a centred xz grid; two triangles per cell, each with its own normal and colour.
std::shared_ptr<Mesh> terrain(float sizeX, float sizeZ, int cellsX, int cellsZ, const HeightFunction& height,
                              const FaceColorFunction& faceColor = {});
// Extrudes a simple polygon (counter-clockwise in the xy plane, concave allowed) along z, from
// -depth/2 to depth/2, with both caps.
std::shared_ptr<Mesh> extrude(const std::vector<Vec2>& outline, float depth, Color color = Colors::white);
// As extrude, but the outline lies in the zy plane (z forward, y up) and the depth runs along x: a
// side profile, e.g. a ramp with a curved lip.
std::shared_ptr<Mesh> extrudeProfile(const std::vector<Vec2>& profileZY, float width, Color color = Colors::white);

// Triangulates a simple polygon by ear clipping; indices into `polygon`, counter-clockwise triangles.
std::vector<std::uint32_t> triangulate(const std::vector<Vec2>& polygon);

}  // namespace engine::Meshes
