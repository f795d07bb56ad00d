#pragma once
// The one 2D batcher: turns a UiFrame into a UiDrawList (screen pixels). Geometry with the same
// texture, shading, clip and outline shares a command. Graphics are reordered only where it cannot
// show: each gets a depth, one more than the deepest earlier graphic it overlaps with another state
// (equal to it with the same state); commands go out by depth. So a grid of buttons with labels costs
// two commands, whatever its size, and anything stacked still draws in hierarchy order.
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class UiFrame;

struct UiBatchStats {
  int graphics = 0;  // graphics that emitted geometry
  int culled = 0;    // skipped: fully clipped or transparent
  int commands = 0;
  int vertices = 0;
  int indices = 0;
  int maxDepth = 0;
};

class UiBatcher {
 public:
  float cellSize = 64.f;  // pixels per cell of the overlap grid

  void build(const UiFrame& frame, UiDrawList& out);
  const UiBatchStats& stats() const { return stats_; }

 private:
  struct Item {
    Rect bounds;                       // pixels
    int state = 0;                     // index in states_
    int depth = 0;
    std::uint32_t firstIndex = 0, indexCount = 0;  // in indices_
    std::uint32_t stamp = 0;           // last item that tested against this one
  };
  int stateIndex(const UiDrawCommand& cmd);
  int assignDepth(std::size_t i);

  std::vector<UiDrawCommand> states_;
  std::vector<Item> items_;
  std::vector<std::uint32_t> indices_;  // per item, already offset to the item's vertices
  std::vector<std::vector<std::uint32_t>> cells_;
  int gridW_ = 0, gridH_ = 0;
  std::vector<std::uint32_t> order_;
  UiMesh mesh_;
  UiBatchStats stats_;
};

}  // namespace engine
