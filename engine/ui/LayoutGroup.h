#pragma once
// Layout groups place (and optionally size) their active children every frame: in a row, in a
// column, or in a grid. Children are anchored to the group's top-left; a LayoutElement with
// ignoreLayout opts out. A group reports its own min/preferred/flexible sizes so groups nest.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"

namespace engine {

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;  // canvas units
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

class LayoutGroup : public Behaviour, public ILayoutElement, protected ui_detail::Tracked {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Sets the children's anchors, positions and (when controlled) sizes: widths first, then heights.
  void arrangeChildren() {
    arrangeAxis(0);
    arrangeAxis(1);
  }
  virtual void arrangeAxis(int axis) = 0;

  static void describe(Fields& f);

  // Active children that take part in layout, in sibling order.
  std::vector<RectTransform*> layoutChildren();

 protected:
  RectTransform* self();
  float ownSize(int axis);
  float alignmentOnAxis(int axis) const;
  // Offset from the top-left inner edge for content of this size along an axis (alignment applied).
  float startOffset(int axis, float requiredSpaceWithoutPadding);
  static void setChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  void awake() override { RectTransform::ensure(gameObject()); }
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0.f;  // canvas units between children
  bool childControlWidth = true;      // set children's widths from their layout sizes
  bool childControlHeight = true;     // set children's heights from their layout sizes
  bool childForceExpandWidth = true;  // children share surplus width (flexible at least 1)
  bool childForceExpandHeight = true; // children share surplus height
  bool reverseArrangement = false;    // last child first

  void arrangeAxis(int axis) override;

  static void describe(Fields& f);

  float layoutMinWidth() override { return totals(0).min; }
  float layoutPreferredWidth() override { return totals(0).preferred; }
  float layoutFlexibleWidth() override { return totals(0).flexible; }
  float layoutMinHeight() override { return totals(1).min; }
  float layoutPreferredHeight() override { return totals(1).preferred; }
  float layoutFlexibleHeight() override { return totals(1).flexible; }

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  LayoutSizes totals(int axis);
  LayoutSizes measureTotals(int axis);
  LayoutSizes childSizes(RectTransform& child, int axis);
  bool vertical_;
  LayoutSizes cachedTotals_[2];
  std::uint64_t cachedPass_[2] = {0, 0};
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  ENGINE_COMPONENT(HorizontalLayoutGroup)
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  ENGINE_COMPONENT(VerticalLayoutGroup)
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup final : public LayoutGroup {
  ENGINE_COMPONENT(GridLayoutGroup)
 public:
  Vec2 cellSize{100.f, 100.f};  // canvas units
  Vec2 spacing{0.f, 0.f};       // canvas units
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;  // fill rows first (Horizontal) or columns first
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;  // columns or rows for the fixed constraints

  void arrangeAxis(int axis) override;

  static void describe(Fields& f);

  float layoutMinWidth() override;
  float layoutPreferredWidth() override;
  float layoutMinHeight() override;
  float layoutPreferredHeight() override { return layoutMinHeight(); }
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rect to its content's layout size (e.g. a scroll view's content with a layout group).
class ContentSizeFitter final : public Behaviour, protected ui_detail::Tracked {
  ENGINE_COMPONENT(ContentSizeFitter)
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Resizes (width first, so wrapped content measures its height at the final width).
  void fit();

  static void describe(Fields& f);

 protected:
  void awake() override { RectTransform::ensure(gameObject()); }
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::GridCorner, {engine::GridCorner::UpperLeft, "UpperLeft"},
                  {engine::GridCorner::UpperRight, "UpperRight"}, {engine::GridCorner::LowerLeft, "LowerLeft"},
                  {engine::GridCorner::LowerRight, "LowerRight"})
ENGINE_ENUM_NAMES(engine::GridAxis, {engine::GridAxis::Horizontal, "Horizontal"},
                  {engine::GridAxis::Vertical, "Vertical"})
ENGINE_ENUM_NAMES(engine::GridConstraint, {engine::GridConstraint::Flexible, "Flexible"},
                  {engine::GridConstraint::FixedColumnCount, "FixedColumnCount"},
                  {engine::GridConstraint::FixedRowCount, "FixedRowCount"})
ENGINE_ENUM_NAMES(engine::FitMode, {engine::FitMode::Unconstrained, "Unconstrained"},
                  {engine::FitMode::MinSize, "MinSize"}, {engine::FitMode::PreferredSize, "PreferredSize"})
