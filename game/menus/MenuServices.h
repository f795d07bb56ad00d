#pragma once
// What the settings and rate-us panels ask of the rest of the game: the click sound, design events,
// haptics, panels, and the ad and consent services. The ad and consent calls go through hooks the
// services set when they start; an unset hook means "no such service here" (no consent region, no
// ads to hold off, withdrawal not available).
#include <functional>
#include <string>

#include "game/flow/GameTypes.h"

namespace engine {
class GameObject;
}

namespace game {

struct MenuServices {
  // The player is in a region that asks for consent (unset: not).
  static inline std::function<bool()> isGDPRArea;
  // Withdraws consent and reports whether that worked, later, on the main loop.
  static inline std::function<void(std::function<void(bool)> done)> WihtdrawConsent;
  // Holds off ads for this many seconds (a page opened outside the app is not an app switch).
  static inline std::function<void(float seconds)> SetShowAdDelay;
  // Shows or hides the ad service's busy spinner.
  static inline std::function<void(bool shown)> showAdSpinner;

  static void reset() {
    isGDPRArea = {};
    WihtdrawConsent = {};
    SetShowAdDelay = {};
    showAdSpinner = {};
  }
};

namespace menus {
void click();                                 // UiClick at 0.5
void playAudio(Audios audio);                 // at 0.5
void designEvent(const std::string& message);
void haptic(HapticTypes type);
void holdOffAds(float seconds);
void adSpinner(bool shown);
// The panel template through the scene's run UI; nullptr (logged) without one.
engine::GameObject* openPanel(UiPannels panel);
// Shows the scene's notice (Toast::current); logged when the scene has none.
void notice(const std::string& message, float hideDelay);
}  // namespace menus

}  // namespace game
