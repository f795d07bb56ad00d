// Image geometry (fills, slicing, aspect), icons, and the batcher's commands.
#include <cmath>

#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::expectRect;

namespace {

UiMesh radial(const Rect& r, float amount, int origin, bool clockwise) {
  UiMesh m;
  Image::populateFilled(m, r, {}, Colors::white, FillMethod::Radial360, origin, clockwise, amount);
  return m;
}

Rect meshBounds(const UiMesh& m, std::size_t firstVertices = 0) {
  Vec2 mn(1e9f), mx(-1e9f);
  std::size_t n = firstVertices ? firstVertices : m.vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const UiVertex& v = m.vertices[i];
    mn = glm::min(mn, v.position);
    mx = glm::max(mx, v.position);
  }
  return uirect::fromMinMax(mn, mx);
}

}  // namespace

TEST(ImageFill, RadialCoverageFollowsTheAngle) {
  // On a square, quarter turns and eighths cover exactly that share of the area.
  const Rect square{0, 0, 100, 100};
  for (float amount : {0.f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f, 1.f})
    for (int origin = 0; origin < 4; ++origin)
      for (bool cw : {true, false}) {
        SCOPED_TRACE(testing::Message() << "amount " << amount << " origin " << origin << " cw " << cw);
        EXPECT_NEAR(radial(square, amount, origin, cw).area(), amount * 10000.f, 1e-1);
      }
  // On any rect a quarter is one quadrant.
  EXPECT_NEAR(radial({0, 0, 200, 60}, 0.25f, 0, true).area(), 0.25f * 200 * 60, 1e-1);
  // In between, the fill's leading edge sits at fillAmount × 360° from the origin.
  for (float amount : {0.1f, 0.3f, 0.61f}) {
    UiMesh m = radial(square, amount, static_cast<int>(Origin360::Top), true);
    Vec2 centre = m.vertices.front().position;
    Vec2 edge = m.vertices.back().position - centre;
    float angle = std::atan2(edge.y, edge.x) * Mathf::Rad2Deg;                         // square space = rect space here
    EXPECT_NEAR(Mathf::deltaAngle(90.f - amount * 360.f, angle), 0.f, 1e-2) << amount;  // clockwise from the top
  }
  // Every triangle winds the same way.
  UiMesh m = radial(square, 0.7f, 1, true);
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    Vec2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position, c = m.vertices[m.indices[i + 2]].position;
    EXPECT_GE((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0.f);
  }
}

TEST(ImageFill, BarsGrowFromTheirOrigin) {
  const Rect r{0, 0, 100, 40};
  UiMesh m;
  Image::populateFilled(m, r, {}, Colors::white, FillMethod::Horizontal, static_cast<int>(OriginHorizontal::Right), true, 0.3f);
  expectRect(meshBounds(m), 70, 0, 30, 40);
  m.clear();
  Image::populateFilled(m, r, {}, Colors::white, FillMethod::Vertical, static_cast<int>(OriginVertical::Bottom), true, 0.25f);
  expectRect(meshBounds(m), 0, 0, 100, 10);
  // UVs follow the fill, so a bar shows the matching part of the sprite.
  auto tex = UiTexture::create(4, 4, TextureFormat::RGBA8, std::vector<std::uint8_t>(64, 255));
  m.clear();
  Image::populateFilled(m, r, Sprite::of(tex), Colors::white, FillMethod::Horizontal, 0, true, 0.5f);
  float maxU = 0;
  for (const UiVertex& v : m.vertices) maxU = std::max(maxU, v.uv.x);
  EXPECT_NEAR(maxU, 0.5f, 1e-6);
  m.clear();
  Image::populateFilled(m, r, {}, Colors::white, FillMethod::Horizontal, 0, true, 0.f);
  EXPECT_TRUE(m.indices.empty());
}

TEST(ImageSliced, CornersKeepTheirSizeAndShrinkTogether) {
  Sprite s = Icons::roundedRect();
  UiMesh m;
  Image::populateSliced(m, {0, 0, 300, 200}, s, Colors::white, 1.f, true);
  EXPECT_EQ(m.indices.size(), 9u * 6u);
  // The bottom-left quad is the border size.
  expectRect(meshBounds(m, 4), 0, 0, 33, 33);
  EXPECT_NEAR(m.area(), 300.f * 200.f, 1e-1);
  m.clear();
  Image::populateSliced(m, {0, 0, 300, 200}, s, Colors::white, 1.f, false);
  EXPECT_EQ(m.indices.size(), 8u * 6u);  // no centre
  // A rect narrower than both borders squeezes them; the empty middle column is left out.
  m.clear();
  Image::populateSliced(m, {0, 0, 40, 200}, s, Colors::white, 1.f, true);
  EXPECT_EQ(m.indices.size(), 6u * 6u);
  expectRect(meshBounds(m, 4), 0, 0, 20, 33);
}

TEST(IconsAtlas, EveryIconIsDrawnAntiAliased) {
  auto atlas = Icons::atlas();
  ASSERT_TRUE(atlas);
  const auto& px = atlas->pixels();
  for (int k = 0; k < static_cast<int>(IconKind::Count); ++k) {
    SCOPED_TRACE(Icons::name(static_cast<IconKind>(k)));
    Sprite s = Icons::get(static_cast<IconKind>(k));
    int x0 = static_cast<int>(s.uv.x * atlas->width()), y0 = static_cast<int>(s.uv.y * atlas->height());
    int solid = 0, partial = 0;
    for (int y = 0; y < Icons::kCell; ++y)
      for (int x = 0; x < Icons::kCell; ++x) {
        int a = px[((y0 + y) * atlas->width() + x0 + x) * 4 + 3];
        solid += a == 255;
        partial += a > 0 && a < 255;
      }
    EXPECT_GT(solid, Icons::kCell * Icons::kCell / 12);  // a real shape
    EXPECT_LT(solid, Icons::kCell * Icons::kCell * 9 / 10);
    EXPECT_GT(partial, Icons::kCell / 2);  // soft edges
  }
  IconKind k;
  ASSERT_TRUE(Icons::parse("magnet", k));
  EXPECT_EQ(k, IconKind::Magnet);
  EXPECT_FALSE(Icons::parse("banana", k));
  // The coin comes in gold: the centre pixel is warm.
  Sprite coin = Icons::get(IconKind::Coin);
  int cx = static_cast<int>(coin.uv.x * atlas->width()) + Icons::kCell / 2 + 20;
  int cy = static_cast<int>(coin.uv.y * atlas->height()) + Icons::kCell / 2;
  const std::uint8_t* c = &px[(cy * atlas->width() + cx) * 4];
  EXPECT_GT(c[0], 200);
  EXPECT_LT(c[2], 120);
}

struct Batching : uitest::UiFixture {
  UiDrawList list;
  void build() { ui.buildDrawList(list); }
};

TEST_F(Batching, NeighboursWithOneStateShareACommand) {
  RectTransform* root = canvas();
  for (int i = 0; i < 10; ++i) imageAt(*root, "img", {i * 90.f, 0, 80, 80});
  build();
  EXPECT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.indices.size(), 10u * 6u);
  EXPECT_EQ(list.vertices.size(), 10u * 4u);
  // Screen pixels, origin top-left.
  std::array<Vec2, 4> first{list.vertices[0].position, list.vertices[1].position, list.vertices[2].position,
                            list.vertices[3].position};
  expectRect(uirect::boundsOf(first), 0, 0, 80, 80);
}

TEST_F(Batching, LabelsOnButtonsBatchAcrossTheRow) {
  RectTransform* root = canvas();
  for (int i = 0; i < 5; ++i) {
    Image* img = imageAt(*root, "button", {i * 200.f, 0, 180, 100});
    Text* t = ui::createText(*img->rectTransform(), "label", "Go", 40, Colors::black);
    t->rectTransform()->stretchToParent();
  }
  build();
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].shading, UiShading::Textured);
  EXPECT_EQ(list.commands[1].shading, UiShading::SdfText);
  EXPECT_EQ(list.commands[0].indexCount, 5u * 6u);
  EXPECT_EQ(list.commands[1].indexCount, 5u * 2u * 6u);
}

TEST_F(Batching, OverlapKeepsTheDrawOrder) {
  RectTransform* root = canvas();
  Image* a = imageAt(*root, "a", {0, 0, 100, 100});
  Text* t = ui::createText(*root, "t", "X", 60, Colors::black);
  t->rectTransform()->place({0, 1}, {50, -50}, {100, 100});
  Image* b = imageAt(*root, "b", {80, 80, 100, 100});  // over the text
  (void)a;
  (void)b;
  build();
  ASSERT_EQ(list.commands.size(), 3u);
  EXPECT_EQ(list.commands[2].shading, UiShading::Textured);
}

TEST_F(Batching, CanvasesDrawBySortingOrderWithClipsAndAlpha) {
  RectTransform* top = canvas("Top", 5);
  RectTransform* bottom = canvas("Bottom", -1);
  Image* over = imageAt(*top, "over", {0, 0, 100, 100});
  over->color = Colors::red;
  Image* under = imageAt(*bottom, "under", {0, 0, 100, 100});
  under->color = Colors::blue;
  // A masked viewport clips its children and culls those outside it.
  RectTransform* view = RectTransform::create("view", bottom);
  view->place({0, 1}, {200, -200}, {300, 300});
  view->gameObject().addComponent<RectMask2D>();
  Image* inside = imageAt(*view, "inside", {250, 250, 100, 100});
  inside->color = Colors::green;
  imageAt(*view, "outside", {900, 900, 50, 50});
  // A group fades its subtree.
  bottom->gameObject().addComponent<CanvasGroup>()->alpha = 0.5f;
  build();
  // under, then inside (its own clip); over joins under's command: nothing between them overlaps it.
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].indexCount, 12u);
  expectRect(list.commands[1].clip, 200, 200, 300, 300);
  EXPECT_EQ(list.vertices.front().color.b, 1.f);
  EXPECT_NEAR(list.vertices.front().color.a, 0.5f, 1e-6);
  EXPECT_EQ(list.vertices.back().color.r, 1.f);  // the higher canvas comes last
  EXPECT_EQ(ui.batchStats().culled, 1);
  EXPECT_EQ(list.vertices.size(), 12u);
  (void)inside;
  // A disabled canvas draws nothing.
  top->gameObject().getComponent<Canvas>()->setEnabled(false);
  build();
  EXPECT_EQ(list.vertices.size(), 8u);
  // A nested canvas with overrideSorting draws in its own slot, above the higher root.
  top->gameObject().getComponent<Canvas>()->setEnabled(true);
  RectTransform* popup = RectTransform::create("popup", bottom);
  auto* pc = popup->gameObject().addComponent<Canvas>();
  pc->overrideSorting = true;
  pc->sortingOrder = 10;
  Image* pimg = imageAt(*popup, "p", {0, 0, 10, 10});
  pimg->color = Colors::yellow;
  build();
  EXPECT_EQ(list.vertices.back().color.g, Colors::yellow.g);
}

TEST_F(Batching, TexturesUploadToTheAttachedRenderer) {
  NullRenderer null;
  ui.attachRenderer(&null);
  RectTransform* root = canvas();
  Image* img = imageAt(*root, "icon", {0, 0, 64, 64});
  img->sprite = Icons::get(IconKind::Star);
  Text* t = ui::createText(*root, "t", "Hi", 40, Colors::white);
  t->rectTransform()->place({0, 1}, {0, -100}, {200, 60});
  build();
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_NE(list.commands[0].texture, 0u);
  EXPECT_TRUE(null.hasTexture(list.commands[0].texture));
  EXPECT_TRUE(null.hasTexture(list.commands[1].texture));
  // The overlays event draws the same list.
  null.renderFrame(1000, 1000);
  EXPECT_EQ(null.stats().uiCommands, 2u);
  // Headless thumbnails are a placeholder sprite.
  GameObject* car = GameObject::create("car");
  EXPECT_TRUE(Thumbnails::of(*car) == Thumbnails::placeholder());
  ui.attachRenderer(nullptr);
}

TEST(UiRendererLifetime, FollowsTheRenderSystemWhateverTheOrder) {
  Engine e;
  Screen::set(1000, 1000);
  auto uiSystem = std::make_unique<UiSystem>();  // before the render system, as the runtime does
  e.addSystem(uiSystem.get());
  auto rs = std::make_unique<RenderSystem>(std::make_unique<NullRenderer>());
  e.addSystem(rs.get());
  Canvas* c = ui::createCanvas("Canvas");
  ui::createImage(*RectTransform::of(c->gameObject()), "icon", Colors::white, Icons::get(IconKind::Gear));
  e.frame(1.f / 60.f);
  auto& null = static_cast<NullRenderer&>(rs->renderer());
  EXPECT_EQ(null.stats().uiCommands, 1u);
  EXPECT_EQ(null.textureCount(), 1);
  // The render system may go first: nothing calls into it afterwards.
  e.removeSystem(rs.get());
  rs.reset();
  e.frame(1.f / 60.f);
  UiDrawList list;
  uiSystem->buildDrawList(list);
  EXPECT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, 0u);
  e.removeSystem(uiSystem.get());
}
