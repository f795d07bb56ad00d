/*
 * Settles a run on the level-complete panel: works out the coins, moves the progression on,
 * animates the result, pays and loads the next scene. start leads to Initialise, directly or
 * through an ad, which fixes the amounts and starts Presentation; that routine ends by showing the
 * collect button. PlainPayout and RAdShow share paid_, so only the first of them pays, and both
 * schedule LeavePanel, which leads to LoadNextScene. The level number is advanced in Initialise,
 * before the payout, so the scene load only has to read it.
 */
#include "game/levelend/LevelComplete.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/economy/CashHandler.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/StoreValues.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/levelend/DistanceBasedSlider.h"
#include "game/levelend/Level.h"
#include "game/menus/MenuServices.h"
#include "game/services/AdsManager.h"
#include "game/services/GAManager.h"
#include "game/stunts/StuntManager.h"
#include "game/vehicle/FlyHandler.h"

namespace game {

using engine::PlayerPrefs;

namespace {

// The floor applies to the sum with the run's coins included, while the cap limits the level part
// alone, so coins can lift a reward above 40000.
constexpr int kBaseFloor = 400;
constexpr int kBaseCap = 40000;
// LoopBackWipe tests the CarType values 0 to 9; a vehicle with a higher value would lose its
// unlock in the wipe.
constexpr int kCarCount = 10;

// Empty references are skipped, so a panel without one of its optional pieces still runs through
// the whole presentation.
void show(const engine::Ref<engine::GameObject>& obj, bool shown) {
  if (obj) obj->setActive(shown);
}
// The same for a component: its whole GameObject is switched, not the component.
template <typename T>
void showOf(const engine::Ref<T>& c, bool shown) {
  if (c) c->gameObject().setActive(shown);
}

void sound(Audios audio, float volume) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(audio, volume);
}

void designEvent(const std::string& message) { GAManager::Instance()->NewDesignEvent(message); }

// Looked up afresh on each call and null when there is no registry, as are the two helpers below,
// so callers check before use.
ReferenceManger* registry() { return ReferenceManger::Instance; }
UiManager* runUi() { return registry() ? registry()->uiManager.get() : nullptr; }
PlayerPrefManager* progress() { return registry() ? registry()->playerPrefManager.get() : nullptr; }

// Build index 0 is not a level; levels occupy the indices from 1 up to this count.
int levelScenes() { return engine::SceneManager::get().sceneCountInBuildSettings() - 1; }

// Rounds half to the even neighbour, as the count-up shows its numbers.
int roundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

void LevelComplete::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("finishTitle", &LevelComplete::finishTitle);
  f.field("nextTitle", &LevelComplete::nextTitle);
  f.field("highScore", &LevelComplete::highScore);
  f.field("rewardParent", &LevelComplete::rewardParent);
  f.field("bonusParent", &LevelComplete::bonusParent);
  f.field("progressView", &LevelComplete::progressView);
  f.field("scrollSlider", &LevelComplete::scrollSlider);
  f.field("progressionfill", &LevelComplete::progressionfill);
  f.field("sliderIcon", &LevelComplete::sliderIcon);
  f.field("rewardMeter", &LevelComplete::rewardMeter);
  f.field("meterFill", &LevelComplete::meterFill);
  f.field("levelIcons", &LevelComplete::levelIcons);
  f.field("confettiFullScreen", &LevelComplete::confettiFullScreen);
  f.field("collectButton", &LevelComplete::collectButton);
  f.field("rAdcollectButton", &LevelComplete::rAdcollectButton);
  f.field("rewardText", &LevelComplete::rewardText);
  f.field("bonusText", &LevelComplete::bonusText);
  f.field("totalRewardText", &LevelComplete::totalRewardText);
  f.field("multiplyerTxt2", &LevelComplete::multiplyerTxt2);
  f.field("rewardAmount", &LevelComplete::rewardAmount);
  f.field("bonusAmount", &LevelComplete::bonusAmount);
  f.field("totalAmount", &LevelComplete::totalAmount);
  f.field("rAdMultiplyer", &LevelComplete::rAdMultiplyer);
  f.field("sliderTargetValue", &LevelComplete::sliderTargetValue);
}

// ---- the rules ----

int LevelComplete::runReward(int globalLevelCar, int coinsCollected) {
  const std::int64_t base = std::min<std::int64_t>(250LL * std::max(globalLevelCar, 0) + 80, kBaseCap);
  const std::int64_t run = base + coinsCollected;
  return static_cast<int>(std::clamp<std::int64_t>(run, kBaseFloor, INT32_MAX));
}

// Level 1 gives (0.2 * 0.15 + 0.8) * 200 = 166, and each further level adds 30.
float LevelComplete::bonusFor(int coinRewardLevel) {
  const float multiplier = (static_cast<float>(coinRewardLevel) - 0.8f) * 0.15f + 0.8f;
  return multiplier * 200.f;
}

// Each 0.15 of fill is one step: 0.5 gives floor(3.33) = 3, and a full meter gives floor(6.67) =
// 6. The clamp only matters for a fill outside 0 to 1.
int LevelComplete::multiplierFor(float fill) {
  return std::clamp(static_cast<int>(std::floor(fill * 10.f / 1.5f)), 0, 6);
}

// The frequency is the number of panels without an ad between two with one: at 2, the counts 3, 6
// and 9 are due. Zero makes every call due.
bool LevelComplete::adDue(int callCounter, int frequency) {
  if (frequency == 0) return true;
  return callCounter % (frequency + 1) == 0;
}

// Past the last scene the levels wrap round: with 5 scenes, level 7 plays scene 2, while 10 and 11
// both play scene 1, because a remainder of 0 also maps to 1. Index 0 is never returned, and bad
// input falls back to 1.
int LevelComplete::sceneForLevel(int level, int scenes) {
  if (scenes < 1 || level < 1) return 1;
  if (level <= scenes) return level;
  const int rest = level % scenes;
  return rest == 0 ? 1 : rest;
}

// Everything that has to survive is read before deleteAll and written back after it. The LvlsReset
// mark is itself part of the store, so it has to be set after the wipe; set earlier, it would be
// erased and the wipe would run again.
void LevelComplete::LoopBackWipe(int level) {
  if (PlayerPrefs::getInt("LvlsReset", 0) != 0) return;
  std::vector<CarType> unlocked;
  for (int i = 0; i < kCarCount; ++i)
    if (store::getBool(unlockedKey(static_cast<CarType>(i)), false)) unlocked.push_back(static_cast<CarType>(i));
  const int cash = PlayerPrefs::getInt("Cash", 100);
  engine::log::info("loop-back: the store is reset once, keeping {} coins, level {} and {} vehicles", cash, level,
                    unlocked.size());

  PlayerPrefs::deleteAll();
  if (UserPrefs* prefs = UserPrefs::Instance()) prefs->currentLevelNum = level;
  // Stored at once as well: a process ended before the next pause would otherwise start over at
  // level 1, the wipe never to run again.
  PlayerPrefs::setInt("levelNum", level);
  for (CarType car : unlocked) store::setBool(unlockedKey(car), true);
  PlayerPrefs::setInt("LvlsReset", 1);
  PlayerPrefs::setInt("isFirstLaunch", 0);
  PlayerPrefs::setInt("Cash", cash);
  PlayerPrefs::save();
}

// After a finished run the level read here is already the next one; after a failed run it is
// unchanged, so the same level loads again. The wipe comes before the load, so the new scene
// starts from the reduced store.
void LevelComplete::LoadNextScene() {
  const int scenes = levelScenes();
  const int level = ReferenceManger::CurrentLevelNum();
  if (level > scenes && PlayerPrefs::getInt("LvlsReset", 0) == 0) LoopBackWipe(level);
  engine::SceneManager::get().loadScene(sceneForLevel(level, scenes));
}

// A missing store counts as car level 0, which leaves 80 plus the coins, subject to the floor.
float LevelComplete::RewardCalculation() const {
  const PlayerPrefManager* store = progress();
  return static_cast<float>(runReward(store ? store->GlobalLevelCar() : 0, StuntManager::coinsCollected));
}

bool LevelComplete::CanShowAd() const { return adDue(UserPrefs::callCounterForAds, UserPrefs::remoteValueForAdsLvl1); }

// ---- opening ----

void LevelComplete::onEnable() {
  Instace = this;
  UiManager::isUIOpen = true;
  if (collectButton) collectButton->onClick.add(this, &LevelComplete::Next);
  if (rAdcollectButton) rAdcollectButton->onClick.add(this, &LevelComplete::RewardedCollect);
}

void LevelComplete::onDisable() {
  UiManager::isUIOpen = false;
  if (collectButton) collectButton->onClick.remove(this, &LevelComplete::Next);
  if (rAdcollectButton) rAdcollectButton->onClick.remove(this, &LevelComplete::RewardedCollect);
}

// The meter tween loops without end and holds a raw pointer to the fill image, so it must not
// outlive the panel.
void LevelComplete::onDestroy() {
  meterTween_.kill();
  if (Instace == this) Instace = nullptr;
}

// showDirectInterstitialAd decides where the ad goes: here before the panel is set up, or in Next
// after the collect press. Next tests the opposite condition, so with an unchanged flag one
// press-through counts one ad call. When an ad is due here, Initialise runs only from the ad's
// callback.
void LevelComplete::start() {
  const UserPrefs* prefs = UserPrefs::Instance();
  if (prefs && prefs->showDirectInterstitialAd) {
    ++UserPrefs::callCounterForAds;
    if (CanShowAd()) {
      AdsManager::ShowInterstitialAd(RewardsType::None, [this] { Initialise(); }, "CompletionNext");
      return;
    }
  }
  Initialise();
}

void LevelComplete::Initialise() {
  PlayerPrefManager* store = progress();
  if (!store) engine::log::error("LevelComplete: no PlayerPrefManager in the registry; paying the defaults");
  rewardAmount = static_cast<int>(RewardCalculation());
  bonusAmount = bonusFor(store ? store->RewardUpgradeReached() : 1);

  // Read once, before the progression moves on below, so the events and the try counter refer to
  // the level just played.
  const int level = ReferenceManger::CurrentLevelNum();
  const std::string levelText = std::to_string(level);
  ReferenceManger* r = registry();
  const std::string environment = r ? r->environment : "";
  GAManager* ga = GAManager::Instance();
  designEvent("GamePlay:Level:" + levelText + ":CompletionPopup:" + std::to_string(ReferenceManger::tryNum));

  // Either flag is enough. The slider copies the handler's flag only in its own update, so the
  // handler can know of the finish earlier.
  const FlyHandler* fly = r ? r->flyHandler.get() : nullptr;
  const DistanceBasedSlider* course = DistanceBasedSlider::Instance;
  finished_ = (course && course->isLevelCompleted) || (fly && fly->isLevelCompleted);
  if (finished_) {
    sliderTargetValue = 1.f;
    ga->LogProgressionEvent(GAProgressionStatus::Complete, "GamePlay", environment, levelText,
                            static_cast<int>(sliderTargetValue * 10.f));
    designEvent("GamePlay:Level:" + levelText + ":Complete");
    designEvent("GamePlay:Level:" + levelText + ":Complete:" + std::to_string(ReferenceManger::tryNum));
    // The Complete events above report tryNum, so the count is cleared only after them.
    PlayerPrefs::setInt(tryKey(level), 0);
    ReferenceManger::tryNum = 0;
    // A level replayed from the map does not move the player on.
    const bool newLevel = engine::SceneManager::get().activeScene().buildIndex() == sceneForLevel(level, levelScenes());
    UserPrefs* prefs = UserPrefs::Instance();
    if (newLevel && prefs) ++prefs->currentLevelNum;
    if (prefs) prefs->ShopTutorialCompleted();
  } else {
    const engine::Slider* bar = runUi() ? runUi()->progressSlider.get() : nullptr;
    // A failed run keeps the share of the course that the run screen's bar reached, such as 4.7 of
    // 10 giving 0.47, which is logged below as 4. Without a usable bar it is 0.
    sliderTargetValue = bar && bar->maxValue > 0.f ? std::clamp(bar->value() / bar->maxValue, 0.f, 1.f) : 0.f;
    ga->LogProgressionEvent(GAProgressionStatus::Fail, "GamePlay", environment, levelText,
                            static_cast<int>(sliderTargetValue * 10.f));
    designEvent("GamePlay:Level:" + levelText + ":Fail");
  }

  startRoutine(Presentation());
  if (UiManager* ui = runUi()) show(ui->newHighScoreText, false);
  if (r && r->loadingNextLevel) {
    show(finishTitle, true);
    show(nextTitle, true);
    show(confettiFullScreen, true);
  }
  sound(Audios::LevelComplete, 0.3f);
}

// ---- presentation ----

engine::Routine LevelComplete::CountUp(engine::Text* text, int amount) {
  // Starts at a quarter of the amount and snaps to it from 60 %.
  for (float t = 0.5f; t < 1.2f; t += engine::Time::deltaTime()) {
    if (text) text->text = std::to_string(roundHalfEven(std::clamp(t * 0.5f, 0.f, 1.f) * static_cast<float>(amount)));
    co_await engine::nextFrame();
  }
  if (text) text->text = std::to_string(amount);
}

// The steps run strictly one after another: reward, bonus, map strip, meter and finally the
// collect button. Nobody can collect plainly before the amounts have been counted up, since the
// button is shown last.
engine::Routine LevelComplete::Presentation() {
  if (totalRewardText) totalRewardText->text = std::to_string(rewardAmount + bonus());
  co_await engine::nextFrame();
  show(rewardParent, true);
  show(bonusParent, true);
  co_await engine::seconds(0.45f);
  const FlyHandler* fly = registry() ? registry()->flyHandler.get() : nullptr;
  if (fly && fly->isHighRecord) show(highScore, true);

  co_await CountUp(rewardText.get(), rewardAmount);
  co_await CountUp(bonusText.get(), bonus());

  showOf(scrollSlider, true);
  show(progressView, true);
  if (finished_ && sliderIcon) sliderIcon->transform().setSiblingIndex(1);

  // The strip's place comes from the active scene, not from the level number, which Initialise may
  // already have advanced and which keeps growing once the scenes repeat. In the third level scene
  // idx is 2, so the two icons before it are unlocked at once.
  const int idx = engine::SceneManager::get().activeScene().buildIndex() - 1;
  for (int i = 0; i < idx && i < static_cast<int>(levelIcons.size()); ++i)
    if (levelIcons[i]) levelIcons[i]->Unlock();
  const float fillStart = static_cast<float>(idx) * kFillPerLevel;
  const engine::Vec2 iconStart(static_cast<float>(idx) * kIconPerLevel, 0.f);
  if (scrollSlider) scrollSlider->setValue(static_cast<float>(idx) * kStripPerLevel);
  if (progressionfill) progressionfill->fillAmount = fillStart;
  engine::RectTransform* icon = sliderIcon ? sliderIcon->getComponent<engine::RectTransform>() : nullptr;
  if (icon) icon->anchoredPosition = iconStart;
  sound(Audios::Slider, 0.5f);

  const float fillTarget = fillStart + sliderTargetValue * kFillPerLevel;
  const engine::Vec2 iconTarget(iconStart.x + sliderTargetValue * kIconPerLevel, 0.f);
  // A full course takes 2 s and half of it 1 s, so the bar moves at the same speed in every run.
  // With a target of 0 the loop is skipped, and with it the division by the duration.
  const float duration = sliderTargetValue * 2.f;
  for (float elapsed = 0.f; elapsed < duration; elapsed += engine::Time::deltaTime()) {
    const float c = std::clamp(elapsed / duration, 0.f, 1.f);
    if (progressionfill) progressionfill->fillAmount = fillStart + c * (fillTarget - fillStart);
    if (icon) icon->anchoredPosition = iconStart + c * (iconTarget - iconStart);
    co_await engine::nextFrame();
  }
  // The loop's last frame falls short of the end, so the exact targets are set here.
  if (progressionfill) progressionfill->fillAmount = fillTarget;
  if (icon) icon->anchoredPosition = iconTarget;

  // The played level's own icon opens only now, after the fill has arrived at it, and only for a
  // finished run.
  if (finished_ && idx >= 0 && idx < static_cast<int>(levelIcons.size()) && levelIcons[idx]) {
    levelIcons[idx]->Unlock();
    if (levelIcons[idx]->obj) engine::Tween::scale(levelIcons[idx]->obj->transform(), engine::Vec3(1.5f), 0.2f);
  }

  show(rewardMeter, true);
  // The fill swings to full and back, half a second each way, until a payout or onDestroy kills
  // the tween. It is not started once LeavePanel has run.
  if (meterFill && !left_) {
    engine::Image* fill = meterFill.get();
    meterTween_ = engine::Tween::to<float>([fill] { return fill->fillAmount; }, [fill](float v) { fill->fillAmount = v; },
                                           1.f, 0.5f)
                      .setEase(engine::Ease::Linear)
                      .setLoops(-1, engine::LoopType::Yoyo)
                      .onStepComplete([] { sound(Audios::Tick, 0.5f); })
                      .setTarget(static_cast<const engine::Object*>(fill));
  }
  co_await engine::seconds(1.f);
  showOf(collectButton, true);
}

// The multiplier follows the fill itself, not the tween. When RewardedCollect stops the meter, the
// fill stays where it is, so the value holds until RAdShow uses it.
void LevelComplete::fixedUpdate() {
  if (!meterFill) return;
  rAdMultiplyer = multiplierFor(meterFill->fillAmount);
  if (multiplyerTxt2) multiplyerTxt2->text = std::to_string(rAdMultiplyer) + "x";
}

// ---- collecting ----

void LevelComplete::Next() {
  const UserPrefs* prefs = UserPrefs::Instance();
  if (!prefs || !prefs->showDirectInterstitialAd) {
    ++UserPrefs::callCounterForAds;
    if (CanShowAd()) {
      AdsManager::ShowInterstitialAd(RewardsType::None, [this] { PlainPayout(); }, "CompletionNext");
      return;
    }
  }
  PlainPayout();
}

// Both payouts come through here, and paid_ has to be checked before the call, as this method adds
// the amount every time. The transform is the pressed button's, or null when the panel has none.
void LevelComplete::pay(int amount, const char* itemType, engine::Transform* from) {
  if (PlayerPrefManager* store = progress()) {
    store->setCash(store->Cash() + amount);
    PlayerPrefs::save();  // coins paid are never lost to a crash before the next flush
  } else {
    engine::log::error("LevelComplete: no PlayerPrefManager in the registry; {} coins not paid", amount);
  }
  // The counter keeps the old balance until the burst's coins have landed.
  if (ReferenceManger* r = registry(); r && r->cashHandler) r->cashHandler->CollectCash(from);
  GAManager::Instance()->NewResourceEvent(GAResourceFlowType::Source, "Coin", static_cast<float>(amount), itemType,
                                          "LevelComplete");
}

void LevelComplete::PlainPayout() {
  if (paid_) return;
  paid_ = true;
  // Scheduled first: whatever goes wrong below, the game moves on.
  invoke([this] { LeavePanel(); }, kLeaveDelay);
  sound(Audios::UiClick, 0.5f);
  if (collectButton) collectButton->interactable = false;
  totalAmount = rewardAmount + bonus();
  if (rAdcollectButton) rAdcollectButton->interactable = false;
  meterTween_.kill();
  // Only a finished run paid plainly restarts the ad count. The count is raised before it is
  // tested, so at a frequency of 2 the third counted call after this is the next one due.
  if (finished_) UserPrefs::callCounterForAds = 0;
  designEvent("GamePlay:LevelComplete:Next");
  pay(totalAmount, "Progression", collectButton ? &collectButton->transform() : nullptr);
}

// Pays nothing itself: it stops the meter on the current multiplier and asks for the ad, and
// RAdShow does the paying. The plain button stays usable meanwhile, and whichever payout comes
// first sets paid_ and shuts out the other.
void LevelComplete::RewardedCollect() {
  if (rAdcollectButton) rAdcollectButton->interactable = false;
  meterTween_.kill();
  AdsManager::ShowRewardedAd(RewardsType::LevelCompleteCash, "LevelCompleteCash");
  designEvent("GamePlay:LevelComplete:RAdNext");
}

void LevelComplete::RAdShow() {
  if (paid_) return;
  paid_ = true;
  sound(Audios::UiClick, 0.5f);
  if (collectButton) collectButton->interactable = false;
  // Only the run reward is multiplied: a reward of 430, a bonus of 166 and 3x pay 166 + 1290 =
  // 1456.
  totalAmount = bonus() + rewardAmount * rAdMultiplyer;
  menus::notice(std::to_string(totalAmount) + " Added", 2.f);
  invoke([this] { LeavePanel(); }, kRewardedLeaveDelay);
  designEvent("RewardAd:LevelCompleteRewarded:Cash");
  pay(totalAmount, "rAd", rAdcollectButton ? &rAdcollectButton->transform() : nullptr);
}

// The transition is shown first and the scene is loaded kSceneLoadDelay later. left_ keeps a
// second call from scheduling a second load.
void LevelComplete::LeavePanel() {
  if (left_) return;
  left_ = true;
  if (UiManager* ui = runUi()) show(ui->endTransition, true);
  invoke([] { LoadNextScene(); }, kSceneLoadDelay, true);
}

}  // namespace game
