#pragma once
// What the three upgrade tracks (car, slingshot, coin reward) share: the price rules, the two looks
// of an upgrade button (coins or video), the row of progress pictures, and the feedback of a grant
// or a refusal. Each track keeps its own state; these helpers only read the registry and the store.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Behaviour;
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class CarUpgradeManager;
class PlayerPrefManager;
class RewardsUpgrade;
class SlingShotUpgradeManager;
class UiManager;

namespace upgrades {

// The after-upgrade steps that paid taps have scheduled. A track that goes away first (a scene
// change, the app quitting) runs them at once: the coins are already taken, the upgrade must stay.
class PendingSteps {
 public:
  void schedule(engine::Behaviour& owner, float delay, std::function<void()> step);
  void flush();

 private:
  void runOne();
  std::deque<std::function<void()>> steps_;
};

using Images = std::vector<engine::Ref<engine::Image>>;

// The remote price hike: on when switched on and the level number, wrapped over the scenes of the
// build (the start-up scene counted), has reached `hikeStartLevel`.
bool priceHikeActive(int levelNum, int scenesInBuild, bool hikeEnabled, int hikeStartLevel);
// count × unit, for a count read from the store: a negative count (a corrupt store) costs nothing
// extra and a huge one stops at the largest price instead of wrapping round.
int priceOf(int count, int unit);
// A stored value outside [lo, hi] is logged and brought inside.
int storedInRange(const char* what, int value, int lo, int hi);

// The same for the running game (UserPrefs' switch and level, the build's scene count).
bool priceHikeActive();

// The coin-reward track's multiplier text: the value in its shortest form to seven significant
// digits, then "x" (0.83x, 5.18x).
std::string multiplierText(float multiplier);

PlayerPrefManager* store();  // the registry's; nullptr (logged by the caller) without one
UiManager* ui();
CarUpgradeManager* carTrack();
SlingShotUpgradeManager* slingTrack();
RewardsUpgrade* rewardTrack();

int cash();
void spend(int price);      // takes the price from the balance
void refreshBalance();      // asks the coin counters to re-read it
// Coins fly from the balance into the button that spent them.
void spendBurst(engine::Button* button);

// Shows the price: "Free" for 0.
void showPrice(engine::Text* text, int price);
// The button in its ad look (video) or its price look (coins).
void setAdLook(const engine::Ref<engine::GameObject>& cashUi, const engine::Ref<engine::GameObject>& rAdUi, bool ad);
// The top of a track: "Max" in the price text, the button no longer takes taps.
void showMax(engine::Text* text, engine::Button* button);

void show(const engine::Ref<engine::GameObject>& object, bool shown);
// A stage's close-up shows the vehicle alone: the panels and the run screen go while it plays.
void showRunScreen(bool shown);
// Shows a button's flash or level-up badge for `seconds` of real time.
void popup(const engine::Ref<engine::GameObject>& object, float seconds);
void showPicture(const Images& images, int index, bool shown);
// Pictures 0 … last shown, the rest hidden (last < 0: none).
void showPicturesUpTo(const Images& images, int last);
std::vector<bool> pictureStates(const Images& images);

// The tutorial's free upgrade is due instead of a paid one.
bool tutorialUpgradeDue();

void sound(Audios audio);  // at 0.5
void success();            // success haptic
void failure();            // failure haptic
void notice(const std::string& message, float seconds);
void designEvent(const std::string& message);
void errorEvent(const std::string& message);  // "Error:" events of a failed price or refresh
// The ad face's tap: a rewarded video for the upgrade, a double one when the remote switch allows it.
void askForVideo(RewardsType rewards, const std::string& placement);
// An upgrade paid in coins, for the analytics' resource flow (nothing for a free one).
void coinSink(int price, const std::string& item);

}  // namespace upgrades
}  // namespace game
