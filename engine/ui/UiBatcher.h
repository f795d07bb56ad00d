#pragma once
// The one 2D batcher: turns a UiFrame into a UiDrawList (screen pixels). Consecutive geometry with
// the same texture, shading, clip and outline shares a command; a graphic may also join an earlier
// command with its state when nothing drawn in between overlaps it, so rows of buttons with labels
// cost two commands, not two per button.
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
};

class UiBatcher {
 public:
  // How many earlier commands a graphic may look back through to find one with its state.
  int lookback = 8;

  void build(const UiFrame& frame, UiDrawList& out);
  const UiBatchStats& stats() const { return stats_; }

 private:
  struct Batch {
    UiDrawCommand command;  // state; firstIndex/indexCount filled at the end
    Rect bounds;            // union of what it holds, pixels
    std::vector<std::uint32_t> indices;
  };
  std::vector<Batch> batches_;
  std::size_t used_ = 0;
  UiMesh mesh_;
  UiBatchStats stats_;
};

}  // namespace engine
