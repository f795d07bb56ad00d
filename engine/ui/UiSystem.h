#pragma once
// The UI's place in the frame loop. input() (after the InputSystem's) lays the canvases out and turns
// the primary pointer into pointer events on UI objects; the renderer's overlays event draws every
// canvas, sorted by sortingOrder, through one batcher. Game code asks pointerOverUi() to ignore
// touches that belong to the UI.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiBatcher.h"
#include "engine/ui/UiFrame.h"

namespace engine {

class Renderer;

class UiSystem final : public EngineSystem {
 public:
  // Draws through the current RenderSystem's renderer, whichever it is at each frame's input phase
  // (so it may be created before or after the RenderSystem).
  UiSystem();
  // Draws through this renderer only (nullptr: none); the caller keeps it alive while attached.
  explicit UiSystem(Renderer* renderer);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The most recently created live system of the current engine; nullptr when none.
  static UiSystem* current();

  void input() override;

  // One frame's pointer state (what input() reads from Input); tests and tools may feed it directly.
  struct PointerSample {
    Vec2 position{0, 0};  // screen pixels, origin top-left
    bool held = false;    // down during this frame
    bool down = false;    // went down this frame
    bool up = false;      // went up this frame
    int pointerId = -1;   // -1 mouse, otherwise the finger id
  };
  void processPointer(const PointerSample& sample);

  // Whether the primary pointer is over a UI raycast target (as of this frame's input phase).
  bool pointerOverUi() const { return pointerOverUi_; }
  static bool isPointerOverGameObject();
  // Whether the current (or last) press began on a UI raycast target.
  bool pressStartedOverUi() const { return pressStartedOverUi_; }
  const PointerEventData& pointer() const { return data_; }

  // Hit tests against the current layout, topmost first.
  std::vector<RaycastResult> raycastAll(Vec2 screen);
  GameObject* raycastTop(Vec2 screen);

  // Lays out and flattens all canvases now.
  void updateFrame();
  const UiFrame& frame() const { return frame_; }
  // Lays out and batches everything into `out` (what the overlays event draws).
  void buildDrawList(UiDrawList& out);
  const UiBatchStats& batchStats() const { return batcher_.stats(); }

  // Switches the renderer textures upload to and overlays draw through (nullptr: none).
  void attachRenderer(Renderer* renderer);
  Renderer* renderer() const { return renderer_; }

  float dragThreshold = 10.f;  // pixels a press must move to become a drag

  // Nobody sees the screen (a headless bot or benchmark): no glyphs are warmed ahead, and a frame
  // whose pointer is neither pressed, held, released nor moved skips the layout and the hit test.
  // A finger hovers only while down, so for touches nothing a player could notice changes.
  void setUnwatched(bool unwatched) { unwatched_ = unwatched; }
  bool unwatched() const { return unwatched_; }

 private:
  void onOverlays(Renderer& r);
  void updateHover(GameObject* target);

  void followRenderSystem();

  static constexpr double kGlyphWarmSecondsPerFrame = 0.002;
  Engine& engine_;
  bool glyphsWarm_ = false;
  bool unwatched_ = false;
  UiFrame frame_;
  Renderer* renderer_ = nullptr;
  bool followsRenderSystem_ = false;
  UiBatcher batcher_;
  UiDrawList list_;
  PointerEventData data_;
  std::vector<Ref<GameObject>> hovered_;  // the entered chain, innermost first
  Vec2 lastPosition_{0, 0};
  bool hasLastPosition_ = false;
  bool pointerOverUi_ = false;
  bool pressStartedOverUi_ = false;
  bool pressActive_ = false;
};

}  // namespace engine
