#pragma once
// A texture asset for materials: CPU pixels uploaded on first use by the GL renderer (never headless).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/GpuResource.h"
#include "engine/render/Renderer.h"

namespace engine {

class Texture {
 public:
  std::string name;
  int width = 0;   // px
  int height = 0;  // px
  TextureFormat format = TextureFormat::RGBA8;
  std::vector<std::uint8_t> pixels;  // rows top to bottom; 4 or 1 bytes per pixel
  bool linearFilter = true;
  bool repeat = true;
  bool mipmaps = true;

  // Marks the pixels changed so the renderer uploads them again.
  void markModified() { ++version_; }
  std::uint64_t version() const { return version_; }

  static std::shared_ptr<Texture> create(std::string name, int width, int height, TextureFormat format);
  // A 2×2 checker, handy for debugging UVs.
  static std::shared_ptr<Texture> checker(int size, Color a, Color b);

  mutable GpuSlot gpu;  // renderer-owned

 private:
  std::uint64_t version_ = 1;
};

}  // namespace engine
