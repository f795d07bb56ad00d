/*
 * Shows the state of a running video ad and turns a loading spinner. The panel keeps no ad state
 * of its own: each lateUpdate asks AdsManager which network is showing and sets visibility, texts
 * and buttons from the answer. Both buttons lead to close(), which passes the request to that
 * network.
 */
#include "game/services/AdPanels.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/services/AdsManager.h"

namespace game {

void AdVideoPanel::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("panel", &AdVideoPanel::panel);
  f.field("countdownText", &AdVideoPanel::countdownText);
  f.field("kindText", &AdVideoPanel::kindText);
  f.field("closeButton", &AdVideoPanel::closeButton);
  f.field("skipButton", &AdVideoPanel::skipButton);
}

void AdVideoPanel::awake() {
  if (closeButton) closeButton->onClick.add(this, &AdVideoPanel::close);
  if (skipButton) skipButton->onClick.add(this, &AdVideoPanel::close);
  if (panel) panel->setActive(false);
}

void AdVideoPanel::onDestroy() {
  if (closeButton) closeButton->onClick.remove(this, &AdVideoPanel::close);
  if (skipButton) skipButton->onClick.remove(this, &AdVideoPanel::close);
}

// The panel is not hidden here; lateUpdate does that once no network is showing. Without a manager
// or a running ad, a click does nothing.
void AdVideoPanel::close() {
  AdsManager* ads = AdsManager::instance;
  if (engine::AdNetwork* network = ads ? ads->showingNetwork() : nullptr) network->close();
}

void AdVideoPanel::lateUpdate() {
  AdsManager* ads = AdsManager::instance;
  engine::AdNetwork* network = ads ? ads->showingNetwork() : nullptr;
  // Compared first, so that setActive is called on a change and not in every frame.
  if (panel && panel->activeSelf() != (network != nullptr)) panel->setActive(network != nullptr);
  if (!network) return;
  const engine::AdNetwork::Showing& s = *network->showing();
  const bool rewarded = s.format == engine::AdFormat::Rewarded;
  if (kindText) kindText->text = rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT";
  if (countdownText) {
    // Rounded up, so 4.2 s left reads 5 and the count reaches 0 only when no time is left.
    const int left = static_cast<int>(std::ceil(s.secondsLeft));
    countdownText->text = s.finished ? (rewarded ? "Reward earned!" : "Thanks for watching")
                                     : (rewarded ? "Reward in " : "Ad ends in ") + std::to_string(left);
  }
  // The two buttons take turns: skip while the ad runs, close once it has finished.
  if (closeButton && closeButton->gameObject().activeSelf() != s.finished) closeButton->gameObject().setActive(s.finished);
  if (skipButton && skipButton->gameObject().activeSelf() == s.finished) skipButton->gameObject().setActive(!s.finished);
}

void AdSpinner::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("degreesPerSecond", &AdSpinner::degreesPerSecond, "deg/s");
}

void AdSpinner::update() {
  engine::Vec3 e = transform().localEulerAngles();
  // Unscaled time keeps the spinner turning while game time is paused. Adding 360 before the
  // remainder keeps small backward turns positive: 0 - 5 becomes 355, and 350 + 20 becomes 10.
  e.z = std::fmod(e.z + degreesPerSecond * engine::Time::unscaledDeltaTime() + 360.f, 360.f);
  transform().setLocalEulerAngles(e);
}

}  // namespace game
