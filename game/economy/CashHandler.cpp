/*
 * Shows the coin balance on the run screen and animates coins that are paid out or picked up. The
 * counter copies the stored balance whenever onCashUpdate is raised, while a payout plays its
 * burst first and re-reads the balance after a delay. Pickups take another path: they go to the
 * run's tally in StuntManager, not to the stored balance, and borrow a label from a pool used in
 * turn. Each label's authored colours and running tweens are kept in looks_, which matches
 * coinsPool index by index.
 */
#include "game/economy/CashHandler.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/stunts/StuntManager.h"

namespace engine {

nlohmann::json FieldCodec<game::CoinsPool>::write(const game::CoinsPool& e) {
  return {{"icon", FieldCodec<Ref<Image>>::write(e.icon)}, {"amount", FieldCodec<Ref<Text>>::write(e.amount)}};
}

bool FieldCodec<game::CoinsPool>::read(const nlohmann::json& v, game::CoinsPool& out, FieldReadContext& ctx) {
  // Members may be left out, in which case out keeps what it had; an unknown member or a reference
  // that fails to read stops the whole entry.
  if (!v.is_object()) return ctx.fail("expected a pool entry object, got " + detail::jsonKind(v));
  for (const auto& [key, item] : v.items()) {
    bool ok;
    if (key == "icon") ok = FieldCodec<Ref<Image>>::read(item, out.icon, ctx);
    else if (key == "amount") ok = FieldCodec<Ref<Text>>::read(item, out.amount, ctx);
    else return ctx.fail("unknown pool entry member '" + key + "' (expected icon, amount)");
    // The member's name is put before the inner error, so the message tells which of the two
    // references was bad.
    if (!ok) return ctx.fail(key + ": " + ctx.error);
  }
  return true;
}

}  // namespace engine

namespace game {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

void CashHandler::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("cashText", &CashHandler::cashText);
  f.field("coinsPool", &CashHandler::coinsPool);
  f.field("poolTemp", &CashHandler::poolTemp);
  f.field("coinImage", &CashHandler::coinImage);
  f.field("burstTarget", &CashHandler::burstTarget);
  f.field("burstCount", &CashHandler::burstCount);
  f.field("canOpenShop", &CashHandler::canOpenShop);
}

void CashHandler::start() {
  if (auto* button = getComponent<engine::Button>()) button->onClick.add(this, &CashHandler::OpenCoinsPanel);
  refreshCounter();
}

// Subscribed only while enabled, and removed with the same pair of arguments in onDisable, so the
// event does not hold on to a disabled counter.
void CashHandler::onEnable() { onCashUpdate.add(this, &CashHandler::refreshCounter); }

void CashHandler::onDisable() { onCashUpdate.remove(this, &CashHandler::refreshCounter); }

void CashHandler::refreshCounter() {
  if (!cashText) {
    engine::log::error("CashHandler: no cashText; the balance is not shown");
    return;
  }
  cashText->text = std::to_string(PlayerPrefManager::Cash());
}

// Gives a screen point from one of three sources: the centre of a UI element, the projection of a
// scene object, or the resting place when from is null or there is no main camera. The last one
// dereferences coinImage and its rect, so a caller has to check both first, as PlayCoinBurst does.
Vec2 CashHandler::burstOrigin(engine::Transform* from) {
  if (from) {
    if (engine::RectTransform* rt = engine::RectTransform::of(from->gameObject())) return rt->screenRect().center();
    if (engine::Camera* camera = engine::Camera::main()) {
      Vec3 p = camera->worldToScreenPoint(from->position());
      return {p.x, p.y};
    }
  }
  // The resting place: the burst's parent's origin.
  engine::RectTransform* own = coinImage->rectTransform();
  if (engine::RectTransform* parent = own->parentRect()) return parent->localToScreen().apply(Vec2(0.f));
  return own->screenRect().center();
}

void CashHandler::PlayCoinBurst(engine::Transform* from) {
  engine::RectTransform* target = burstTarget ? burstTarget.get() : cashText ? cashText->rectTransform() : nullptr;
  if (coinImage && coinImage->rectTransform() && target)
    coinImage->emit(burstCount, burstOrigin(from), target->screenRect().center());
  else
    engine::log::error("CashHandler: no coinImage or counter to fly the coins to; the burst is skipped");
}

void CashHandler::CollectCash(engine::Transform* from) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(Audios::CoinCollect, 0.5f);
  PlayCoinBurst(from);
  // The counter catches up once the coins have landed, also while the game is paused.
  invoke([this] { refreshCounter(); }, kCollectRefreshDelay, true);
}

void CashHandler::PopCoins(int amount, const Vec3& position) {
  // Counted before any check of the pool, so a pickup adds to the tally even when no label can be
  // shown.
  StuntManager::coinsCollected += amount;
  if (coinsPool.empty()) return;
  // Wraps the cursor and also repairs a bad value from the scene data: with three entries, 3 or -1
  // becomes 0.
  if (poolTemp >= static_cast<int>(coinsPool.size()) || poolTemp < 0) poolTemp = 0;
  const std::size_t i = static_cast<std::size_t>(poolTemp);
  // Moved on before the entry is checked, so an incomplete entry costs one label and the next
  // pickup tries the following one.
  ++poolTemp;
  CoinsPool& entry = coinsPool[i];
  if (!entry.icon || !entry.amount) {
    engine::log::error("CashHandler: pool entry {} lacks its icon or amount text", i);
    return;
  }
  // Growing keeps the looks already captured; new elements start with captured false and take
  // their colours at first use.
  if (looks_.size() < coinsPool.size()) looks_.resize(coinsPool.size());
  LabelLook& look = looks_[i];
  // The labels fade from white to the colours they were authored with, taken at their first use: a
  // reused entry must not take the half-faded colour of its previous pickup as its own.
  if (!look.captured) {
    look.icon = entry.icon->color;
    look.amount = entry.amount->color;
    look.captured = true;
  }
  // A reused entry starts over: its previous animation must not hide it half-way.
  look.move.kill();
  look.iconFade.kill();
  look.amountFade.kill();

  engine::Image& icon = *entry.icon;
  engine::Text& text = *entry.amount;
  icon.gameObject().setActive(true);
  text.text = "+" + std::to_string(amount);
  engine::Transform& t = icon.transform();
  if (engine::Camera* camera = engine::Camera::main()) {
    Vec3 screen = camera->worldToScreenPoint(position);
    if (engine::RectTransform* parent = icon.rectTransform()->parentRect()) {
      Vec2 local = parent->screenToLocalPoint({screen.x, screen.y});
      // Only x and y follow the pickup; z stays as it was, so the label keeps its depth under its
      // parent.
      t.setLocalPosition({local.x, local.y, t.localPosition().z});
    }
  }
  // Relative to the position just set: a label placed at y 20 ends at y 120. That is why the old
  // move is killed and the position written first.
  look.move = engine::Tween::moveLocal(t, Vec3(0.f, kLabelRise, 0.f), kLabelRiseTime).setRelative();
  icon.color = Color(1.f, 1.f, 1.f, 1.f);
  text.color = Color(1.f, 1.f, 1.f, 1.f);
  look.iconFade = engine::UiTween::color(icon, look.icon, kLabelFadeTime);
  engine::GameObject* iconObject = &icon.gameObject();
  // The object is switched off by the amount's fade because that outlasts the rise, 1.5 s against
  // 1 s; ending it with the move would cut the fade short.
  look.amountFade = engine::UiTween::color(text, look.amount, kLabelFadeTime).onComplete([iconObject] {
    iconObject->setActive(false);
  });
}

void CashHandler::OpenCoinsPanel() {
  if (!canOpenShop) return;
  ReferenceManger* r = ReferenceManger::Instance;
  if (!r || !r->uiManager) {
    engine::log::error("CashHandler: no UiManager in the registry; the coins panel cannot open");
    return;
  }
  r->uiManager->LoadPannel(UiPannels::UI_CoinsPanel);
}

}  // namespace game
