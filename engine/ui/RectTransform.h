#pragma once
// The rectangle of a UI element, added beside the object's Transform. Position comes from anchors
// (fractions of the parent's rect), a pivot and an anchored position; rotation and scale come from the
// Transform's localRotation and localScale, so generic Transform tweens (scale, shakes) work on UI.
// The Transform's localPosition mirrors the pivot position in the parent's space; moving the
// Transform (tweens, setParent keeping the world pose) is folded back into anchoredPosition.
//
// Units: canvas units (the reference resolution's pixels) in UI space, which is y-up with the origin
// at the parent's pivot; screen rectangles are pixels with the origin at the top left.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Enums.h"
#include "engine/ui/UiMath.h"
#include "engine/ui/UiWorld.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class UiClipper;
class LayoutGroup;
class ContentSizeFitter;
class LayoutElement;
class ILayoutElement;

namespace ui_detail {
// Base of every UI component: belongs to the UI world of the engine current at its creation, and
// bumps that world's generation when created or destroyed.
class Tracked {
 public:
  Tracked();
  ~Tracked();
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  UiWorld& uiWorld() const { return *world_; }

 private:
  UiWorld* world_;
};
// The screen in pixels (never zero).
Vec2 screenSize();
// While a layout pass runs, layout groups may reuse sizes they measured earlier in the same pass.
class LayoutPass {
 public:
  explicit LayoutPass(UiWorld& world);
  ~LayoutPass();
  LayoutPass(const LayoutPass&) = delete;
  LayoutPass& operator=(const LayoutPass&) = delete;

 private:
  UiWorld& world_;
};
}  // namespace ui_detail

enum class RectAxis { Horizontal, Vertical };
enum class RectEdge { Left, Right, Top, Bottom };

class RectTransform final : public Component, protected ui_detail::Tracked {
  ENGINE_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};   // fraction of the parent rect; (0,0) bottom-left, (1,1) top-right
  Vec2 anchorMax{0.5f, 0.5f};   // fraction of the parent rect
  Vec2 pivot{0.5f, 0.5f};       // fraction of this rect; rotation and scale happen around it
  Vec2 anchoredPosition{0, 0};  // canvas units, pivot relative to the anchors' reference point
  Vec2 sizeDelta{100, 100};     // canvas units, size minus the span of the anchors

  // A new active game object on the UI layer with a RectTransform, under `parent` (nullptr: scene root).
  static RectTransform* create(std::string name, Transform* parent = nullptr);
  static RectTransform* create(std::string name, RectTransform* parent);
  // The RectTransform of an object, or nullptr.
  static RectTransform* of(const GameObject& go);
  // The object's RectTransform, added when missing (UI components call it as they wake). One added
  // this way gives way to a RectTransform the game adds itself later.
  static RectTransform* ensure(GameObject& go);

  // Local rect relative to the pivot (canvas units, y up). Lays out the ancestors first, so it is
  // current even between frames.
  Rect rect();
  Vec2 size();
  // Axis-aligned bounds on screen (pixels, origin top-left) of the rotated and scaled rect.
  Rect screenRect();
  // Screen corners (pixels): bottom-left, top-left, top-right, bottom-right of the rect.
  std::array<Vec2, 4> screenCorners();
  // Local rect space to screen pixels.
  Affine2 localToScreen();
  Vec2 screenToLocalPoint(Vec2 screen);
  bool containsScreenPoint(Vec2 screen);

  // Offsets of the rect's corners from the anchors (canvas units).
  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1.f) - pivot); }
  void setOffsetMin(Vec2 v);
  void setOffsetMax(Vec2 v);
  // Sets the size along an axis keeping the anchors (the rect grows around the pivot).
  void setSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors to one parent edge at an inset, with a size along that axis.
  void setInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
  // Fills the parent with an inset on every side.
  void stretchToParent(float inset = 0.f);
  // Fixed size anchored at one point of the parent (anchors = pivot = at).
  void place(Vec2 at, Vec2 position, Vec2 size);

  void setAsLastSibling();
  void setAsFirstSibling();
  void setSiblingIndex(int index);

  RectTransform* parentRect();
  Canvas* canvas();      // the nearest canvas on this object or an ancestor
  Canvas* rootCanvas();  // the outermost one

  static void describe(Fields& f);
  // Sets the pivot; offsets authored in data stay where they were (so data may give both in any order).
  void setPivotKeepingOffsets(Vec2 pivot);

  // Layout plumbing (UiSystem, layout groups, fitters).
  struct Satellites {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    Graphic* graphic = nullptr;
    UiClipper* clipper = nullptr;
    LayoutGroup* layoutGroup = nullptr;
    ContentSizeFitter* fitter = nullptr;
    LayoutElement* layoutElement = nullptr;
    struct LayoutSource {
      ILayoutElement* element;
      Component* component;  // the same object, for its enabled state
    };
    std::vector<LayoutSource> layoutElements;
  };
  const Satellites& satellites();
  // The rect this element would have in its parent's last computed rect (no layout runs).
  Rect rectInParent();
  Rect rectIn(const Rect& parentRect) const;
  // Lays this element out as a root (a root canvas, or an element without a canvas), or under a
  // parent whose own layout is current. Both sync the Transform's localPosition.
  void layoutAsRoot();
  void layoutUnder(RectTransform& parent);
  // Runs the parent's layout group and this element's size fitter, then layoutUnder(parent).
  void layoutStepUnder(RectTransform& parent);
  // Lays out the chain from the root down to this element.
  void layoutChain();
  const Rect& cachedRect() const { return rect_; }
  // Local rect space to overlay world space (screen pixels, y up, origin bottom-left).
  const Affine2& cachedWorld() const { return world_; }
  bool isRootCanvas();

 protected:
  void awake() override;

 private:
  Vec2 anchorReference(const Rect& parentRect) const;
  void syncTransform(Vec2 anchorRef);
  void applyLocalMatrix(const Affine2& parentWorld);

  bool implicit_ = false;  // added by ensure(), not by the game
  int authoredOffsets_ = 0;  // bit 0: offsetMin, bit 1: offsetMax came from data
  Vec2 authoredOffsetMin_{0, 0};
  Vec2 authoredOffsetMax_{0, 0};
  Rect rect_{};
  Affine2 world_{};
  Vec2 synced_{0, 0};
  bool hasSynced_ = false;
  Satellites sat_;
  std::uint64_t satGeneration_ = 0;
  Transform* cachedParentTransform_ = nullptr;
  RectTransform* cachedParentRect_ = nullptr;
  std::uint64_t parentGeneration_ = 0;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::RectAxis, {engine::RectAxis::Horizontal, "Horizontal"},
                  {engine::RectAxis::Vertical, "Vertical"})
ENGINE_ENUM_NAMES(engine::RectEdge, {engine::RectEdge::Left, "Left"}, {engine::RectEdge::Right, "Right"},
                  {engine::RectEdge::Top, "Top"}, {engine::RectEdge::Bottom, "Bottom"})
