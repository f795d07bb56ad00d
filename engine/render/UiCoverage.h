#pragma once
// Where on the screen a UI draw list can leave pixels, in square tiles: the pass that lays the UI
// layer over the 3D scene reads that layer only there. No GL here, so it is tested headless.
//
//   UiCoverage tiles = UiCoverage::of(list, 540, 960);
//   for (const Rect& r : tiles.covered) …  // scene + UI;  tiles.clear: the scene alone
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace engine {

struct UiCoverage {
  // Screen pixels, top-left origin, whole tiles (cut at the screen's edges): together they cover the
  // screen once; every pixel a command's triangles touch inside its clip lies in `covered`.
  std::vector<Rect> covered, clear;

  static UiCoverage of(const UiDrawList& list, int width, int height, int tile = 32);
};

}  // namespace engine
