/*
 * Splits the screen into tiles, marks those that the draw list's triangles may touch, and turns
 * the marks into rectangles. Marking uses each triangle's bounding box, so a tile may count as
 * covered though the triangle misses it, which costs work but loses no pixels.
 */
#include "engine/render/UiCoverage.h"

#include <algorithm>
#include <cmath>

namespace engine {

UiCoverage UiCoverage::of(const UiDrawList& list, int width, int height, int tile) {
  UiCoverage out;
  if (width <= 0 || height <= 0 || tile <= 0) return out;
  // Rounded up so that a partial tile at the edge counts: 540 pixels in tiles of 32 make 17
  // columns.
  const int cols = (width + tile - 1) / tile, rows = (height + tile - 1) / tile;
  std::vector<char> mask(static_cast<std::size_t>(cols) * rows, 0);
  for (const UiDrawCommand& cmd : list.commands) {
    // Added as size_t so the sum cannot wrap, then cut to the indices that exist; a trailing
    // incomplete triangle is ignored.
    const std::size_t end = std::min<std::size_t>(list.indices.size(), std::size_t{cmd.firstIndex} + cmd.indexCount);
    for (std::size_t i = cmd.firstIndex; i + 2 < end; i += 3) {
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      bool valid = true;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t v = list.indices[i + k];
        if (v >= list.vertices.size()) {
          valid = false;
          break;
        }
        const Vec2 p = list.vertices[v].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      if (!valid) continue;
      // Inside the clip, a pixel wider on each side: a triangle's edge pixels take its colour too.
      x0 = std::max(x0, cmd.clip.x) - 1.f, y0 = std::max(y0, cmd.clip.y) - 1.f;
      x1 = std::min(x1, cmd.clip.x + cmd.clip.width) + 1.f, y1 = std::min(y1, cmd.clip.y + cmd.clip.height) + 1.f;
      if (!(x1 > x0 && y1 > y0) || x1 <= 0.f || y1 <= 0.f || x0 >= width || y0 >= height) continue;
      // Both end tiles are included. A triangle from x = 33 to 63 widens to 32..64 and marks
      // columns 1 and 2.
      const int tx0 = std::clamp(static_cast<int>(std::floor(x0)) / tile, 0, cols - 1);
      const int ty0 = std::clamp(static_cast<int>(std::floor(y0)) / tile, 0, rows - 1);
      const int tx1 = std::clamp(static_cast<int>(std::ceil(x1)) / tile, 0, cols - 1);
      const int ty1 = std::clamp(static_cast<int>(std::ceil(y1)) / tile, 0, rows - 1);
      for (int ty = ty0; ty <= ty1; ++ty)
        std::fill(mask.begin() + ty * cols + tx0, mask.begin() + ty * cols + tx1 + 1, 1);
    }
  }
  // Runs of tiles along each row.
  for (int ty = 0; ty < rows; ++ty) {
    const float y = static_cast<float>(ty * tile), h = static_cast<float>(std::min(tile, height - ty * tile));
    for (int tx = 0; tx < cols;) {
      // Equal neighbours merge into one rectangle. At width 120, marks 0 1 1 0 give a clear 0..32,
      // a covered 32..96 and a clear 96..120, the last cut at the screen's edge.
      const char on = mask[static_cast<std::size_t>(ty) * cols + tx];
      int run = tx;
      while (run < cols && mask[static_cast<std::size_t>(ty) * cols + run] == on) ++run;
      const float x = static_cast<float>(tx * tile), w = static_cast<float>(std::min(run * tile, width) - tx * tile);
      (on ? out.covered : out.clear).push_back({x, y, w, h});
      tx = run;
    }
  }
  return out;
}

}  // namespace engine
