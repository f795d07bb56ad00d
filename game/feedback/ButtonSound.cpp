/*
 * Turns a button's pointer-down event into a one-shot sound. awake looks the button up once,
 * onEnable and onDisable add and remove the handler as a pair, and the handler builds a new sound
 * object for each press.
 */
#include "game/feedback/ButtonSound.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "game/feedback/SoundManager.h"

namespace game {

void C_ButtonSound::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("purchaseClip", &C_ButtonSound::purchaseClip);
  f.observe("button", &C_ButtonSound::button);
}

void C_ButtonSound::awake() {
  button = gameObject().getComponent<engine::Button>();
  if (!button) engine::log::error("C_ButtonSound on '{}': no button there", gameObject().name());
}

// The button raises its press event only while interactable.
void C_ButtonSound::onEnable() {
  if (button) button->onPointerDownEvent.add(this, &C_ButtonSound::onPress);
}

void C_ButtonSound::onDisable() {
  if (button) button->onPointerDownEvent.remove(this, &C_ButtonSound::onPress);
}

void C_ButtonSound::onPress() {
  auto clip = purchaseClip ? purchaseClip : engine::Resources::load<engine::AudioClip>(kClickClip);
  if (!clip) {
    engine::log::error("C_ButtonSound on '{}': no purchase clip and no '{}'", gameObject().name(), kClickClip);
    return;
  }
  // No parent object, so the sound does not hang on the button's own object. Both distances are 0,
  // which makes it flat, and it is destroyed after the clip's length.
  C_AudioSource::NewAudioSource(nullptr, clip->name(), 0.f, 0.f, 1.f, clip, false, true, true);
}

}  // namespace game
