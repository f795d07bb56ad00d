/*
 * Asks the player for a star rating and then moves on to the level-complete panel. onEnable either
 * leaves at once, when the preference forbids asking, or marks the UI as open and subscribes the
 * buttons. A star tap is split by starsThreshold into the low-rating path or the store path, and
 * both, like the later button, end in leave().
 */
#include "game/menus/RateUsPanel.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/UiManager.h"
#include "game/menus/MenuServices.h"

#ifndef SLING_APPLICATION_ID
// Used when the build does not define the id; storePage() appends it to the store address.
#define SLING_APPLICATION_ID "com.example.game"
#endif

namespace game {

void RateUsPanel::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("stars", &RateUsPanel::stars);
  f.field("laterButton", &RateUsPanel::laterButton);
  f.global("starsThreshold", &RateUsPanel::starsThreshold);
}

std::string RateUsPanel::storePage() {
  // The web form of the store's details link: a desktop has no handler for the market scheme.
  std::string page = "https://play.google.com/store/apps/details?id=";
  page += SLING_APPLICATION_ID;
  return page;
}

void RateUsPanel::onEnable() {
  const UserPrefs* prefs = UserPrefs::Instance();
  // Leaves before the mark and the subscriptions are made, so onDisable has nothing to undo.
  // Without a UserPrefs the panel does show.
  if (prefs && !prefs->canShowRateUs) {
    leave();
    return;
  }
  menus::playAudio(Audios::Success);
  menus::designEvent("GamePlay:RateUs:Show");
  UiManager::isUIOpen = true;
  marked_ = true;
  // Each handler captures its own copy of i and reports a count starting at 1, so the button at
  // index 0 means one star.
  for (std::size_t i = 0; i < stars.size(); ++i)
    if (stars[i]) starTokens_.push_back(stars[i]->onClick.add([this, i] { onStar(static_cast<int>(i) + 1); }, this));
  if (laterButton) laterButton->onClick.add(this, &RateUsPanel::OnClickLater);
}

void RateUsPanel::onDisable() {
  // Only this panel's own mark: the level-complete panel opened on leaving keeps its own.
  if (marked_) UiManager::isUIOpen = false;
  marked_ = false;
  for (std::size_t i = 0; i < starTokens_.size() && i < stars.size(); ++i)
    if (stars[i]) stars[i]->onClick.remove(starTokens_[i]);
  starTokens_.clear();
  if (laterButton) laterButton->onClick.remove(this, &RateUsPanel::OnClickLater);
}

void RateUsPanel::onStar(int count) {
  // With the threshold at 2, one or two stars take the low path and three to five open the store
  // page.
  if (count <= starsThreshold)
    OnClickLowerStar();
  else
    OnClickRateNow();
}

void RateUsPanel::OnClickRateNow() {
  // Ads are held off before the page opens, because opening it takes the player out of the app.
  menus::holdOffAds(kAdHoldOff);
  menus::click();
  engine::UrlOpener::open(storePage());
  if (UserPrefs* prefs = UserPrefs::Instance()) prefs->isRateUsDone = true;
  menus::designEvent("GamePlay:RateUs:Click");
  leave();
}

void RateUsPanel::OnClickLowerStar() {
  menus::designEvent("GamePlay:RateUs:Skip");
  menus::notice("Thank you!", 2.5f);
  leave();
}

void RateUsPanel::OnClickLater() {
  menus::click();
  menus::designEvent("GamePlay:RateUs:Skip");
  leave();
}

void RateUsPanel::leave() {
  // Deactivating comes first so that onDisable drops this panel's isUIOpen mark before
  // FlightComplete opens; afterwards it would wipe the mark of the new panel.
  gameObject().setActive(false);
  engine::GameObject::destroy(&gameObject());
  menus::openPanel(UiPannels::FlightComplete);
}

}  // namespace game
