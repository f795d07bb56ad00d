/*
 * Runs the settings panel. awake() puts the stored music, sound and haptics states through the
 * same toggles that a tap uses, and applySwitch() brings the buttons, the sound manager and the
 * stored key into line. The buttons are subscribed only while the panel is enabled. Withdrawing
 * consent may be answered later through a callback, and OnBack() restores game time, shrinks the
 * window and removes the panel.
 */
#include "game/menus/Setting.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/feedback/SoundManager.h"
#include "game/menus/MenuServices.h"

#ifndef SLING_VERSION
// Used when the build defines no version; awake() then shows "0.0.0v".
#define SLING_VERSION "0.0.0"
#endif
#ifndef SLING_PRIVACY_POLICY_URL
#define SLING_PRIVACY_POLICY_URL "https://example.com/privacy"
#endif

namespace game {

namespace {

using Notify = void (SoundManager::*)(bool);

// One switch: its pair of buttons, the sound manager's notification and the stored key.
void applySwitch(const engine::Ref<engine::Button>& onButton, const engine::Ref<engine::Button>& offButton, bool on,
                 Notify notify, const char* key) {
  // The two buttons get opposite states, so one of the pair shows, and it tells the player the
  // current state.
  if (onButton) onButton->gameObject().setActive(on);
  if (offButton) offButton->gameObject().setActive(!on);
  if (SoundManager::Instance) (SoundManager::Instance->*notify)(on);
  engine::PlayerPrefs::setInt(key, on ? 1 : 0);
  menus::click();
}

// A key that was never stored reads as 1, so each switch starts on. A stored value other than 1
// counts as off.
bool storedOn(const char* key) { return engine::PlayerPrefs::getInt(key, 1) == 1; }

// Adds or removes one handler depending on `add`, and skips buttons the template leaves unset. F
// is deduced from the method passed, so the removal names the same method as the subscription.
template <typename F>
void bind(const engine::Ref<engine::Button>& button, Setting* self, F method, bool add) {
  if (!button) return;
  if (add)
    button->onClick.add(self, method);
  else
    button->onClick.remove(self, method);
}

}  // namespace

void Setting::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("privacyPolicy", &Setting::privacyPolicy);
  f.field("consentWithdraw", &Setting::consentWithdraw);
  f.field("backButton", &Setting::backButton);
  f.field("musicOn", &Setting::musicOn);
  f.field("musicOff", &Setting::musicOff);
  f.field("soundOn", &Setting::soundOn);
  f.field("soundOff", &Setting::soundOff);
  f.field("hapticOn", &Setting::hapticOn);
  f.field("hapticOff", &Setting::hapticOff);
  f.field("popUp", &Setting::popUp);
  f.field("versionText", &Setting::versionText);
}

void Setting::awake() {
  // Going through the toggles also writes each key back, so after the first opening all three are
  // stored even if the player taps nothing.
  ToggleMusic(storedOn("Music"));
  ToggleSound(storedOn("Sound"));
  ToggleHaptics(storedOn("Haptic"));
  if (versionText) versionText->text = std::string(SLING_VERSION) + "v";
  // The hook is tested before it is called; unset, it counts as "not in a consent region" and the
  // withdraw button is hidden.
  const bool consentRegion = MenuServices::isGDPRArea && MenuServices::isGDPRArea();
  if (consentWithdraw) consentWithdraw->gameObject().setActive(consentRegion);
}

void Setting::onEnable() { listen(true); }
void Setting::onDisable() { listen(false); }

// One list serves both directions, so a button added here is also removed on disable. A new button
// needs only one line.
void Setting::listen(bool add) {
  bind(musicOn, this, &Setting::onMusicOn, add);
  bind(musicOff, this, &Setting::onMusicOff, add);
  bind(soundOn, this, &Setting::onSoundOn, add);
  bind(soundOff, this, &Setting::onSoundOff, add);
  bind(hapticOn, this, &Setting::onHapticOn, add);
  bind(hapticOff, this, &Setting::onHapticOff, add);
  bind(backButton, this, &Setting::OnBack, add);
  bind(privacyPolicy, this, &Setting::OnPrivacyPolicy, add);
  bind(consentWithdraw, this, &Setting::OnConsentWithdraw, add);
}

void Setting::ToggleMusic(bool on) { applySwitch(musicOn, musicOff, on, &SoundManager::MusicToggleInvoke, "Music"); }
void Setting::ToggleSound(bool on) { applySwitch(soundOn, soundOff, on, &SoundManager::SoundToggleInvoke, "Sound"); }
void Setting::ToggleHaptics(bool on) {
  applySwitch(hapticOn, hapticOff, on, &SoundManager::HapticToggleInvoke, "Haptic");
}

// The button shown is the current state; its tap turns the switch the other way.
void Setting::tapped(const char* event, void (Setting::*toggle)(bool), bool on) {
  menus::designEvent(event);
  (this->*toggle)(on);
}
void Setting::onMusicOn() { tapped("GamePlay:Setting:MusicOnClicked", &Setting::ToggleMusic, false); }
void Setting::onMusicOff() { tapped("GamePlay:Setting:MusicOffClicked", &Setting::ToggleMusic, true); }
void Setting::onSoundOn() { tapped("GamePlay:Setting:SoundOnClicked", &Setting::ToggleSound, false); }
void Setting::onSoundOff() { tapped("GamePlay:Setting:SoundOffClicked", &Setting::ToggleSound, true); }
void Setting::onHapticOn() {
  // A last tap on the pad before the switch turns haptics off.
  menus::designEvent("GamePlay:Setting:HapticOnClicked");
  menus::haptic(HapticTypes::LightImpact);
  ToggleHaptics(false);
}
void Setting::onHapticOff() { tapped("GamePlay:Setting:HapticOffClicked", &Setting::ToggleHaptics, true); }

void Setting::OnPrivacyPolicy() {
  // The hold-off starts before the browser opens, so it already applies when the player leaves the
  // app.
  menus::holdOffAds(kAdHoldOff);
  engine::UrlOpener::open(SLING_PRIVACY_POLICY_URL);
}

void Setting::OnConsentWithdraw() {
  menus::adSpinner(true);
  // An unset hook takes the same path as a refusal: the spinner goes away and the notice says the
  // form is not available.
  if (!MenuServices::WihtdrawConsent) {
    onConsentResult(false);
    return;
  }
  // The answer may come after the panel has gone.
  engine::Ref<Setting> self(this);
  MenuServices::WihtdrawConsent([self](bool withdrawn) {
    // The spinner belongs to the ad service and outlives the panel, so it must be hidden even when
    // the panel no longer exists to do it.
    if (Setting* s = self.get())
      s->onConsentResult(withdrawn);
    else
      menus::adSpinner(false);
  });
}

void Setting::onConsentResult(bool withdrawn) {
  menus::adSpinner(false);
  if (!withdrawn) {
    menus::notice("Form Not Available", 2.5f);
    return;
  }
  engine::log::info("Consent Updated");
  menus::notice("Consent Updated", 2.5f);
  // Once consent is withdrawn the button goes, so the player cannot ask again from this panel.
  // After a refusal it stays for another try.
  if (consentWithdraw) consentWithdraw->gameObject().setActive(false);
}

void Setting::OnBack() {
  // A second tap while the window shrinks would start another tween and another removal. The flag
  // is not reset, since the panel is on its way out.
  if (closing_) return;
  closing_ = true;
  // Set before the tween and the delayed removal, so both start with game time running at normal
  // speed again.
  engine::Time::setTimeScale(1.f);
  menus::click();
  auto remove = [this] { engine::GameObject::destroy(&gameObject(), kRemoveDelay); };
  // Without a window there is nothing to shrink, and the panel goes after 0.1 s. With one, the
  // removal is asked for when the 0.25 s shrink ends, about 0.35 s after the tap.
  if (!popUp) {
    remove();
    return;
  }
  engine::Tween::scale(popUp->transform(), engine::Vec3(0.f), kCloseTime)
      .setEase(engine::Ease::Linear)
      .onComplete(remove);
}

}  // namespace game
