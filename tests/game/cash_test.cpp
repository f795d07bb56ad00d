// The coin balance on the run screen of the real level scene: the counter and its refreshes, the
// payout burst with its late refresh in real time, the pool of pickup labels, the coin shop opener,
// and the other coin displays.
#include <cmath>
#include <string>

#include "LevelSceneFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneData.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "game/GameComponents.h"
#include "game/economy/CashHandler.h"
#include "game/economy/Coin.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/stunts/StuntManager.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::Vec2;
using engine::Vec3;
using engine::test::LogWatch;
using engine::log::Level;

class CashTest : public test::LevelScene {
 protected:
  void SetUp() override {
    LevelScene::SetUp();
    // This tally is static, so without the reset it would carry the coins of an earlier test into
    // this one.
    StuntManager::coinsCollected = 0;
  }
  // Scene 1 is the level. The two frames let it load and its components start before a test looks
  // at them.
  void loadLevel() {
    engine::SceneManager::get().loadScene(1);
    frames(2);
  }

  // Looked up anew at each call, because every load builds another handler. Do not keep the
  // reference across loadLevel.
  CashHandler& cash() { return *registry().cashHandler; }
  std::string counter() { return cash().cashText->text; }
  // A pickup in front of the vehicle on the slingshot, where the menu camera sees it.
  Vec3 pickupPoint() {
    // Twelve units straight ahead of the camera, so the point projects onto the screen whatever
    // the camera's pose.
    engine::Camera* camera = engine::Camera::main();
    return camera->transform().position() + camera->transform().forward() * 12.f;
  }
  Vec2 screenOf(const Vec3& world) {
    Vec3 p = engine::Camera::main()->worldToScreenPoint(world);
    return {p.x, p.y};
  }
};

TEST_F(CashTest, TheCounterShowsTheStoredBalanceAtStartAndOnEveryRefreshWhileEnabled) {
  // A stored zero must show as 0 and not fall back to the 100 of a fresh install.
  struct Case {
    const char* name;
    int stored;  // -1: nothing stored (a fresh install)
    const char* shown;
  };
  for (Case c : {Case{"fresh install", -1, "100"}, Case{"zero", 0, "0"}, Case{"large", 1234567, "1234567"}}) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::deleteAll();
    // With -1 the key stays absent, so the handler has to use its own default.
    if (c.stored >= 0) PlayerPrefs::setInt("Cash", c.stored);
    loadLevel();
    EXPECT_EQ(counter(), c.shown);
  }

  PlayerPrefs::setInt("Cash", 40);
  EXPECT_EQ(counter(), "1234567") << "the counter re-reads only when asked";
  cash().OnCashUpdateInvoke();
  EXPECT_EQ(counter(), "40");

  cash().setEnabled(false);
  PlayerPrefs::setInt("Cash", 41);
  cash().OnCashUpdateInvoke();
  EXPECT_EQ(counter(), "40") << "a disabled counter is not subscribed";
  cash().setEnabled(true);
  cash().OnCashUpdateInvoke();
  EXPECT_EQ(counter(), "41");
  // Disabling must remove the listener. If it did not, the count here would be 2 and each refresh
  // would run twice.
  EXPECT_EQ(cash().onCashUpdate.count(), 1u) << "one subscription after a disable and enable";
}

TEST_F(CashTest, APayoutShowsTheOldBalanceFor215SecondsOfRealTimeThenTheNew) {
  struct Case {
    const char* name;
    float timeScale;
    bool fromButton;
  };
  // The second case stops game time and passes no start point, so both the burst and the refresh
  // have to run on real time.
  for (Case c : {Case{"from a button", 1.f, true}, Case{"paused, at rest", 0.f, false}}) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::setInt("Cash", 100);
    loadLevel();
    engine::Transform* from = c.fromButton ? &registry().uiManager->tapToStart->transform() : nullptr;
    // The new balance is stored before the payout is shown. The burst only delays the display; it
    // adds nothing itself.
    PlayerPrefs::setInt("Cash", 666);
    engine::Time::setTimeScale(c.timeScale);
    cash().CollectCash(from);
    frames(1);
    EXPECT_GT(cash().coinImage->aliveCount(), 0) << "the burst plays";
    // Still short of the 2.15 s refresh, so the old number must show; the next 0.1 s carries the
    // clock past it.
    seconds(2.1f);
    EXPECT_EQ(counter(), "100");
    seconds(0.1f);
    EXPECT_EQ(counter(), "666");
    seconds(0.5f);
    EXPECT_EQ(cash().coinImage->aliveCount(), 0) << "the coins have landed by the refresh";
    // The time scale is shared by the whole program, and the second case leaves it at zero.
    engine::Time::setTimeScale(1.f);
  }
}

TEST_F(CashTest, PickupsCycleThroughThePoolAndAReusedLabelStartsOver) {
  loadLevel();
  CashHandler& c = cash();
  const int n = static_cast<int>(c.coinsPool.size());
  // Entries up to index 3 are checked below, and the last entry must be one that the first two
  // pickups did not use.
  ASSERT_GE(n, 4);
  const Vec3 at = pickupPoint();

  // Two pickups in one frame: two consecutive entries.
  c.PopCoins(5, at);
  c.PopCoins(7, at);
  EXPECT_EQ(StuntManager::coinsCollected, 12) << "the amounts go to the run's tally";
  EXPECT_EQ(PlayerPrefs::getInt("Cash", 100), 100) << "not to the balance";
  // poolTemp is the index of the entry the next pickup will take.
  EXPECT_EQ(c.poolTemp, 2);
  EXPECT_TRUE(c.coinsPool[0].icon->gameObject().activeSelf());
  EXPECT_TRUE(c.coinsPool[1].icon->gameObject().activeSelf());
  EXPECT_EQ(c.coinsPool[0].amount->text, "+5");
  EXPECT_EQ(c.coinsPool[1].amount->text, "+7");
  EXPECT_EQ(c.coinsPool[0].amount->color, engine::Color(1, 1, 1, 1)) << "starts opaque white";
  frames(1);
  // Placed at the pickup's screen point.
  const engine::Rect start = c.coinsPool[0].icon->rectTransform()->screenRect();
  const Vec2 want = screenOf(at);
  EXPECT_NEAR(start.center().x, want.x, 1.f);
  EXPECT_NEAR(start.center().y, want.y, 1.f);
  // Read from the last entry, which has not been shown yet and so still has its authored colours.
  // The entries are taken to share them.
  const engine::Color ownIcon = c.coinsPool[n - 1].icon->color, ownAmount = c.coinsPool[n - 1].amount->color;

  // Rises 100 canvas units over 1 s, fades to its own colours over 1.5 s, then hides.
  seconds(1.1f);
  // The canvas is 1920 units high, so on a screen 960 pixels high a rise of 100 units would be 50
  // pixels.
  const float canvasScale = engine::Screen::height() / 1920.f;
  // Screen y grows downward, so the start minus the present position is positive for a rising
  // label.
  EXPECT_NEAR(start.center().y - c.coinsPool[0].icon->rectTransform()->screenRect().center().y, 100.f * canvasScale, 1.f);
  seconds(0.5f);
  EXPECT_FALSE(c.coinsPool[0].icon->gameObject().activeSelf());
  EXPECT_FALSE(c.coinsPool[1].icon->gameObject().activeSelf());
  EXPECT_EQ(c.coinsPool[0].icon->color, ownIcon);
  EXPECT_EQ(c.coinsPool[0].amount->color, ownAmount);

  // n pickups fill the pool in turn, wrapping past its end; the (n + 1)-th reuses the oldest entry
  // while it still shows, and restarts it.
  for (int i = 0; i < n; ++i) c.PopCoins(5, at);
  EXPECT_EQ(c.poolTemp, 2);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(c.coinsPool[i].icon->gameObject().activeSelf()) << i;
  // One second into the 1.5 s fade, so entry 2 is half-faded when the ninth-coin pickup takes it
  // over.
  seconds(1.f);
  c.PopCoins(9, at);
  EXPECT_EQ(c.poolTemp, 3);
  EXPECT_EQ(c.coinsPool[2].amount->text, "+9");
  EXPECT_EQ(c.coinsPool[2].amount->color, engine::Color(1, 1, 1, 1));
  seconds(0.9f);  // past the end of the entries' first animation
  EXPECT_TRUE(c.coinsPool[2].icon->gameObject().activeSelf()) << "the earlier fade no longer hides it";
  // Entry 3 was not restarted. It is 1.9 s old and past its 1.5 s fade, while entry 2 is just 0.9
  // s into its new one.
  EXPECT_FALSE(c.coinsPool[3].icon->gameObject().activeSelf());
  seconds(0.7f);
  EXPECT_FALSE(c.coinsPool[2].icon->gameObject().activeSelf());
  EXPECT_EQ(c.coinsPool[2].amount->color, ownAmount) << "fades to the authored colour, not a half-faded one";
  // The first two pickups gave 12, the full round 5 each and the last one 9. Reusing an entry must
  // not lose any coins.
  EXPECT_EQ(StuntManager::coinsCollected, 12 + 5 * n + 9);
}

TEST_F(CashTest, ABadPoolEntryIsReportedAndItsPickupsStillCount) {
  loadLevel();
  // The first entry has an icon but no amount, and the second has a member the reader does not
  // know. The handler also has neither counter nor burst image.
  ASSERT_TRUE(engine::SceneData::registerTemplateText("BadCash", R"({
    "components": [{"RectTransform": {}},
                   {"CashHandler": {"coinsPool": [{"icon": "label"}, {"icon": "label", "sound": 1}, {"amount": 3}]}}],
    "children": [{"name": "label", "components": [{"RectTransform": {}}, {"Image": {}}]}]
  })", "BadCash.json"));
  // The watch has to exist before the object is made, because the entry errors are logged while
  // the data is read.
  LogWatch log;
  GameObject* object = engine::Resources::instantiate("BadCash", registry().uiManager->allUiParent.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(log.count(Level::Error, "CashHandler.coinsPool: [1]: unknown pool entry member 'sound'"), 1);
  CashHandler* c = object->getComponent<CashHandler>();
  ASSERT_NE(c, nullptr);
  ASSERT_FALSE(c->coinsPool.empty());
  c->PopCoins(5, pickupPoint());
  EXPECT_EQ(log.count(Level::Error, "lacks its icon or amount text"), 1);
  EXPECT_EQ(StuntManager::coinsCollected, 5);
  c->CollectCash();  // no burst, no counter
  EXPECT_EQ(log.count(Level::Error, "the burst is skipped"), 1);
  // Waits past 2.15 s, so the late refresh runs and reports the missing counter a second time.
  seconds(2.2f);
  EXPECT_EQ(log.count(Level::Error, "no cashText"), 2) << "at start and at the late refresh";
}

TEST_F(CashTest, TheCounterOpensTheCoinsPanelOnlyInTheMenu) {
  ASSERT_TRUE(engine::SceneData::registerTemplateText("UI_CoinsPanel", R"({"components": [{"RectTransform": {}}]})",
                                                      "UI_CoinsPanel.json"));
  loadLevel();
  engine::Transform& parent = *registry().uiManager->allUiParent;
  auto open = [&] {
    int n = 0;
    for (int i = 0; i < parent.childCount(); ++i) n += parent.child(i)->gameObject().name() == "UI_CoinsPanel";
    return n;
  };
  engine::Button* button = cash().getComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  button->press();
  EXPECT_EQ(open(), 1);

  registry().uiManager->TapToStart();
  frames(1);
  EXPECT_FALSE(cash().canOpenShop);
  // Called directly, past the button, so the check inside the method itself has to refuse. The
  // panel opened in the menu is still there, hence the count of 1.
  cash().OpenCoinsPanel();
  EXPECT_EQ(open(), 1) << "not during a run";
}

TEST_F(CashTest, OtherCoinDisplaysFollowUpdateCoinsWhileEnabled) {
  PlayerPrefs::setInt("Cash", 0);
  loadLevel();
  GameObject* holder = GameObject::create("shopCoins");
  auto* text = holder->addComponent<engine::Text>();
  auto* coin = holder->addComponent<Coin>();
  EXPECT_EQ(text->text, "");  // no reference yet: nothing to show
  coin->coinText = text;
  // Switching off and on makes the display read the balance again, now that it has a text to write
  // to.
  coin->setEnabled(false);
  coin->setEnabled(true);
  EXPECT_EQ(text->text, "0");

  PlayerPrefs::setInt("Cash", 250);
  EventManager::UpdateCoins.raise();
  EXPECT_EQ(text->text, "250");
  EXPECT_EQ(counter(), "0") << "the run screen's counter has its own refresh";

  coin->setEnabled(false);
  PlayerPrefs::setInt("Cash", 10);
  EventManager::UpdateCoins.raise();
  EXPECT_EQ(text->text, "250");
  coin->setEnabled(true);
  EXPECT_EQ(text->text, "10") << "shows the balance when enabled";
  // The component was enabled three times, yet it holds a single subscription.
  EXPECT_EQ(EventManager::UpdateCoins.count(), 1u);
}

}  // namespace
}  // namespace game
