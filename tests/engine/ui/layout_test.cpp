// Rect layout: anchors and pivots, the canvas scaler, Transform rotation/scale/moves, layout groups.
#include "ui_fixture.h"

using namespace engine;
using uitest::expectRect;

namespace {

// Builds small RectTransform trees under a root canvas, changes their layout inputs and checks the
// rectangle that comes out. Screen rects are pixels with the origin at the top left, while rect()
// is relative to the pivot with y up. Plain anchor and transform changes are read back straight
// away, because the rect queries work without a frame in between. Tests with layout groups, a size
// fitter or tweens call frames() first, since those act while the engine runs.
struct Layout : uitest::UiFixture {};

// One row of the anchor table: five layout inputs and the same resulting rectangle in both
// coordinate systems, so an error in the y flip shows up apart from an error in the size.
struct AnchorCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expectScreen;  // pixels, origin top-left, on a 1000×500 screen at one unit per pixel
  Rect expectLocal;   // rect(), relative to the pivot, y up
};

// Size is the anchor span plus sizeDelta, and anchoredPosition runs from the anchor reference to
// the pivot. For "stretch with insets" the span is 1000×500, so the size is 980×460 and the
// centred pivot puts the local corner at (-490, -230). For "top-right" the pivot lands at (990,
// 480) measured upwards, so the top edge is 500 - 480 = 20 pixels down the screen.
const AnchorCase kAnchorCases[] = {
    {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}, {-50, -25, 100, 50}},
    {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 430, 100, 50}, {0, 0, 100, 50}},
    {"top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {890, 20, 100, 50}, {-100, -50, 100, 50}},
    {"stretch with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {10, 20, 980, 460}, {-490, -230, 980, 460}},
    {"top strip", {0, 1}, {1, 1}, {.5f, 1}, {0, -30}, {-100, 80}, {50, 30, 900, 80}, {-450, -80, 900, 80}},
    {"pivot top-left at a quarter", {.25f, .5f}, {.25f, .5f}, {0, 1}, {0, 0}, {200, 100}, {250, 250, 200, 100}, {0, -100, 200, 100}},
    {"stretch off-centre pivot", {0, 0}, {1, 0}, {0, 0}, {30, 40}, {-60, 100}, {30, 360, 940, 100}, {0, 0, 940, 100}},
};

}  // namespace

TEST_F(Layout, AnchorsPivotAndSizeGiveTheRect) {
  // The fixture starts at 1000×1000; an unequal width and height keeps a mixed-up axis from
  // passing unnoticed.
  Screen::set(1000, 500);
  RectTransform* root = canvas();
  for (const AnchorCase& c : kAnchorCases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own sibling under the same root, so no case inherits values from the one
    // before.
    RectTransform* rt = RectTransform::create(c.name, root);
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    expectRect(rt->screenRect(), c.expectScreen.x, c.expectScreen.y, c.expectScreen.width, c.expectScreen.height);
    expectRect(rt->rect(), c.expectLocal.x, c.expectLocal.y, c.expectLocal.width, c.expectLocal.height);
  }
}

TEST_F(Layout, ChildrenLayOutInTheirParentsRect) {
  Screen::set(1000, 500);
  RectTransform* root = canvas();
  RectTransform* panel = RectTransform::create("panel", root);
  panel->sizeDelta = {400, 200};
  RectTransform* corner = RectTransform::create("corner", panel);
  // The first argument serves as anchor and pivot alike: the 50×50 box has its lower right corner
  // on the panel's. The panel covers x 300 to 700 and y 150 to 350, hence (650, 300).
  corner->place({1, 0}, {0, 0}, {50, 50});
  expectRect(corner->screenRect(), 650, 300, 50, 50);
  // Moving the parent moves the child, even between frames.
  panel->anchoredPosition = {100, 0};
  expectRect(corner->screenRect(), 750, 300, 50, 50);
  // Each call fixes one axis, so both are needed. The panel now starts at (400, 150), and the
  // insets 20 and 10 are added to that corner.
  corner->setInsetAndSizeFromParentEdge(RectEdge::Top, 10, 30);
  corner->setInsetAndSizeFromParentEdge(RectEdge::Left, 20, 60);
  expectRect(corner->screenRect(), 400 + 20, 150 + 10, 60, 30);
  corner->stretchToParent(5);
  // Five units come off each side of the 400×200 panel, leaving 390×190.
  expectRect(corner->screenRect(), 405, 155, 390, 190);
}

// The expected scales follow from a 1080×1920 reference. Match 0 uses the width ratio and match 1
// the height ratio, with a geometric blend between them. Expand takes the smaller ratio and Shrink
// the larger, so 1920×1080 gives 0.5625 and 1.7778.
TEST_F(Layout, CanvasScalerFollowsTheScreen) {
  struct Case {
    int w, h;
    ScreenMatchMode mode;
    float match, scale;
  };
  const Case cases[] = {
      {540, 960, ScreenMatchMode::MatchWidthOrHeight, 0.f, 0.5f},
      {1080, 1920, ScreenMatchMode::MatchWidthOrHeight, 0.3f, 1.f},
      {1920, 1080, ScreenMatchMode::MatchWidthOrHeight, 0.f, 1920.f / 1080.f},
      {1920, 1080, ScreenMatchMode::MatchWidthOrHeight, 1.f, 1080.f / 1920.f},
      {1920, 1080, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.f},  // geometric mean of the two
      {720, 1280, ScreenMatchMode::MatchWidthOrHeight, 1.f, 1280.f / 1920.f},
      {1920, 1080, ScreenMatchMode::Expand, 0.f, 1080.f / 1920.f},
      {1920, 1080, ScreenMatchMode::Shrink, 0.f, 1920.f / 1080.f},
  };
  Canvas* c = ui::createCanvas("Scaled");
  auto* scaler = c->gameObject().getComponent<CanvasScaler>();
  scaler->maxAspect = 0.f;  // covers every screen
  RectTransform* root = RectTransform::of(c->gameObject());
  RectTransform* full = RectTransform::create("full", root);
  full->stretchToParent();
  RectTransform* box = RectTransform::create("box", root);
  box->sizeDelta = {540, 100};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " match " << k.match);
    Screen::set(k.w, k.h);
    scaler->screenMatchMode = k.mode;
    scaler->matchWidthOrHeight = k.match;
    // No frame runs between changing the screen or scaler and this query, so the scale has to be
    // worked out on demand.
    EXPECT_NEAR(c->effectiveScaleFactor(), k.scale, 1e-4);
    expectRect(full->screenRect(), 0, 0, static_cast<float>(k.w), static_cast<float>(k.h), 1e-2f);
    // The canvas is measured in units, so its width is the pixel width divided by the scale: 1920
    // / 0.5625 is about 3413 units.
    EXPECT_NEAR(root->rect().width, k.w / k.scale, 1e-2);
    EXPECT_NEAR(box->screenRect().width, 540.f * k.scale, 1e-2);
  }
}

TEST_F(Layout, TransformRotationAndScaleShapeTheScreenRect) {
  RectTransform* root = canvas();
  RectTransform* rt = RectTransform::create("spin", root);
  rt->sizeDelta = {200, 100};
  rt->transform().setLocalEulerAngles({0, 0, 90});
  // screenRect() is the axis-aligned box around the turned element: 200×100 at 90 degrees becomes
  // 100×200 about the centre (500, 500).
  expectRect(rt->screenRect(), 450, 400, 100, 200, 1e-2f);
  rt->transform().setLocalEulerAngles({0, 0, 0});
  // A generic Transform tween scales a UI element around its pivot.
  Tween::scale(rt->transform(), Vec3(2.f), 0.1f);
  // Twelve frames are 0.2 s, twice the tween's length, so the scale has reached 2.
  frames(12);
  expectRect(rt->screenRect(), 300, 400, 400, 200, 1e-2f);
  // Children inherit it.
  RectTransform* child = RectTransform::create("child", rt);
  child->place({0, 0}, {0, 0}, {10, 10});
  // The child's 10 units double to 20 pixels, and its lower left corner sits on the scaled
  // parent's at (300, 600), so its top is at 580.
  expectRect(child->screenRect(), 300, 580, 20, 20, 1e-2f);
}

TEST_F(Layout, MovingTheTransformMovesTheAnchoredPosition) {
  RectTransform* root = canvas();
  RectTransform* rt = RectTransform::create("mover", root);
  rt->anchoredPosition = {10, 20};
  rt->sizeDelta = {100, 100};
  // The result is dropped on purpose: the query brings the transform's local position into line
  // with anchoredPosition before it is read.
  rt->rect();
  Vec3 lp = rt->transform().localPosition();
  EXPECT_EQ(Vec2(lp), Vec2(10, 20));
  rt->transform().setLocalPosition({60, 20, 0});
  // The same query in the other direction: it carries the moved transform back into
  // anchoredPosition.
  rt->rect();
  EXPECT_EQ(rt->anchoredPosition, Vec2(60, 20));

  // A shake ends where it began.
  Tween::shakePosition(rt->transform(), 0.3f, Vec3(30, 30, 0));
  // Five frames are about 0.08 s, well inside the 0.3 s shake; the 30 that follow take it past the
  // end.
  frames(5);
  EXPECT_NE(rt->anchoredPosition, Vec2(60, 20));
  frames(30);
  EXPECT_NEAR(rt->anchoredPosition.x, 60.f, 1e-3);
  EXPECT_NEAR(rt->anchoredPosition.y, 20.f, 1e-3);

  // Reparenting that keeps the world pose keeps the screen rect.
  RectTransform* other = RectTransform::create("other", root);
  other->place({0, 0}, {100, 100}, {300, 300});
  Rect before = rt->screenRect();
  // Brings the new parent's transform up to date first, because keeping the world pose means
  // computing a local pose against it.
  other->rect();
  rt->transform().setParent(&other->transform(), true);
  Rect after = rt->screenRect();
  expectRect(after, before.x, before.y, before.width, before.height, 1e-2f);
}

// Padding takes 10 from each side and 20 from top and bottom, so children are 380 wide. They start
// at y 20, then 20 + 100 + 5 = 125, then 125 + 200 + 5 = 330.
TEST_F(Layout, VerticalGroupStacksChildrenFromTheTop) {
  RectTransform* root = canvas();
  RectTransform* panel = RectTransform::create("panel", root);
  panel->place({0, 1}, {0, 0}, {400, 1000});
  auto* g = panel->gameObject().addComponent<VerticalLayoutGroup>();
  g->padding = {10, 10, 20, 20};
  g->spacing = 5;
  // With expansion on, the panel's spare height would be shared out and the items would not keep
  // their preferred heights.
  g->childForceExpandHeight = false;
  std::vector<RectTransform*> kids;
  for (float h : {100.f, 200.f, 50.f}) {
    RectTransform* k = RectTransform::create("item", panel);
    k->gameObject().addComponent<LayoutElement>()->preferredHeight = h;
    kids.push_back(k);
  }
  // Inactive children and ignoreLayout ones take no space.
  RectTransform* hidden = RectTransform::create("hidden", panel);
  hidden->gameObject().setActive(false);
  RectTransform* free = RectTransform::create("free", panel);
  free->gameObject().addComponent<LayoutElement>()->ignoreLayout = true;
  // Puts the ignored child between the first two items, so a group that merely skipped it at the
  // end of the list would fail.
  free->transform().setSiblingIndex(1);
  free->place({0, 1}, {0, 0}, {7, 7});
  frames();
  expectRect(kids[0]->screenRect(), 10, 20, 380, 100);
  expectRect(kids[1]->screenRect(), 10, 125, 380, 200);
  expectRect(kids[2]->screenRect(), 10, 330, 380, 50);
  expectRect(free->screenRect(), 0, 0, 7, 7);
  EXPECT_NEAR(g->layoutPreferredHeight(), 20 + 100 + 5 + 200 + 5 + 50 + 20, 1e-3);

  // Centred alignment without expansion puts the block in the middle.
  g->childAlignment = TextAnchor::MiddleCenter;
  g->childControlWidth = false;
  // The group no longer sets widths, so the items keep their own 100. Centred in the padded 380
  // they start at 10 + 140 = 150.
  for (RectTransform* k : kids) k->sizeDelta.x = 100;
  frames();
  float block = 100 + 5 + 200 + 5 + 50;
  // The block is 360 high and 960 remains inside the padding, so it starts at 20 + 300 = 320.
  EXPECT_NEAR(kids[0]->screenRect().y, 20 + (1000 - 40 - block) / 2, 1e-3);
  EXPECT_NEAR(kids[0]->screenRect().x, 150, 1e-3);
}

TEST_F(Layout, HorizontalGroupSharesSurplusByFlexibleWeight) {
  RectTransform* root = canvas();
  RectTransform* row = RectTransform::create("row", root);
  row->place({0, 1}, {0, 0}, {600, 80});
  auto* g = row->gameObject().addComponent<HorizontalLayoutGroup>();
  g->childForceExpandWidth = false;
  std::vector<RectTransform*> kids;
  for (float flex : {0.f, 1.f, 2.f}) {
    RectTransform* k = RectTransform::create("cell", row);
    auto* le = k->gameObject().addComponent<LayoutElement>();
    le->preferredWidth = 100;
    le->flexibleWidth = flex;
    kids.push_back(k);
  }
  frames();
  // The preferred widths use 300 of 600. The other 300 is split 0:1:2, giving widths of 100, 200
  // and 300.
  expectRect(kids[0]->screenRect(), 0, 0, 100, 80);
  expectRect(kids[1]->screenRect(), 100, 0, 200, 80);
  expectRect(kids[2]->screenRect(), 300, 0, 300, 80);
  // Too little room: sizes shrink from preferred towards min.
  for (RectTransform* k : kids) k->gameObject().getComponent<LayoutElement>()->minWidth = 50;
  row->sizeDelta.x = 225;
  frames();
  // The row lies halfway between the total minimum of 150 and the total preferred 300, so each
  // cell lies halfway between 50 and 100.
  for (RectTransform* k : kids) EXPECT_NEAR(k->screenRect().width, 75, 1e-3);
}

TEST_F(Layout, GridPlacesCellsRowByRow) {
  RectTransform* root = canvas();
  RectTransform* grid = RectTransform::create("grid", root);
  grid->place({0, 1}, {0, 0}, {500, 500});
  auto* g = grid->gameObject().addComponent<GridLayoutGroup>();
  g->cellSize = {100, 50};
  g->spacing = {10, 5};
  g->constraint = GridConstraint::FixedColumnCount;
  g->constraintCount = 3;
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(RectTransform::create("cell", grid));
  frames();
  expectRect(cells[0]->screenRect(), 0, 0, 100, 50);
  // Cell 4 is column 1 of row 1 when counting from zero, so it starts at one cell plus one gap
  // each way: 110 and 55.
  expectRect(cells[4]->screenRect(), 110, 55, 100, 50);
  expectRect(cells[6]->screenRect(), 0, 110, 100, 50);
  EXPECT_NEAR(g->layoutPreferredHeight(), 3 * 50 + 2 * 5, 1e-3);
  EXPECT_NEAR(g->layoutPreferredWidth(), 3 * 100 + 2 * 10, 1e-3);
  // Starting at the lower right, filling columns first.
  g->startCorner = GridCorner::LowerRight;
  g->startAxis = GridAxis::Vertical;
  g->constraint = GridConstraint::FixedRowCount;
  g->constraintCount = 2;
  frames();
  // 7 cells in 2 rows = 4 columns; cell 0 is bottom-right of the block.
  expectRect(cells[0]->screenRect(), 3 * 110, 55, 100, 50);
  // Filling along the vertical axis from a lower corner moves up, so cell 1 sits above cell 0 in
  // the same last column.
  expectRect(cells[1]->screenRect(), 3 * 110, 0, 100, 50);
}

TEST_F(Layout, ContentSizeFitterSizesToTheGroupsContent) {
  RectTransform* root = canvas();
  RectTransform* content = RectTransform::create("content", root);
  content->anchorMin = {0, 1};
  content->anchorMax = {1, 1};
  content->pivot = {0.5f, 1};
  // The width comes from the stretched anchors, 1000 units. The height is left at zero for the
  // fitter to set, and the top pivot makes it grow downwards.
  content->sizeDelta = {0, 0};
  auto* g = content->gameObject().addComponent<VerticalLayoutGroup>();
  g->spacing = 10;
  g->childForceExpandHeight = false;
  content->gameObject().addComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
  for (int i = 0; i < 4; ++i) RectTransform::create("row", content)->gameObject().addComponent<LayoutElement>()->preferredHeight = 90;
  // Wrapped text measures its height at the width the group gives it.
  Text* t = ui::createText(*content, "para", "word word word word word word", 60, Colors::white, TextAnchor::UpperLeft);
  frames();
  // Read after the frame, because the wrapped height depends on the width the group has assigned.
  float textHeight = t->preferredHeight();
  float oneLine = measureTextHeight(*Font::defaultFont(), "word", 60, 1, 0);
  EXPECT_GT(measureTextWidth(*Font::defaultFont(), t->text, 60), 1000.f);  // so it wraps
  EXPECT_GT(textHeight, 1.5f * oneLine);
  // Four rows and the paragraph make five children, hence four gaps of 10.
  EXPECT_NEAR(content->rect().height, 4 * 90 + 4 * 10 + textHeight, 1e-2);
  EXPECT_NEAR(t->rectTransform()->rect().width, 1000, 1e-3);
}

TEST_F(Layout, UiComponentsBringTheirRectTransform) {
  RectTransform* root = canvas();
  // Added to a plain object: the image gets a RectTransform and draws.
  GameObject* go = GameObject::create("plain", &root->transform());
  go->addComponent<Image>();
  RectTransform* implicit = RectTransform::of(*go);
  ASSERT_NE(implicit, nullptr);
  // The game adding its own afterwards wins; the implicit one goes at the end of the frame.
  auto* own = go->addComponent<RectTransform>();
  own->sizeDelta = {10, 20};
  // Both RectTransforms may still exist at this point, so the lookup must already prefer the
  // explicit one.
  EXPECT_EQ(RectTransform::of(*go), own);
  frames();
  EXPECT_EQ(go->getComponents<RectTransform>().size(), 1u);
  uitest::expectRect(own->screenRect(), 495, 490, 10, 20);
  UiDrawList list;
  ui.buildDrawList(list);
  // One image is one quad of four vertices; the canvas object itself adds none.
  EXPECT_EQ(list.vertices.size(), 4u);
}
