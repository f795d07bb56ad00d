/*
 * Measures and places the children of layout groups, and fits a rect to its own content. Axis 0 is
 * horizontal and axis 1 vertical throughout, and the horizontal axis has to be arranged first,
 * because heights can depend on the widths it sets. Rows and columns measure their children into
 * totals, then divide the real size by them; grids count cells instead. Totals are cached for one
 * layout pass, and arranging widths discards the cached height.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/ui/UiFields.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

RectTransform* LayoutGroup::self() { return RectTransform::of(gameObject()); }

// Children in hierarchy order, without those that are inactive, have no RectTransform or opt out
// of layout. Measuring and arranging both start from this list, so they agree on which children
// count.
std::vector<RectTransform*> LayoutGroup::layoutChildren() {
  std::vector<RectTransform*> out;
  Transform& t = transform();
  int n = t.childCount();
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    Transform* c = t.child(i);
    if (!c->gameObject().activeInHierarchy()) continue;
    RectTransform* rt = RectTransform::of(c->gameObject());
    if (!rt || LayoutUtility::ignoresLayout(*rt)) continue;
    out.push_back(rt);
  }
  return out;
}

float LayoutGroup::ownSize(int axis) {
  RectTransform* rt = self();
  if (!rt) return 0.f;
  const Rect& r = rt->cachedRect();
  return axis == 0 ? r.width : r.height;
}

float LayoutGroup::alignmentOnAxis(int axis) const {
  // Reads the alignment as a 3 x 3 table stored row by row: the remainder is the column, the
  // quotient the row. Value 5 gives column 2 and row 1, so 1.0 horizontally and 0.5 vertically.
  int a = static_cast<int>(childAlignment);
  return (axis == 0 ? a % 3 : a / 3) * 0.5f;
}

// Offset from the left or top edge at which a block of the given size starts. In 300 with padding
// 10 + 10, a block of 200 leaves 80, so centring starts it at 10 + 40 = 50. A block that is too
// large makes the surplus negative: 320 centred starts at -10.
float LayoutGroup::startOffset(int axis, float requiredWithoutPadding) {
  float required = requiredWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float surplus = ownSize(axis) - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * alignmentOnAxis(axis);
}

void LayoutGroup::setChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  // Vertical positions are distances from the top edge, so larger values lie further down.
  child.setInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
}

// ---------------------------------------------------------------------------------------------

LayoutSizes HorizontalOrVerticalLayoutGroup::childSizes(RectTransform& child, int axis) {
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes s;
  // A child whose size the group does not control counts with its present size as both minimum and
  // preferred, so it is neither squeezed nor grown by its own weight.
  if (!control) {
    Rect r = child.rectInParent();
    s.min = s.preferred = axis == 0 ? r.width : r.height;
    s.flexible = 0.f;
  } else {
    s = LayoutUtility::sizes(child, axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical);
  }
  // Forced expansion gives a weight of at least 1, also to uncontrolled children; for those only
  // the slot grows, not the child.
  if (expand) s.flexible = std::max(s.flexible, 1.f);
  return s;
}

LayoutSizes HorizontalOrVerticalLayoutGroup::totals(int axis) {
  std::uint64_t pass = uiWorld().pass;
  // Pass 0 never matches the cache, so such calls measure afresh. This is also why arrangeAxis can
  // discard an entry by writing 0 to it.
  if (pass != 0 && cachedPass_[axis] == pass) return cachedTotals_[axis];
  LayoutSizes t = measureTotals(axis);
  cachedTotals_[axis] = t;
  cachedPass_[axis] = pass;
  return t;
}

// Along the flow the children's sizes add up; across it the largest one decides. Three children
// preferring 50 with spacing 10 and total padding 20 come to 20 + 180 - 10 = 190 along the flow
// and 70 across it. With no children only the padding remains.
LayoutSizes HorizontalOrVerticalLayoutGroup::measureTotals(int axis) {
  float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  // True for the width of a column and for the height of a row.
  bool across = vertical_ != (axis == 1);  // measuring across the direction of flow
  LayoutSizes t{pad, pad, 0.f};
  auto children = layoutChildren();
  for (RectTransform* c : children) {
    LayoutSizes s = childSizes(*c, axis);
    if (across) {
      t.min = std::max(t.min, s.min + pad);
      t.preferred = std::max(t.preferred, s.preferred + pad);
      t.flexible = std::max(t.flexible, s.flexible);
    } else {
      t.min += s.min + spacing;
      t.preferred += s.preferred + spacing;
      t.flexible += s.flexible;
    }
  }
  // The loop added a gap after every child, but n children have n - 1 gaps.
  if (!across && !children.empty()) {
    t.min -= spacing;
    t.preferred -= spacing;
  }
  t.preferred = std::max(t.min, t.preferred);
  return t;
}

void HorizontalOrVerticalLayoutGroup::arrangeAxis(int axis) {
  float size = ownSize(axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  float align = alignmentOnAxis(axis);
  bool across = vertical_ != (axis == 1);
  auto children = layoutChildren();
  // Only the order of placement is reversed; the totals do not depend on it.
  if (reverseArrangement) std::reverse(children.begin(), children.end());

  if (across) {
    float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
    // Across the flow the children do not compete for space: each is sized and aligned on its own
    // within the padding.
    for (RectTransform* c : children) {
      LayoutSizes s = childSizes(*c, axis);
      float required = std::clamp(inner, s.min, s.flexible > 0.f ? size : std::max(s.min, s.preferred));
      float start = startOffset(axis, required);
      if (control) {
        setChildAlongAxis(*c, axis, start, required);
      } else {
        // An uncontrolled child keeps its own size and is aligned inside its slot: 100 in a slot
        // of 180, centred, sits 40 in.
        Rect r = c->rectInParent();
        float own = axis == 0 ? r.width : r.height;
        setChildAlongAxis(*c, axis, start + (required - own) * align, own);
      }
    }
    // A column has just set its children's widths, which may change their heights, so its cached
    // height total must be measured again.
    if (axis == 0) cachedPass_[1] = 0;
    return;
  }

  LayoutSizes t = totals(axis);
  float pos = axis == 0 ? padding.left : padding.top;
  float flexMul = 0.f;
  float surplus = size - t.preferred;
  // Space beyond the preferred total goes to the flexible children by weight: 400 against 300 with
  // weights 1 and 3 gives flexMul 25, so 25 and 75 extra. With no weights the children move as one
  // block by the alignment. startOffset adds the padding itself, so it is taken off here first.
  if (surplus > 0.f) {
    if (t.flexible == 0.f)
      pos = startOffset(axis, t.preferred - (axis == 0 ? padding.horizontal() : padding.vertical()));
    else
      flexMul = surplus / t.flexible;
  }
  // Between minimum and preferred, the children grow in step: a size of 150 with totals 100 and
  // 200 gives 0.5, halfway for each. Below the minimum it stays 0, and the children overflow
  // rather than shrink further. Equal totals are left out because the divisor would be zero.
  float minMaxLerp = 0.f;
  if (t.min != t.preferred) minMaxLerp = Mathf::clamp01((size - t.min) / (t.preferred - t.min));
  for (RectTransform* c : children) {
    LayoutSizes s = childSizes(*c, axis);
    float childSize = Mathf::lerpUnclamped(s.min, s.preferred, minMaxLerp) + s.flexible * flexMul;
    if (control) {
      setChildAlongAxis(*c, axis, pos, childSize);
    } else {
      Rect r = c->rectInParent();
      float own = axis == 0 ? r.width : r.height;
      setChildAlongAxis(*c, axis, pos + (childSize - own) * align, own);
    }
    // Advances by the slot, not by the child's own size, so an uncontrolled child cannot shift its
    // later siblings out of their slots.
    pos += childSize + spacing;
  }
  // New widths can change what the children need vertically (wrapped text).
  if (axis == 0) cachedPass_[1] = 0;
}

// ---------------------------------------------------------------------------------------------

namespace {
// Rounds up to whole rows or columns, with a small tolerance so that float error just above a
// whole number does not add one. 7 / 3 gives 3 and 6 / 3 gives 2.
int ceilCount(float v) { return static_cast<int>(std::ceil(v - 0.001f)); }
}  // namespace

// A flexible grid can narrow to one column; a fixed constraint sets or implies the count. Seven
// children in 3 rows need 3 columns, so cells of 100 with spacing 10 take 320 plus padding. At
// least one column is counted even when the grid is empty.
float GridLayoutGroup::layoutMinWidth() {
  int n = static_cast<int>(layoutChildren().size());
  int cols = 1;
  if (constraint == GridConstraint::FixedColumnCount) cols = constraintCount;
  else if (constraint == GridConstraint::FixedRowCount) cols = ceilCount(static_cast<float>(n) / std::max(constraintCount, 1));
  cols = std::max(cols, 1);
  return padding.horizontal() + cellSize.x * cols + spacing.x * (cols - 1);
}

float GridLayoutGroup::layoutPreferredWidth() {
  if (constraint != GridConstraint::Flexible) return layoutMinWidth();
  int n = static_cast<int>(layoutChildren().size());
  // Aims at a roughly square grid: 10 children give a root of 3.16, hence 4 columns.
  int cols = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))));
  return padding.horizontal() + cellSize.x * cols + spacing.x * (cols - 1);
}

float GridLayoutGroup::layoutMinHeight() {
  int n = static_cast<int>(layoutChildren().size());
  int rows = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    rows = ceilCount(static_cast<float>(n) / std::max(constraintCount, 1));
  } else if (constraint == GridConstraint::FixedRowCount) {
    rows = constraintCount;
  } else {
    // The row count of a flexible grid follows from its present width, so this height is right
    // only after the width has been set. One spacing is added because the last column has no gap
    // behind it: 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3 columns.
    float width = ownSize(0);
    int cols = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                        std::max(cellSize.x + spacing.x, 1e-3f))));
    rows = ceilCount(static_cast<float>(n) / cols);
  }
  rows = std::max(rows, 1);
  return padding.vertical() + cellSize.y * rows + spacing.y * (rows - 1);
}

void GridLayoutGroup::arrangeAxis(int axis) {
  auto children = layoutChildren();
  int n = static_cast<int>(children.size());
  // The clamps further down use n as their upper bound and need it to be at least 1.
  if (n == 0) return;
  if (axis == 0) {
    // Sizes first; positions come with the vertical pass when both axes are known.
    for (RectTransform* c : children) {
      // Both anchors go to the parent's top left corner, so sizeDelta alone is the size of the
      // child.
      c->anchorMin.x = c->anchorMax.x = 0.f;
      c->sizeDelta.x = cellSize.x;
      c->anchorMin.y = c->anchorMax.y = 1.f;
      c->sizeDelta.y = cellSize.y;
    }
    return;
  }
  float width = ownSize(0), height = ownSize(1);
  int countX = 1, countY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    countX = std::max(constraintCount, 1);
    countY = ceilCount(static_cast<float>(n) / countX);
  } else if (constraint == GridConstraint::FixedRowCount) {
    countY = std::max(constraintCount, 1);
    countX = ceilCount(static_cast<float>(n) / countY);
  } else {
    // A step of zero or less cannot be divided by, so the count becomes unlimited and is cut down
    // to the number of children below.
    countX = cellSize.x + spacing.x <= 0.f
                 ? INT_MAX
                 : std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                           (cellSize.x + spacing.x))));
    countY = cellSize.y + spacing.y <= 0.f
                 ? INT_MAX
                 : std::max(1, static_cast<int>(std::floor((height - padding.vertical() + spacing.y + 0.001f) /
                                                           (cellSize.y + spacing.y))));
  }
  // The corner's value splits into two flags: the remainder says start from the right, the
  // quotient start from the bottom.
  int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMain, actualX, actualY;
  if (startAxis == GridAxis::Horizontal) {
    perMain = countX;
    // Counts the columns and rows in use rather than those that would fit, so that alignment moves
    // the occupied block. Three children with room for 5 columns give 3 x 1.
    actualX = std::clamp(countX, 1, n);
    actualY = std::clamp(countY, 1, static_cast<int>(std::ceil(static_cast<float>(n) / perMain)));
  } else {
    perMain = countY;
    actualY = std::clamp(countY, 1, n);
    actualX = std::clamp(countX, 1, static_cast<int>(std::ceil(static_cast<float>(n) / perMain)));
  }
  Vec2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
  Vec2 start{startOffset(0, required.x), startOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    // The index fills the main axis first: with perMain 3, child 4 lands in column 1, row 1 when
    // filling horizontally.
    if (startAxis == GridAxis::Horizontal) {
      px = i % perMain;
      py = i / perMain;
    } else {
      px = i / perMain;
      py = i % perMain;
    }
    // Mirrors within the used columns: of 3, column 0 becomes 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    setChildAlongAxis(*children[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
    setChildAlongAxis(*children[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

// ---------------------------------------------------------------------------------------------

void ContentSizeFitter::fit() {
  RectTransform* rt = RectTransform::of(gameObject());
  RectTransform* parent = rt ? rt->parentRect() : nullptr;
  if (!rt) return;
  // Without a parent rect the anchor span counts as zero, so sizeDelta becomes the whole wanted
  // size.
  Rect pr = parent ? parent->cachedRect() : Rect{};
  auto apply = [&](int axis, FitMode mode) {
    if (mode == FitMode::Unconstrained) return;
    LayoutSizes s = LayoutUtility::sizes(*rt, axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical);
    float want = mode == FitMode::MinSize ? s.min : s.preferred;
    // The size is the anchor span plus sizeDelta, so the span is taken off. Anchors 0 to 0.5 in a
    // parent 400 wide span 200; a wanted width of 300 needs a sizeDelta of 100.
    float span = (rt->anchorMax[axis] - rt->anchorMin[axis]) * (axis == 0 ? pr.width : pr.height);
    rt->sizeDelta[axis] = want - span;
  };
  apply(0, horizontalFit);
  if (verticalFit != FitMode::Unconstrained) {
    // Children measure their heights at the widths this width gives them.
    if (parent) rt->layoutUnder(*parent);
    // The group gives its children their new widths before the height is asked for; in a row or
    // column this also discards the cached height total.
    if (LayoutGroup* g = rt->satellites().layoutGroup; g && g->isActiveAndEnabled()) g->arrangeAxis(0);
    apply(1, verticalFit);
  }
}

void LayoutGroup::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("padding", &LayoutGroup::padding, "px");
  f.field("childAlignment", &LayoutGroup::childAlignment);
}

void HorizontalOrVerticalLayoutGroup::describe(Fields& f) {
  LayoutGroup::describe(f);
  f.field("spacing", &HorizontalOrVerticalLayoutGroup::spacing, "px");
  f.field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
  f.field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
  f.field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
  f.field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
  f.field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}

void GridLayoutGroup::describe(Fields& f) {
  LayoutGroup::describe(f);
  f.field("cellSize", &GridLayoutGroup::cellSize, "px");
  f.field("spacing", &GridLayoutGroup::spacing, "px");
  f.field("startCorner", &GridLayoutGroup::startCorner);
  f.field("startAxis", &GridLayoutGroup::startAxis);
  f.field("constraint", &GridLayoutGroup::constraint);
  f.field("constraintCount", &GridLayoutGroup::constraintCount);
}

void ContentSizeFitter::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("horizontalFit", &ContentSizeFitter::horizontalFit);
  f.field("verticalFit", &ContentSizeFitter::verticalFit);
}

}  // namespace engine
