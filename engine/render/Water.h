#pragma once
// A water surface: a grid in the object's xz plane whose vertices the GPU moves with a sum of three
// travelling sine waves (time-driven), shaded flat per facet, blended over what lies beneath.
#include <array>
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/RendererComponent.h"

namespace engine {

struct WaterWave {
  Vec2 direction{1, 0};  // unit, in the object's xz plane
  float amplitude = 0;   // m
  float wavenumber = 1;  // rad/m (2π / wavelength)
  float angularSpeed = 1;  // rad/s
};

class Water : public RendererComponent {
  ENGINE_COMPONENT(Water)
 public:
  Vec2 size{120.f, 120.f};       // m along local x and z
  int resolution = 48;           // grid cells per side
  float waveHeight = 0.35f;      // m, amplitude of the largest wave
  float waveLength = 9.f;        // m, of the largest wave
  float waveSpeed = 1.6f;        // m/s phase speed
  Vec2 waveDirection{1.f, 0.35f};
  Color shallowColor{0.30f, 0.80f, 0.90f, 1.f};
  Color deepColor{0.05f, 0.40f, 0.70f, 1.f};
  float opacity = 0.82f;         // 0..1
  float specular = 0.8f;         // sun highlight strength

  // The three waves derived from the settings above.
  std::array<WaterWave, 3> waves() const;
  // Surface height (world y) at a world point at scaled time t; matches the shader.
  float heightAt(const Vec3& worldPoint, double time) const;

  const Mesh& mesh() const { return mesh(resolution); }  // the flat grid the shader displaces
  const Mesh& mesh(int cellsPerSide) const;              // the same at another resolution

  RenderKind kind() const override { return RenderKind::Water; }
  Bounds worldBounds() const override;
  static void describe(Fields& f);

 private:
  mutable std::shared_ptr<Mesh> mesh_;
  mutable Vec2 meshSize_{0, 0};
  mutable int meshResolution_ = 0;
};

}  // namespace engine
