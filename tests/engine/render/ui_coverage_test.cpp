#include <gtest/gtest.h>

#include "engine/render/UiCoverage.h"

using namespace engine;

namespace {

// A quad (two triangles) from (x0, y0) to (x1, y1), drawn by one command with this clip.
void quad(UiDrawList& list, float x0, float y0, float x1, float y1, Rect clip = {0, 0, 1e9f, 1e9f}) {
  const auto base = static_cast<std::uint32_t>(list.vertices.size());
  for (Vec2 p : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)}) list.vertices.push_back({p, {0, 0}, Colors::white});
  UiDrawCommand cmd;
  cmd.firstIndex = static_cast<std::uint32_t>(list.indices.size());
  cmd.indexCount = 6;
  cmd.clip = clip;
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
  list.commands.push_back(cmd);
}

bool inside(const std::vector<Rect>& rects, float x, float y) {
  for (const Rect& r : rects)
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

}  // namespace

TEST(UiCoverage, TilesHoldEveryUiPixelAndCoverTheScreenOnce) {
  constexpr int w = 100, h = 70;
  UiDrawList list;
  quad(list, 40, 10, 50, 20);                  // in tile (1, 0)
  quad(list, 0, 60, 100, 200, {0, 0, 100, 64});  // a panel past the bottom, clipped to y < 64
  quad(list, 5, 5, 20, 20, {60, 0, 10, 10});     // clipped away entirely
  list.indices.push_back(999);                   // a stray index outside every command
  UiDrawCommand broken;  // indices past the vertices: skipped
  broken.firstIndex = static_cast<std::uint32_t>(list.indices.size());
  broken.indexCount = 3;
  for (std::uint32_t i : {0u, 1u, 500u}) list.indices.push_back(i);
  list.commands.push_back(broken);

  const UiCoverage c = UiCoverage::of(list, w, h);
  for (float y = 0.5f; y < h; y += 1.f)
    for (float x = 0.5f; x < w; x += 1.f) {
      const bool covered = inside(c.covered, x, y), clear = inside(c.clear, x, y);
      ASSERT_NE(covered, clear) << x << "," << y;  // exactly one of them
      const bool ui = (x >= 40 && x < 50 && y >= 10 && y < 20) || y >= 60;
      if (ui) EXPECT_TRUE(covered) << x << "," << y;
    }
  EXPECT_TRUE(inside(c.clear, 10, 10));  // under the clipped-away quad
  EXPECT_TRUE(inside(c.clear, 80, 25));
  EXPECT_FALSE(inside(c.covered, 101, 10));  // nothing past the screen

  EXPECT_TRUE(UiCoverage::of(UiDrawList{}, w, h).covered.empty());
  EXPECT_TRUE(UiCoverage::of(list, 0, h).clear.empty());
}
