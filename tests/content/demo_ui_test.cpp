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
