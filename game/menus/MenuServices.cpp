/*
 * Small helpers through which the menu panels reach sound, haptics, design events, ads, the run's
 * panels and the on-screen notice. The sound, ad, panel and notice helpers test for their target
 * first, and without it do nothing or write a log line, so callers need no test of their own.
 */
#include "game/menus/MenuServices.h"

#include "engine/core/Log.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/menus/Toast.h"
#include "game/services/GAManager.h"

namespace game::menus {

void playAudio(Audios audio) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(audio, 0.5f);
}

void click() { playAudio(Audios::UiClick); }

void designEvent(const std::string& message) { GAManager::Instance()->NewDesignEvent(message); }

void haptic(HapticTypes type) { VibrationManager::Instance()->PlayHaptics(type); }

void holdOffAds(float seconds) {
  // Calling an empty std::function throws, so an unset hook has to be tested for before the call.
  if (MenuServices::SetShowAdDelay) MenuServices::SetShowAdDelay(seconds);
}

void adSpinner(bool shown) {
  if (MenuServices::showAdSpinner) MenuServices::showAdSpinner(shown);
}

engine::GameObject* openPanel(UiPannels panel) {
  ReferenceManger* r = ReferenceManger::Instance;
  if (!r || !r->uiManager) {
    engine::log::error("No run UI to open the panel '{}' on", nameOf(panel));
    return nullptr;
  }
  return r->uiManager->LoadPannel(panel);
}

void notice(const std::string& message, float hideDelay) {
  if (Toast::current)
    Toast::current->Show(message, hideDelay);
  else
    engine::log::warn("No notice in the scene for '{}'", message);
}

}  // namespace game::menus
