/*
 * Plays a one-shot colour flash on an image, driven by the object's own activation: onEnable
 * paints the start colour and starts the routine, which holds, blends and switches the object off.
 */
#include "game/menus/WaterSplash.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTween.h"

namespace game {

void WaterSplash::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("_splash", &WaterSplash::_splash);
  f.field("_startColor", &WaterSplash::_startColor);
}

void WaterSplash::awake() {
  // The authored colour has to be read before onEnable first paints over it, since the blend aims
  // for it.
  if (!_splash) _splash = gameObject().getComponent<engine::Image>();
  if (_splash)
    authored_ = _splash->color;
  else
    engine::log::error("WaterSplash '{}': no image to flash", gameObject().name());
}

void WaterSplash::onEnable() {
  if (!_splash) return;
  blend_.kill();
  _splash->color = _startColor;
  startRoutine(splash());
}

void WaterSplash::onDisable() {
  // Shown again later, it starts from the start colour, not from a blend left half-way.
  blend_.kill();
  if (_splash) _splash->color = authored_;
}

engine::Routine WaterSplash::splash() {
  co_await engine::seconds(kHold);
  if (!_splash) co_return;
  blend_ = engine::UiTween::color(*_splash, authored_, kBlend).setEase(engine::Ease::Linear).onComplete([this] {
    // Switching off leads to onDisable, so the next activation plays the flash from the beginning.
    gameObject().setActive(false);
  });
}

}  // namespace game
