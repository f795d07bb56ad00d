#pragma once
// The settings panel (template "Settings"): the music, sound and haptics switches, the privacy
// page, withdrawing consent and the version. Each switch is a pair of buttons of which one shows:
// `musicOn` while music is on, `musicOff` while it is off; tapping the one shown flips the switch.
// The main menu freezes game time when it opens the panel; the back button lets it run again.
#include "engine/core/Behaviour.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class Setting final : public engine::Behaviour {
  ENGINE_COMPONENT(Setting)
 public:
  static constexpr float kCloseTime = 0.25f;   // s the window takes to shrink away
  static constexpr float kRemoveDelay = 0.1f;  // s after that until the panel goes
  static constexpr float kAdHoldOff = 3.f;     // s without ads around the privacy page

  engine::Ref<engine::Button> privacyPolicy, consentWithdraw, backButton, musicOn, musicOff, soundOn, soundOff,
      hapticOn, hapticOff;
  engine::Ref<engine::GameObject> popUp;  // the panel's window
  engine::Ref<engine::Text> versionText;

  // Each takes the new state: shows its button pair accordingly, tells the sound manager, stores
  // the switch (1 on, 0 off) and clicks.
  void ToggleMusic(bool on);
  void ToggleSound(bool on);
  void ToggleHaptics(bool on);

  void OnPrivacyPolicy();
  void OnConsentWithdraw();
  void OnBack();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void listen(bool add);
  void onConsentResult(bool withdrawn);
  void tapped(const char* event, void (Setting::*toggle)(bool), bool on);
  void onMusicOn();
  void onMusicOff();
  void onSoundOn();
  void onSoundOff();
  void onHapticOn();
  void onHapticOff();
  bool closing_ = false;
};

}  // namespace game
