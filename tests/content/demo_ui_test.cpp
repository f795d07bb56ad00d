// The demo panel reacts to taps the way a player (or the automation) gives them.
#include "content/demo/DemoUi.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

struct DemoUi : uitest::UiFixture {
  DemoUi() {
    Screen::set(540, 960);
    SceneManager::get().addScene("DemoUi", [](Scene& s) { content::buildDemoUi(s); });
    SceneManager::get().loadScene(0);
    frames();
  }
  GameObject* find(const char* name) { return SceneManager::get().findByName(name); }
  Vec2 centreOf(const char* name) { return RectTransform::of(*find(name))->screenRect().center(); }
};

}  // namespace

TEST_F(DemoUi, PlaySendsCoinsIntoTheCounter) {
  for (const char* n : {"Canvas", "title", "panel", "coinCounter", "playButton", "shopButton", "coinFx"})
    EXPECT_NE(find(n), nullptr) << n;
  Text* counter = find("coinCounter")->getComponent<Text>();
  EXPECT_EQ(counter->text, "0");
  // The panel sits in the lower part of the portrait screen, inside it.
  Rect panel = RectTransform::of(*find("panel"))->screenRect();
  EXPECT_GT(panel.y, 480.f);
  EXPECT_LT(panel.y + panel.height, 960.f);
  tap(centreOf("playButton"));
  frames(90);
  EXPECT_EQ(counter->text, "40");
  EXPECT_EQ(counter->transform().localScale(), Vec3(1.f));  // the punches ended at rest
}

TEST_F(DemoUi, ShopAddsACoinAndSwapsItsColour) {
  Image* shop = find("shopButton")->getComponent<Image>();
  Color before = shop->color;
  tap(centreOf("shopButton"));
  frames(30);
  EXPECT_EQ(find("coinCounter")->getComponent<Text>()->text, "1");
  EXPECT_NE(shop->color, before);
  tap(centreOf("shopButton"));
  EXPECT_EQ(shop->color, before);
}

// Portrait screens from 9:16 to 9:21 (and a narrow window) keep the whole layout on screen; landscape
// windows keep the menu in a centred column and leave the sides to the game.
TEST_F(DemoUi, LayoutStaysOnScreenAtEveryAspect) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1080, 1920}, {1080, 2400}, {1170, 2532}, {1080, 2520}, {400, 1000},
                        {1920, 1080}, {1280, 720},  {1000, 400}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    Screen::set(s.w, s.h);
    frames();
    const float w = static_cast<float>(s.w), h = static_cast<float>(s.h);
    Rect column = RectTransform::of(*find("Canvas"))->screenRect();
    EXPECT_NEAR(column.y, 0.f, 0.5f);
    EXPECT_NEAR(column.height, h, 0.5f);
    EXPECT_LE(column.width, std::min(w, h * 1080.f / 1920.f) + 0.5f);
    EXPECT_NEAR(column.center().x, w * 0.5f, 0.5f);
    for (const char* n : {"title", "titleShadow", "settingsButton", "panel", "playButton", "shopButton"}) {
      Rect r = RectTransform::of(*find(n))->screenRect();
      EXPECT_GE(r.x, column.x - 0.5f) << n;
      EXPECT_LE(r.x + r.width, column.x + column.width + 0.5f) << n;
      EXPECT_GE(r.y, -0.5f) << n;
      EXPECT_LE(r.y + r.height, h + 0.5f) << n;
    }
    // The title's glyphs fit its rect (it overflows horizontally rather than wrapping).
    Text* title = find("title")->getComponent<Text>();
    EXPECT_LE(title->preferredWidth(), title->rectTransform()->rect().width) << title->text;
    // Beside the column, a press belongs to the game, not to the menu.
    if (column.width < w - 2.f) EXPECT_EQ(ui.raycastTop({column.x * 0.5f, h * 0.5f}), nullptr);
  }
}
