// The run spine in a real engine: a small level (registry, game manager, camera manager, slingshot,
// spawn point) with the game's own run UI template and a tiny vehicle template. Scene start,
// tap to start and back, the buttons' bindings, panels, the boost button and the vehicle spawn.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "content/audio/SoundRecipes.h"
#include "content/scenes/Scenes.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneData.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/ui/Ui.h"
#include "game/GameComponents.h"
#include "game/economy/CashHandler.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/Slingshot.h"
#include "game/services/AnalyticsService.h"
#include "game/vehicle/C_CarController.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::test::LogWatch;
using engine::log::Level;

// Objects refer to each other by name, and a path such as Slingshot/carSpawnPoint reaches a child.
// The registry's type, TruckYellow, is the vehicle spawned when the store names none that is
// valid. The slingshot starts disabled, so a test that finds it enabled knows that arming did it.
constexpr const char* kLevel = R"({
  "objects": [
    {"name": "Managers", "components": [
      {"PlayerPrefManager": {}},
      {"ReferenceManger": {"uiManager": "RunUi", "playerPrefManager": "Managers", "cameraManager": "Cameras",
                           "slingshot": "Slingshot", "cashHandler": "RunUi/cashHandler", "c_GameManager": "Managers",
                           "carSpawnPoint": "Slingshot/carSpawnPoint", "type": "TruckYellow"}},
      {"C_GameManager": {}}]},
    {"name": "Cameras", "components": [{"CameraManager": {}}]},
    {"name": "Slingshot", "components": [{"Slingshot": {"enabled": false}}],
     "children": [{"name": "carSpawnPoint", "transform": {"localPosition": [0, 3, -2]}}]},
    {"template": "RunUi"}
  ]
})";

// A vehicle as small as the spine needs: a body held still on the slingshot and the shells.
constexpr const char* kVehicle = R"({
  "transform": {"localPosition": [5, 5, 5]},
  "components": [
    {"Rigidbody": {"useGravity": false, "constraints": "FreezeRotation"}},
    {"C_CarController": {}}, {"CarRefrences": {}}, {"DragAndLaunch3D": {"enabled": false}}]
})";

// Scenes are numbered in the order SetUp adds them: Empty is 0, Level is 1. The stored vehicle is
// looked up under this number too, so adding a scene before Level means changing it.
constexpr int kLevelBuildIndex = 1;

// Gives each test an empty store, and resets the static state that outlives a scene: analytics,
// events, attempt count, run state and time scale. The helpers below reach the level through the
// registry and the game manager, so they are valid only once loadLevel() has run.
class FlowTest : public test::FreshStore {
 protected:
  AnalyticsService& analytics = AnalyticsService::get();

  // The base goes first because startGameServices needs its directory. Component types and
  // templates must be registered before a scene loads, since the level text names both.
  void SetUp() override {
    FreshStore::SetUp();
    engine::registerEngineComponents();
    registerGameComponents();
    analytics.reset();
    startGameServices(dir.path());
    EventManager::clearAll();
    // With no count stored for a level, the next attempt continues from this static: a leftover 2
    // would make the first attempt number 3.
    ReferenceManger::tryNum = 0;
    ReferenceManger::runState = RunState::Menu;
    // The settings panel sets the scale to 0, and a test that stops early there would hand a
    // frozen clock to the next one.
    engine::Time::setTimeScale(1.f);
    // A fatal failure here keeps the test body from running, so no test goes on with a level that
    // lacks its UI.
    ASSERT_TRUE(engine::SceneData::registerTemplateFile("RunUi", content::dataPath("templates/ui/RunUi.json")));
    // Both cars share one body and differ only in name, which is how the tests tell which one was
    // spawned.
    for (const char* car : {"CarRed", "TruckYellow"})
      ASSERT_TRUE(engine::SceneData::registerTemplateText(car, kVehicle, std::string(car) + ".json"));
    engine::SceneManager& scenes = engine::SceneManager::get();
    scenes.addScene("Empty", [](engine::Scene&) {});
    scenes.addScene("Level", [](engine::Scene&) { engine::SceneData::loadSceneText(kLevel, "Level.json"); });
  }
  // The base's store is taken down last, the reverse of SetUp.
  void TearDown() override {
    engine::Resources::clear();
    analytics.reset();
    FreshStore::TearDown();
  }

  // The two frames let the scene's start-up code run before a test looks at it. Each call builds
  // the level anew, so take ui(), registry() and drag() again afterwards instead of keeping
  // references across loads.
  void loadLevel() {
    engine::SceneManager::get().loadScene(kLevelBuildIndex);
    frames(2);
  }
  // A fixed step of 1/60 s makes the timing checks independent of how fast the machine runs.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // The product is cut to a whole number and one frame is added, so the time asked for has passed
  // in full: seconds(2.f) runs 121 frames, about 2.02 s.
  void seconds(float s) { frames(static_cast<int>(s * 60.f) + 1); }

  ReferenceManger& registry() { return *ReferenceManger::Instance; }
  UiManager& ui() { return *registry().uiManager; }
  DragAndLaunch3D* drag() { return C_GameManager::Instance()->playerVehicle->getComponent<DragAndLaunch3D>(); }
  // Reads the object's own flag and ignores its parents, so an element under a hidden parent still
  // counts as shown. Null counts as hidden, which means EXPECT_FALSE(shown(x)) also passes for an
  // unset reference; the first test covers that by checking that the UI's references are filled.
  static bool shown(const engine::Component* c) { return c && c->gameObject().activeSelf(); }
  static bool shown(const GameObject* g) { return g && g->activeSelf(); }
  template <typename T>
  static bool shown(const engine::Ref<T>& r) { return shown(r.get()); }

  // Copies the design messages recorded so far, in order. Later events do not show up in a list
  // already taken.
  std::vector<std::string> design() {
    std::vector<std::string> out;
    for (const auto& e : analytics.events())
      if (e["kind"] == "design") out.push_back(e["message"]);
    return out;
  }
  // Compares whole messages, so "GamePlay:Level:1:Start" does not count
  // "GamePlay:Level:1:Start:1".
  int designCount(const std::string& message) {
    int n = 0;
    for (const std::string& m : design()) n += m == message;
    return n;
  }
};

// With an empty store and a process count of 0, the first load must make attempt 1 of level 1, and
// must write it to the store as well as to the static.
TEST_F(FlowTest, AFreshInstallStartsLevelOneInTheMenuWithTheVehicleOnTheSlingshot) {
  loadLevel();
  EXPECT_EQ(ReferenceManger::tryNum, 1);
  EXPECT_EQ(PlayerPrefs::getInt("try_Lvl_1", 0), 1);
  EXPECT_EQ(ReferenceManger::runState, RunState::Menu);
  std::vector<std::string> messages = design();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "GamePlay:Level:1:Start"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "GamePlay:Level:1:Start:1"), messages.end());
  bool progression = false;
  for (const auto& e : analytics.events())
    progression |= e["kind"] == "progression" && e["status"] == "start" && e["world"] == "GamePlay" &&
                   e["point"] == "Environment" && e["phase"] == "1";
  EXPECT_TRUE(progression);

  // The stored vehicle of the scene (none: the registry's type) stands at the spawn point.
  C_GameManager* gm = C_GameManager::Instance();
  ASSERT_TRUE(gm && gm->playerVehicle);
  GameObject& vehicle = gm->playerVehicle->gameObject();
  EXPECT_EQ(vehicle.name(), "TruckYellow");
  EXPECT_EQ(&vehicle.transform().parent()->gameObject(), &registry().carSpawnPoint->gameObject());
  // The template places the vehicle at (5, 5, 5), so zero shows that spawning moved it onto the
  // spawn point.
  EXPECT_EQ(vehicle.transform().localPosition(), engine::Vec3(0.f));
  EXPECT_FLOAT_EQ(vehicle.getComponent<engine::Rigidbody>()->maxAngularVelocity(), 10.f);

  // The run UI has an object for every reference (the bonus button is optional).
  nlohmann::json refs = engine::componentTypeOf<UiManager>().toJson(&ui(), true);
  // Walking the serialized fields means that a reference added to UiManager later is checked
  // without touching this test. Null and empty lists fail; plain numbers and flags pass, as
  // empty() is false for them.
  for (const auto& [field, value] : refs.items()) {
    if (field == "bonusButton") continue;
    EXPECT_FALSE(value.is_null() || value.empty()) << field;
  }
  // The loop above accepts a list with a single entry, so the length needs its own check.
  EXPECT_EQ(ui().carUpgradeImages.size(), 5u);

  // First run ever: the tap-to-start button sits lower and the tap hand shows; the read-outs wait.
  UiManager& u = ui();
  EXPECT_FLOAT_EQ(u.tapToStart->rectTransform()->anchoredPosition.y, 770.f - 200.f);
  EXPECT_TRUE(shown(u.handTapToStart));
  EXPECT_NEAR(u.vintageScreen->getComponent<engine::Image>()->color.a, 120.f / 255.f, 1e-6f);
  for (GameObject* readOut : {u.meter.get(), u.jumpRewardObject.get(), u.newHighScoreText.get(),
                              u.magnetPowerUp.get(), u.flyBarParent.get(), u.steeringWheel.get()})
    EXPECT_FALSE(shown(readOut)) << readOut->name();
  EXPECT_FALSE(shown(u.back));
  EXPECT_FALSE(shown(u.boostButton));
  EXPECT_FALSE(drag()->enabled());
  EXPECT_FALSE(registry().slingshot->enabled());
}

TEST_F(FlowTest, TheAttemptCounterContinuesPerLevel) {
  struct Case {
    const char* what;
    int processCount;  // tryNum before the scene starts
    int level;
    int stored;        // -1: no count stored for the level
    int expected;
  };
  // A stored count wins and goes up by one: 4 becomes 5 although the process count is 0. Without
  // one the process count goes up instead: 2 becomes 3, and 0 becomes 1. In the first row both are
  // 1, so either way gives 2.
  const Case cases[] = {
      {"another attempt at the level", 1, 1, 1, 2},
      {"a stored count wins", 0, 3, 4, 5},
      {"a new level after another one continues the process' count", 2, 2, -1, 3},
      {"a new level right after start-up", 0, 4, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one store, and a count left by an earlier case would win over the process
    // count.
    PlayerPrefs::deleteAll();
    analytics.reset();
    ReferenceManger::tryNum = c.processCount;
    PlayerPrefs::setInt("levelNum", c.level);
    // UserPrefs outlives scene loads and holds its own level number, so one left from an earlier
    // case must be changed along with the store.
    if (UserPrefs* prefs = UserPrefs::Instance()) prefs->currentLevelNum = c.level;
    // Leaving the key out is not the same as storing 0: only a missing key makes the process count
    // take over.
    if (c.stored >= 0) PlayerPrefs::setInt(tryKey(c.level), c.stored);
    loadLevel();
    EXPECT_EQ(ReferenceManger::tryNum, c.expected);
    EXPECT_EQ(PlayerPrefs::getInt(tryKey(c.level), 0), c.expected);
    const std::string level = std::to_string(c.level);
    EXPECT_EQ(designCount("GamePlay:Level:" + level + ":Start:" + std::to_string(c.expected)), 1);
    // From level 2 on the shop tutorial counts as done.
    EXPECT_EQ(UserPrefs::Instance() && UserPrefs::Instance()->IsShopTutorialCompleted(), c.level > 1);
  }
}

// The first pass, with Tutorial 0, ends once the slingshot is armed. The second goes on through
// back to the menu and arms again, which shows that the way back leaves everything ready for
// another start.
TEST_F(FlowTest, TapToStartArmsTheSlingshotAndBackReturnsToTheMenu) {
  for (int tutorial : {0, 1}) {
    SCOPED_TRACE("Tutorial " + std::to_string(tutorial));
    PlayerPrefs::setInt("Tutorial", tutorial);
    analytics.reset();
    loadLevel();
    UiManager& u = ui();
    // One watch per pass: both passes log Menu -> CameraIn, and a shared watch would count 2 in
    // the second.
    LogWatch log;

    // No frame runs between the press and the checks below, so play mode, the shop lock, the
    // hidden menu and the analytics message must all change within the click itself.
    u.tapToStart->press();
    EXPECT_TRUE(registry().inPlayMode);
    EXPECT_FALSE(registry().cashHandler->canOpenShop);
    for (GameObject* menu : {&u.tapToStart->gameObject(), u.upgradeButtons.get(), u.hudMain.get()})
      EXPECT_FALSE(shown(menu)) << menu->name();
    EXPECT_EQ(designCount("GamePlay:MainMenu:TapToStartClicked"), 1);
    EXPECT_EQ(log.count(Level::Info, "run state: Menu -> CameraIn"), 1);
    // Together with the 0.15 s below this brackets the camera move: still CameraIn after about
    // 1.32 s, Armed by about 1.48 s. A change to the camera's timing has to stay inside that
    // window or move both numbers.
    seconds(1.3f);  // the camera is still moving
    EXPECT_EQ(ReferenceManger::runState, RunState::CameraIn);
    EXPECT_FALSE(drag()->enabled());
    seconds(0.15f);
    EXPECT_EQ(ReferenceManger::runState, RunState::Armed);
    EXPECT_EQ(log.count(Level::Info, "run state: CameraIn -> Armed"), 1);
    EXPECT_TRUE(drag()->enabled());
    EXPECT_TRUE(registry().slingshot->enabled());
    // The back button and the two drag hints exclude each other: hints while Tutorial is 0, back
    // once it is above 0.
    EXPECT_EQ(shown(u.back), tutorial > 0);
    EXPECT_FALSE(shown(u.settingButton));
    EXPECT_EQ(shown(u.handDragAndLaunch), tutorial == 0);
    EXPECT_EQ(shown(u.tutorialText), tutorial == 0);
    EXPECT_FALSE(shown(u.handTapToStart));
    if (tutorial == 0) continue;  // no way back before the first release

    // Play mode and dragging end at once, while the Menu state is checked only after the camera
    // has had 1.7 s to travel back.
    u.back->press();
    EXPECT_FALSE(registry().inPlayMode);
    EXPECT_FALSE(drag()->enabled());
    seconds(1.7f);
    EXPECT_EQ(ReferenceManger::runState, RunState::Menu);
    EXPECT_FALSE(registry().inPlayMode);
    EXPECT_TRUE(registry().cashHandler->canOpenShop);
    EXPECT_FALSE(drag()->enabled());
    EXPECT_FALSE(registry().slingshot->enabled());
    EXPECT_FALSE(shown(u.back));
    for (GameObject* menu : {&u.tapToStart->gameObject(), u.upgradeButtons.get(), u.hudMain.get(),
                             &u.settingButton->gameObject()})
      EXPECT_TRUE(shown(menu)) << menu->name();
    EXPECT_EQ(designCount("GamePlay:MainMenu:BackClicked"), 1);

    u.tapToStart->press();
    seconds(1.45f);
    EXPECT_EQ(ReferenceManger::runState, RunState::Armed);
    EXPECT_TRUE(drag()->enabled());
    EXPECT_TRUE(shown(u.back));

    // The state is readable without an instance, as automation reads it.
    const engine::FieldInfo* field = engine::componentTypeOf<ReferenceManger>().field("runState");
    ASSERT_NE(field, nullptr);
    // An enum field reads as its name in text, not as a number.
    EXPECT_EQ(field->getGlobal(), "Armed");
  }
}

// Sends pointer events through the input and UI systems instead of calling press(), so a button
// that is off screen or covered by another element fails here.
TEST_F(FlowTest, TheRunUiTakesTapsOnAPortraitPhone) {
  // The size is set before the level loads, so the rectangles below are those of a 540 x 960
  // layout.
  engine::Screen::set(540, 960);
  engine::Input::reset();
  engine::InputSystem input;
  // Without a renderer the system still handles taps; nothing here needs drawing.
  engine::UiSystem uiSystem{static_cast<engine::Renderer*>(nullptr)};
  engine.addSystem(&input);
  engine.addSystem(&uiSystem);
  PlayerPrefs::setInt("Tutorial", 1);
  loadLevel();
  UiManager& u = ui();
  // Press and release go into separate frames. The centre is taken once, before the press, so both
  // land on the same point even if the button moves in between.
  auto tap = [&](engine::Selectable& target) {
    engine::Vec2 at = target.rectTransform()->screenRect().center();
    engine::Input::queuePointer(engine::PointerAction::Down, at);
    frames(1);
    engine::Input::queuePointer(engine::PointerAction::Up, at);
    frames(1);
  };
  // The menu's buttons lie on screen, the upgrade row below the tap-to-start button.
  for (engine::Button* b : {u.tapToStart.get(), u.settingButton.get(), u.carUpgradeButton.get()}) {
    engine::Rect r = b->rectTransform()->screenRect();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 540 && r.y + r.height <= 960) << b->name();
  }
  // Screen y grows downwards, so lower on the screen means a larger y.
  EXPECT_GT(u.carUpgradeButton->rectTransform()->screenRect().y, u.tapToStart->rectTransform()->screenRect().y);

  tap(*u.tapToStart);
  seconds(1.45f);
  EXPECT_EQ(ReferenceManger::runState, RunState::Armed);
  tap(*u.back);
  seconds(1.7f);
  EXPECT_EQ(ReferenceManger::runState, RunState::Menu);
  EXPECT_EQ(designCount("GamePlay:MainMenu:TapToStartClicked"), 1);
  EXPECT_EQ(designCount("GamePlay:MainMenu:BackClicked"), 1);
  // Both systems are locals, so the engine must let go of them before the test returns. Keep the
  // checks above as EXPECT: a failing ASSERT would return early and leave the engine with dangling
  // pointers.
  engine.removeSystem(&uiSystem);
  engine.removeSystem(&input);
}

// If disabling did not take off what enabling adds, two rounds of off and on would leave three
// bindings where one is expected.
TEST_F(FlowTest, DisablingAndEnablingLeavesOneBindingPerButtonAndEvent) {
  PlayerPrefs::setInt("Tutorial", 1);
  loadLevel();
  UiManager& u = ui();
  u.setEnabled(false);
  u.setEnabled(true);
  u.setEnabled(false);
  u.setEnabled(true);
  for (engine::Button* b : {u.tapToStart.get(), u.back.get(), u.settingButton.get(), u.boostButton.get()})
    EXPECT_EQ(b->onClick.count(), 1u) << b->name();
  // These events are static and outlive the UI, so a handler left behind would still be called
  // after its scene is gone.
  for (auto* e : {&EventManager::OnMagnetCollect, &EventManager::OnMagnetEnd, &EventManager::OnCustomizationOpen,
                  &EventManager::OnCustomizationClose})
    EXPECT_EQ(e->count(), 1u);
  u.tapToStart->press();
  EXPECT_EQ(designCount("GamePlay:MainMenu:TapToStartClicked"), 1);

  u.setEnabled(false);
  EXPECT_EQ(u.back->onClick.count(), 0u);
  EXPECT_TRUE(EventManager::OnMagnetCollect.empty());
}

// Order matters: the missing template is tried first, then Settings is registered and the same
// button has to work.
TEST_F(FlowTest, PanelsLoadByNameUnderThePanelParent) {
  loadLevel();
  UiManager& u = ui();
  {
    LogWatch log;
    EXPECT_EQ(u.LoadPannel(UiPannels::UI_MapSelection), nullptr);
    EXPECT_EQ(log.count(Level::Error, "Prefab with name 'UI_MapSelection' not found in Resources."), 1);
    // Without a settings panel nothing could unfreeze the game: it keeps running.
    u.settingButton->press();
    EXPECT_EQ(log.count(Level::Error, "Prefab with name 'Settings' not found in Resources."), 1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_EQ(u.LoadPannel(UiPannels::Reserved), nullptr);
  }
  // A bare RectTransform is enough, as only the panel's name, its parent and the frozen clock are
  // checked.
  ASSERT_TRUE(engine::SceneData::registerTemplateText("Settings", R"({"components": [{"RectTransform": {}}]})",
                                                      "Settings.json"));
  u.settingButton->press();
  GameObject* panel = engine::SceneManager::get().findByName("Settings");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->transform().parent(), &u.allUiParent->transform());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
  // Two, because the first press was recorded as well, although no panel could be loaded.
  EXPECT_EQ(designCount("GamePlay:MainMenu:SettingClicked"), 2);
  engine::Time::setTimeScale(1.f);
}

TEST_F(FlowTest, OneBoostPerRunAndNoneWithoutBoosts) {
  loadLevel();
  UiManager& u = ui();
  UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance();

  // Called directly, so the boost button can be tested without launching the vehicle.
  u.ShowPowerUps();
  EXPECT_TRUE(shown(u.boostButton));
  EXPECT_EQ(u.boostCount->text, "0");
  // With none held, the press must change nothing: the button stays usable and the boost tutorial
  // stays open.
  u.boostButton->press();  // no boosts held
  EXPECT_TRUE(shown(u.boostButton));
  EXPECT_TRUE(u.boostButton->interactable);
  EXPECT_FALSE(prefs->isBoostTutorialDone());

  // Until the first boost, the button wobbles, without end.
  prefs->setBoostCount(1);
  u.ShowPowerUps();
  EXPECT_EQ(u.boostCount->text, "1");
  // Returns the largest tilt to either side within s seconds. Euler angles run from 0 to 360, so a
  // lean of -10 degrees reads as 350; taking 360 off gives -10 again, and abs makes it 10.
  auto maxTilt = [&](float s) {
    float tilt = 0.f;
    for (int i = 0; i < static_cast<int>(s * 60.f); ++i) {
      frames(1);
      float z = u.boostButton->transform().localEulerAngles().z;
      tilt = std::max(tilt, std::abs(z > 180.f ? z - 360.f : z));
    }
    return tilt;
  };
  EXPECT_GT(maxTilt(1.f), 5.f);
  // Called only to let time pass: 1 s before and 3 s here make the 4 s named below.
  maxTilt(3.f);
  EXPECT_GT(maxTilt(1.f), 5.f) << "still wobbling after 4 s";

  u.boostButton->press();
  EXPECT_EQ(prefs->boostCount(), 0);
  EXPECT_TRUE(prefs->isBoostTutorialDone());
  EXPECT_FALSE(u.boostButton->interactable);
  EXPECT_FALSE(shown(u.boostButton));
  EXPECT_EQ(u.boostCount->text, "0");
  // Goes past the hidden button straight to the method; the count must stay at 0 and not drop to
  // -1.
  u.UseBoost();  // a second request in the same run: nothing left
  EXPECT_EQ(prefs->boostCount(), 0);
}

TEST_F(FlowTest, TheStoredVehicleOfTheSceneIsSpawned) {
  struct Case {
    const char* stored;  // nullptr: none stored
    const char* spawned;
    int errors;
  };
  // Names must match exactly, including case: "carred" is refused although CarRed exists. A
  // refused name logs one error and falls back to the level's own type, even right after a case
  // that spawned CarRed. No stored name is normal and logs nothing.
  const Case cases[] = {{nullptr, "TruckYellow", 0}, {"CarRed", "CarRed", 0}, {"Hovercraft", "TruckYellow", 1},
                        {"carred", "TruckYellow", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    PlayerPrefs::deleteAll();
    if (c.stored) PlayerPrefs::setString(activeCarKey(kLevelBuildIndex), c.stored);
    LogWatch log;
    loadLevel();
    EXPECT_EQ(C_GameManager::Instance()->playerVehicle->gameObject().name(), c.spawned);
    // The registry's type must follow the vehicle really spawned, not the name that was stored.
    EXPECT_EQ(nameOf(registry().type), c.spawned);
    EXPECT_EQ(log.count(Level::Error, std::string("Invalid CarType string: ") + (c.stored ? c.stored : "")), c.errors);
  }
}

TEST_F(FlowTest, TheLaunchIsRecordedAndFreesTheVehicle) {
  loadLevel();
  C_GameManager* gm = C_GameManager::Instance();
  int launched = 0;
  // The event is static and the handler captures a local by reference, so it is removed before the
  // test can return.
  auto token = C_GameManager::OnPlayerLaunched.add([&] { ++launched; });
  gm->playerVehicle->speed = 72.f;
  gm->Launch();
  C_GameManager::OnPlayerLaunched.remove(token);
  EXPECT_EQ(launched, 1);
  EXPECT_FLOAT_EQ(gm->launchSpeed, 72.f);
  EXPECT_EQ(gm->launchPosition, registry().carSpawnPoint->position());
  // The template starts with FreezeRotation, so None shows that Launch lifted it.
  EXPECT_EQ(gm->playerVehicle->getComponent<engine::Rigidbody>()->constraints(), engine::RigidbodyConstraints::None);
}

TEST_F(FlowTest, TheMagnetIndicatorAndTheCanvasFollowTheirEvents) {
  loadLevel();
  UiManager& u = ui();
  EventManager::OnMagnetCollect.raise();
  EXPECT_TRUE(shown(u.magnetPowerUp));
  EXPECT_FLOAT_EQ(u.magnetPowerUpFill->fillAmount, 1.f);
  seconds(2.f);
  // The fill is 1 - t / 4, so 2 s leave 0.5. The 121 frames run slightly over, giving about 0.496,
  // which the tolerance allows.
  EXPECT_NEAR(u.magnetPowerUpFill->fillAmount, 0.5f, 0.02f);  // magnetDuration 4 s, linear
  EventManager::OnMagnetCollect.raise();                       // a second magnet starts the bar again
  EXPECT_FLOAT_EQ(u.magnetPowerUpFill->fillAmount, 1.f);
  seconds(1.f);
  // Counted from the second magnet: 1 - 1 / 4 = 0.75. A bar that had not started again would be
  // near 0.25 after 3 s in all.
  EXPECT_NEAR(u.magnetPowerUpFill->fillAmount, 0.75f, 0.02f);
  EventManager::OnMagnetEnd.raise();
  EXPECT_FALSE(shown(u.magnetPowerUp));

  EventManager::OnCustomizationOpen.raise();
  EXPECT_FALSE(u.canvas->enabled());
  EventManager::OnCustomizationClose.raise();
  EXPECT_TRUE(u.canvas->enabled());
}

// The managers are started before any scene, and the same UserPrefs must still be the one found
// after two loads, not a copy made by the level.
TEST_F(FlowTest, TheProcessManagersOutliveSceneLoadsAndSaveOnPause) {
  startProcessManagers();
  UserPrefs* prefs = UserPrefs::Instance();
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(designCount("GameStart:Splash"), 1);
  loadLevel();
  loadLevel();
  EXPECT_EQ(UserPrefs::Instance(), prefs);
  EXPECT_EQ(engine::SceneManager::get().findObjectOfType<UserPrefs>(true), prefs);
  // Changes only the value in memory; the pause has to write it. Had nothing been saved, the read
  // below would give its default of 1.
  prefs->currentLevelNum = 3;
  engine.notifyPause(true);
  EXPECT_EQ(PlayerPrefs::getInt("levelNum", 1), 3);
}

TEST_F(FlowTest, TheSoundManagerTemplateHasItsSixSourcesAndEveryClip) {
  // The clips must be registered before the template is instantiated, because its fields refer to
  // them by resource name.
  content::registerGameSounds();
  ASSERT_TRUE(engine::SceneData::registerTemplateFile("SoundManager",
                                                      content::dataPath("templates/managers/SoundManager.json")));
  LogWatch log;
  GameObject* object = engine::Resources::instantiate("SoundManager");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(log.count(Level::Error), 0);
  SoundManager* sound = object->getComponent<SoundManager>();
  ASSERT_NE(sound, nullptr);
  nlohmann::json fields = engine::componentTypeOf<SoundManager>().toJson(sound, true);
  for (const content::ClipField& clip : content::kSoundManagerClips) EXPECT_EQ(fields[clip.field], clip.resource);
  std::vector<engine::AudioSource*> sources;
  // Two fields sharing one source would cut off or change each other's sound, so each source is
  // compared with those already collected.
  for (auto* ref : {&sound->bgAudioSource, &sound->singleEffectAudioSource, &sound->collisionsAudioSource,
                    &sound->carEngineSource, &sound->loopEffectAudioSource, &sound->carSounds}) {
    ASSERT_TRUE(*ref);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), ref->get()), 0) << "each source is its own";
    sources.push_back(ref->get());
  }
  EXPECT_TRUE(sound->bgAudioSource->loop && sound->bgAudioSource->clip);
  EXPECT_TRUE(sound->carEngineSource->loop && sound->carEngineSource->clip);
  // The clips render on worker threads; the process must not exit under them.
  sound->bgAudioSource->clip->samples();
  // Asking for the samples waits until a clip has rendered, so after this loop no worker is still
  // busy with one of them.
  for (const content::ClipField& clip : content::kSoundManagerClips)
    engine::Resources::load<engine::AudioClip>(clip.resource)->samples();
}

}  // namespace
}  // namespace game
