/*
 * Holds what the upgrade tracks share: delayed steps, price arithmetic, access to the scene's
 * managers, and the button, picture and event helpers. The managers are looked up through
 * ReferenceManger::Instance on each call, so a null result has to be expected. A purchase
 * typically compares cash with priceOf, calls spend and refreshBalance, then leaves its effect to
 * PendingSteps.
 */
#include "game/economy/UpgradeTrack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Tween.h"
#include "engine/ui/Ui.h"
#include "game/economy/CashHandler.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/menus/MenuServices.h"
#include "game/menus/TutorialManager.h"
#include "game/services/AdsManager.h"
#include "game/services/GAManager.h"

namespace game::upgrades {

// The timer runs the oldest waiting step, not necessarily the one queued with it. Steps of one
// queue therefore need equal delays, or a short timer would run an earlier step too soon. The
// timer also keeps a pointer to this queue, which must still exist when it fires.
void PendingSteps::schedule(engine::Behaviour& owner, float delay, std::function<void()> step) {
  steps_.push_back(std::move(step));
  owner.invoke([this] { runOne(); }, delay);
}

void PendingSteps::runOne() {
  if (steps_.empty()) return;  // already run by a flush
  // Taken off the queue before it runs, so a step that schedules or flushes does not meet itself
  // again.
  std::function<void()> step = std::move(steps_.front());
  steps_.pop_front();
  step();
}

void PendingSteps::flush() {
  while (!steps_.empty()) runOne();
}

// The remainder makes the hike come and go: with 10 scenes and a start of 3, level 12 gives 2 and
// is off, level 13 gives 3 and is on. The early return also avoids a division by zero.
bool priceHikeActive(int levelNum, int scenesInBuild, bool hikeEnabled, int hikeStartLevel) {
  if (!hikeEnabled || scenesInBuild <= 0) return false;
  return levelNum % scenesInBuild >= hikeStartLevel;
}

// Multiplied in 64 bits and capped at the largest int, so a huge count cannot wrap to a negative
// price. Negative inputs count as 0; 3 at a unit of 150 gives 450.
int priceOf(int count, int unit) {
  const std::int64_t price = static_cast<std::int64_t>(std::max(count, 0)) * std::max(unit, 0);
  return static_cast<int>(std::min<std::int64_t>(price, std::numeric_limits<int>::max()));
}

// Needs lo <= hi. The corrected value is only returned; the stored one is not rewritten here.
int storedInRange(const char* what, int value, int lo, int hi) {
  if (value >= lo && value <= hi) return value;
  engine::log::error("Stored {} is {}, outside {} to {}; using {}", what, value, lo, hi, std::clamp(value, lo, hi));
  return std::clamp(value, lo, hi);
}

bool priceHikeActive() {
  UserPrefs* prefs = UserPrefs::Instance();
  // Missing preferences count as the hike being enabled.
  const bool enabled = prefs ? prefs->priceHikeEnabled : true;
  return priceHikeActive(ReferenceManger::CurrentLevelNum(), engine::SceneManager::get().sceneCountInBuildSettings(),
                         enabled, UserPrefs::hikeStartLevel);
}

// The g format drops trailing zeros, so 1.5 reads "1.5x" and 2 reads "2x".
std::string multiplierText(float multiplier) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(multiplier));
  return std::string(buf) + "x";
}

PlayerPrefManager* store() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->playerPrefManager.get() : nullptr;
}

UiManager* ui() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->uiManager.get() : nullptr;
}

CarUpgradeManager* carTrack() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->carUpgradeManager.get() : nullptr;
}

SlingShotUpgradeManager* slingTrack() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->slingShotUpgradeManager.get() : nullptr;
}

RewardsUpgrade* rewardTrack() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->rewardsUpgrade.get() : nullptr;
}

int cash() { return PlayerPrefManager::Cash(); }

// Does not check the balance, so callers compare first. The display is updated separately by
// refreshBalance.
void spend(int price) { PlayerPrefManager::setCash(PlayerPrefManager::Cash() - price); }

void refreshBalance() {
  ReferenceManger* r = ReferenceManger::Instance;
  if (r && r->cashHandler) r->cashHandler->OnCashUpdateInvoke();
}

void spendBurst(engine::Button* button) {
  ReferenceManger* r = ReferenceManger::Instance;
  CashHandler* cashHandler = r ? r->cashHandler.get() : nullptr;
  if (!cashHandler || !cashHandler->coinImage || !cashHandler->cashText || !button) return;
  engine::RectTransform* from = cashHandler->cashText->rectTransform();
  engine::RectTransform* to = engine::RectTransform::of(button->gameObject());
  // Integer division: a burstCount of 5 emits 2.
  if (from && to) cashHandler->coinImage->emit(cashHandler->burstCount / 2, *from, *to);
}

// priceOf gives 0 for a count of 0, which is how a first upgrade comes to read "Free".
void showPrice(engine::Text* text, int price) {
  if (text) text->text = price == 0 ? "Free" : std::to_string(price);
}

void setAdLook(const engine::Ref<engine::GameObject>& cashUi, const engine::Ref<engine::GameObject>& rAdUi, bool ad) {
  show(cashUi, !ad);
  show(rAdUi, ad);
}

void showMax(engine::Text* text, engine::Button* button) {
  if (text) text->text = "Max";
  if (button) button->interactable = false;
}

void show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* go = object.get()) go->setActive(shown);
}

// Each call with false needs a later one with true, or the canvas stays disabled.
void showRunScreen(bool shown) {
  UiManager* u = ui();
  if (!u) return;
  if (u->allUiParent) u->allUiParent->gameObject().setActive(shown);
  if (shown)
    u->EnableCanvas();
  else
    u->DisableCanvas();
}

void popup(const engine::Ref<engine::GameObject>& object, float seconds) {
  if (!object) return;
  object->setActive(true);
  engine::Tween::delayedCall(seconds, [object] { show(object, false); }, true);
}

void showPicture(const Images& images, int index, bool shown) {
  if (index < 0 || index >= static_cast<int>(images.size()) || !images[static_cast<std::size_t>(index)]) return;
  images[static_cast<std::size_t>(index)]->gameObject().setActive(shown);
}

// A last of -1 hides the whole row.
void showPicturesUpTo(const Images& images, int last) {
  for (int i = 0; i < static_cast<int>(images.size()); ++i) showPicture(images, i, i <= last);
}

// An empty slot still adds a false, which keeps each flag at the index of its picture.
std::vector<bool> pictureStates(const Images& images) {
  std::vector<bool> states;
  states.reserve(images.size());
  for (const auto& image : images) states.push_back(image && image->gameObject().activeSelf());
  return states;
}

bool tutorialUpgradeDue() {
  TutorialManager* tutorial = TutorialManager::Instance;
  return tutorial && !tutorial->IsTutorialCompleted() && tutorial->isTutorialActive;
}

void sound(Audios audio) { menus::playAudio(audio); }
void success() { menus::haptic(HapticTypes::Success); }
void failure() { menus::haptic(HapticTypes::Failure); }
void notice(const std::string& message, float seconds) { menus::notice(message, seconds); }
void designEvent(const std::string& message) { menus::designEvent(message); }

void errorEvent(const std::string& message) {
  engine::log::error("{}", message);
  menus::designEvent(message);
}

void askForVideo(RewardsType rewards, const std::string& placement) {
  const UserPrefs* prefs = UserPrefs::Instance();
  AdsManager::ShowRewardedAd(rewards, placement, {}, false, false, prefs && prefs->canShowDoublerAd);
}

void coinSink(int price, const std::string& item) {
  // Free upgrades spend nothing and are left out of the coin statistics.
  if (price <= 0) return;
  GAManager::Instance()->NewResourceEvent(GAResourceFlowType::Sink, "Coin", static_cast<float>(price), "Upgrade", item);
}

}  // namespace game::upgrades
