/*
 * Turns a few wave settings into three sine waves and answers height queries from them on the CPU.
 * The grid itself stays flat and is cached, so changing a wave setting needs no new mesh, while
 * changing the size or resolution does.
 */
#include "engine/render/Water.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Meshes.h"

namespace engine {

std::array<WaterWave, 3> Water::waves() const {
  // A direction too short to normalize falls back to local +x.
  Vec2 d = glm::length(waveDirection) > 1e-6f ? glm::normalize(waveDirection) : Vec2(1, 0);
  auto rotated = [&](float deg) {
    float a = deg * Mathf::Deg2Rad;
    return Vec2(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
  };
  const float lengths[3] = {1.f, 0.61f, 0.37f};
  const float heights[3] = {1.f, 0.55f, 0.3f};
  const float angles[3] = {0.f, 37.f, -61.f};
  std::array<WaterWave, 3> w;
  for (int i = 0; i < 3; ++i) {
    // The floor of 0.01 m avoids dividing by zero. A waveLength of 9 gives 2π / 9 ≈ 0.70 rad/m for
    // the first wave; multiplied by a speed of 1.6 that is about 1.12 rad/s.
    float k = 2.f * Mathf::PI / std::max(0.01f, waveLength * lengths[i]);
    w[i] = {rotated(angles[i]), waveHeight * heights[i], k, k * waveSpeed};
  }
  return w;
}

float Water::heightAt(const Vec3& worldPoint, double time) const {
  // The waves are defined in the object's own xz plane, so the point goes into local space and the
  // height comes back out to world space.
  Vec3 local = transform().inverseTransformPoint(worldPoint);
  float y = 0.f;
  for (const WaterWave& w : waves())
    y += w.amplitude * std::sin(w.wavenumber * glm::dot(w.direction, Vec2(local.x, local.z)) -
                                w.angularSpeed * static_cast<float>(time));
  return transform().transformPoint(Vec3(local.x, y, local.z)).y;
}

const Mesh& Water::mesh(int cellsPerSide) const {
  cellsPerSide = std::max(1, cellsPerSide);
  // Only one grid is cached: a call with another size or resolution replaces it, so do not keep
  // the returned reference across such calls.
  if (!mesh_ || meshSize_ != size || meshResolution_ != cellsPerSide) {
    mesh_ = Meshes::planeGrid(size.x, size.y, cellsPerSide, cellsPerSide);
    mesh_->name = "WaterGrid";
    meshSize_ = size;
    meshResolution_ = cellsPerSide;
  }
  return *mesh_;
}

Bounds Water::worldBounds() const {
  // The amplitudes add up to at most 1 + 0.55 + 0.3 = 1.85 times waveHeight, so a half-height of 2
  // holds every crest.
  Bounds local{Vec3(0), Vec3(size.x * 0.5f, waveHeight * 2.f, size.y * 0.5f)};
  return local.transformed(transform().localToWorldMatrix());
}

void Water::describe(Fields& f) {
  RendererComponent::describe(f);
  f.field("size", &Water::size, "m");
  f.computed<Water>(
      "resolution", [](const Water& w) { return w.resolution; },
      [](Water& w, const nlohmann::json& v, FieldReadContext& ctx) {
        // Read into a local first, so a rejected value leaves the resolution as it was.
        int cells = 0;
        if (!FieldCodec<int>::read(v, cells, ctx)) return false;
        if (cells < 1 || cells > 512) return ctx.fail("must be in [1, 512]");  // cells² quads
        w.resolution = cells;
        return true;
      });
  f.field("waveHeight", &Water::waveHeight, "m");
  f.field("waveLength", &Water::waveLength, "m");
  f.field("waveSpeed", &Water::waveSpeed, "m/s");
  f.field("waveDirection", &Water::waveDirection);
  f.field("shallowColor", &Water::shallowColor);
  f.field("deepColor", &Water::deepColor);
  f.field("opacity", &Water::opacity);
  f.field("specular", &Water::specular);
}

}  // namespace engine
