#include "game/menus/Toast.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace game {

namespace {
// Below this the opacity counts as gone: a hundred steps of a float fraction do not add up exactly.
constexpr float kGone = 1e-5f;
}  // namespace

void Toast::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("toast_Text", &Toast::toast_Text);
  f.field("_canvasGroup", &Toast::_canvasGroup);
  f.field("alphachange", &Toast::alphachange);
}

void Toast::awake() {
  current = this;
  if (!toast_Text) toast_Text = gameObject().getComponentInChildren<engine::Text>(true);
  if (!_canvasGroup) _canvasGroup = gameObject().getComponentInChildren<engine::CanvasGroup>(true);
  if (!_canvasGroup) engine::log::error("Toast '{}': no CanvasGroup below it; notices show without fading", gameObject().name());
  if (_canvasGroup) _canvasGroup->alpha = 0.f;
}

void Toast::onDestroy() {
  if (current == this) current = nullptr;
}

void Toast::Show(const std::string& message, float hideDelay) {
  if (!toast_Text) return;
  toast_Text->text = message;
  if (!_canvasGroup) return;
  _canvasGroup->alpha = 1.f;
  // A zero or negative delay would never fade (or divide by zero): it goes at once instead.
  alphachange = hideDelay > 0.f ? 1.f / hideDelay : 100.f;
  startRoutine(fade());
}

engine::Routine Toast::fade() {
  while (_canvasGroup && _canvasGroup->alpha > 0.f) {
    co_await engine::endOfFrame();
    if (!_canvasGroup) co_return;
    float& alpha = _canvasGroup->alpha;
    alpha -= alphachange / 100.f;
    if (alpha < kGone) alpha = 0.f;
  }
}

}  // namespace game
