#pragma once
// The press sound of a button: a stand-alone flat sound, made when the pointer goes down on the
// button while it is interactable. Plays `purchaseClip` (the template settings' purchase clip
// once those exist); without one, the menu click registered under kClickClip.
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace engine {
class Button;
}

namespace game {

class C_ButtonSound final : public engine::Behaviour {
  ENGINE_COMPONENT(C_ButtonSound)
 public:
  static constexpr const char* kClickClip = "Audio/UiClick";

  std::shared_ptr<engine::AudioClip> purchaseClip;
  engine::Ref<engine::Button> button;  // the button it sits on, taken when created

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void onPress();
};

}  // namespace game
