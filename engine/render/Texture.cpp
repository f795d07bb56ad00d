/*
 * Builds texture assets in CPU memory. checker() starts from create()'s white pixels and
 * overwrites them.
 */
#include "engine/render/Texture.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Texture> Texture::create(std::string name, int width, int height, TextureFormat format) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->width = std::max(1, width);
  t->height = std::max(1, height);
  t->format = format;
  // Widened before multiplying, so large sizes do not overflow int. Filling with 255 gives opaque
  // white: a 2×2 RGBA8 texture takes 16 bytes.
  t->pixels.assign(static_cast<std::size_t>(t->width) * t->height * (format == TextureFormat::RGBA8 ? 4 : 1), 255);
  return t;
}

std::shared_ptr<Texture> Texture::checker(int size, Color a, Color b) {
  auto t = create("Checker", size, size, TextureFormat::RGBA8);
  t->linearFilter = false;
  auto put = [&](int x, int y, const Color& c) {
    std::uint8_t* p = &t->pixels[(static_cast<std::size_t>(y) * size + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f + 0.5f);
    p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f + 0.5f);
    p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f + 0.5f);
    p[3] = static_cast<std::uint8_t>(std::clamp(c.a, 0.f, 1.f) * 255.f + 0.5f);
  };
  // Doubling before the division gives 0 for the first half and 1 for the second: at size 4, x =
  // 0..3 yields 0, 0, 1, 1. An odd sum picks b, so equal colours meet diagonally.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) put(x, y, ((x * 2 / size) + (y * 2 / size)) % 2 ? b : a);
  return t;
}

}  // namespace engine
