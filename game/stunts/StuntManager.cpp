/*
 * Pays the run's stunts in coins and slides a label across the run screen for them. Detected
 * stunts arrive through StuntDetector::StuntOccurred; a hoop's request arrives through
 * PerformStuntEvent, turns its target and then raises StuntOccurred too, so both are paid along
 * one path. Two maps hold the state: activeStunts finds the label a repeated type should raise,
 * and activeSequences finds the tween that moves a label. A different stunt drops the old labels
 * from the first map at once, but each stays in the second until its slide completes and cleanUp
 * destroys it.
 */
#include "game/stunts/StuntManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTween.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/stunts/StuntDetector.h"
#include "game/stunts/StuntTextData.h"

namespace game {

namespace {
// Behind the run screen's controls and read-outs, over its full-screen tints: a boost's overlay
// must not wash the label out.
int behindTheControls(UiManager& ui) {
  // With no tint directly under the run UI the label goes to index 0, behind all its siblings.
  int index = 0;
  // Sibling indices only compare under one parent, so a tint parented elsewhere is skipped. Tints
  // at 0, 1 and 4 give 5, the first place in front of all three.
  for (const auto* tint : {&ui.vintageScreen, &ui.vintageScreen2, &ui.waterSplash})
    if (*tint && (*tint)->transform().parent() == &ui.transform()) index = std::max(index, (*tint)->transform().siblingIndex() + 1);
  return index;
}
}  // namespace

void StuntManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("stuntTextPrefab", &StuntManager::stuntTextPrefab);
  f.field("appearSound", &StuntManager::appearSound);
  // Labels hurried off by removeAllQuickly have left the map, so they are not listed even while
  // they still slide.
  f.computed<StuntManager>("activeStunts", [](const StuntManager& m) {
    nlohmann::json shown = nlohmann::json::array();
    for (const auto& [type, label] : m.activeStunts)
      if (label) shown.push_back(engine::enumName(type));
    return shown;
  });
  f.global("coinsCollected", &StuntManager::coinsCollected);
}

void StuntManager::onEnable() {
  // The tally is static and outlives the manager, so it has to be cleared here. Disabling and
  // enabling the manager during a run would clear it as well.
  coinsCollected = 0;
  StuntDetector::StuntOccurred.add(this, &StuntManager::OnStuntOccurred);
  PerformStuntEvent.add(this, &StuntManager::PerformStunt);
}

void StuntManager::onDisable() {
  StuntDetector::StuntOccurred.remove(this, &StuntManager::OnStuntOccurred);
  PerformStuntEvent.remove(this, &StuntManager::PerformStunt);
}

void StuntManager::OnStuntOccurred(StuntTypes stunt) {
  auto shown = activeStunts.find(stunt);
  if (shown != activeStunts.end() && shown->second) {
    engine::GameObject* label = shown->second.get();
    if (auto* data = label->getComponent<StuntTextData>()) {
      data->IncreaseMultiplier();
      data->UpdateAllTexts();
    }
    // The label's slide is not lengthened by the repeat.
    if (activeSequences.count(label)) coinsCollected += kStuntCoins;
    return;
  }
  // Has to come before createLabel: it empties activeStunts and speeds up whatever it finds there,
  // which would include the new label.
  removeAllQuickly();
  createLabel(stunt);
}

void StuntManager::createLabel(StuntTypes stunt) {
  ReferenceManger* registry = ReferenceManger::Instance;
  UiManager* ui = registry ? registry->uiManager.get() : nullptr;
  engine::GameObject* label = nullptr;
  if (!ui)
    engine::log::error("StuntManager: no run UI in the registry to show the stunt label on");
  else if (!engine::Resources::hasTemplate(stuntTextPrefab))
    engine::log::error("StuntManager: no label template '{}'", stuntTextPrefab);
  else
    label = engine::Resources::instantiate(stuntTextPrefab, &ui->transform());

  // A label exists only on the branch where ui was found, so ui can be dereferenced here without
  // its own check.
  if (label) {
    label->transform().setSiblingIndex(behindTheControls(*ui));
    if (auto* data = label->getComponent<StuntTextData>()) data->SetTextToDisplay(stunt);
    activeStunts[stunt] = label;
    animate(*label);
  }
  // The stunt pays whether or not its label could show.
  coinsCollected += kStuntCoins;
  if (SoundManager::Instance && appearSound) SoundManager::Instance->PlayAudioClip(appearSound, kAppearVolume);
}

// Starts the slide and registers it. The whole sequence lasts 0.1 + 0.5 + 1.25 + 0.25 = 2.1 s,
// after which the label is cleaned up; on either error the label stays where the template put it
// and gets no tween.
void StuntManager::animate(engine::GameObject& label) {
  auto* rect = label.getComponent<engine::RectTransform>();
  if (!rect) {
    engine::log::error("The object must have a RectTransform!");
    return;
  }
  engine::Canvas* canvas = rect->canvas();
  auto* canvasRect = canvas ? canvas->getComponent<engine::RectTransform>() : nullptr;
  if (!canvasRect) {
    engine::log::error("The object must be inside a Canvas!");
    return;
  }
  const float w = rect->rect().width;
  const float y = rect->anchoredPosition.y;
  const float screenWidth = canvasRect->rect().width;
  // A label 200 wide starts at x = -300, comes in to 0 and leaves towards the canvas width plus
  // 200.
  rect->anchoredPosition.x = -1.5f * w;

  engine::Ref<StuntManager> self(this);
  engine::Ref<engine::GameObject> labelRef(&label);
  engine::Sequence slide = engine::Tween::sequence();
  slide.appendInterval(kSlideDelay);
  slide.append(engine::UiTween::anchorPos(*rect, {0.f, y}, kSlideIn).setEase(engine::Ease::OutBack));
  slide.appendInterval(kHold);
  slide.append(engine::UiTween::anchorPos(*rect, {screenWidth + w, y}, kSlideOut).setEase(engine::Ease::InQuad));
  engine::TweenHandle handle = slide.handle();
  // The callback holds Refs, since the manager or the label may be destroyed before the slide
  // ends.
  handle.setTarget(static_cast<const engine::Object*>(rect)).onComplete([self, labelRef] {
    if (!self || !labelRef) return;
    // Used when no entry holds this label. cleanUp compares the label too, so another live
    // BackFlip label keeps its entry.
    StuntTypes type = StuntTypes::BackFlip;
    for (const auto& [t, shown] : self->activeStunts)
      if (shown == labelRef.get()) {
        type = t;
        break;
      }
    self->cleanUp(type, labelRef.get());
  });
  // The key is a plain address, so cleanUp must erase the entry along with the label.
  activeSequences[&label] = handle;
}

void StuntManager::removeAllQuickly() {
  engine::Ref<StuntManager> self(this);
  for (const auto& [type, label] : activeStunts) {
    if (!label) continue;
    auto running = activeSequences.find(label.get());
    if (running == activeSequences.end() || !running->second.isActive()) continue;
    // The callback outlives the map entry, which the clear below removes, so it carries its own
    // type and label and needs no search.
    const StuntTypes leaving = type;
    engine::Ref<engine::GameObject> labelRef = label;
    // Only the rest of the slide is hurried: 1.2 s still to run pass in 0.2 s.
    running->second.setSpeed(kQuickExit).onComplete([self, leaving, labelRef] {
      if (self && labelRef) self->cleanUp(leaving, labelRef.get());
    });
  }
  activeStunts.clear();
}

void StuntManager::cleanUp(StuntTypes stunt, const engine::GameObject* label) {
  // Only this label's own entry: a newer label of the same stunt may hold the type by now.
  if (auto it = activeStunts.find(stunt); it != activeStunts.end() && (!it->second || it->second == label))
    activeStunts.erase(it);
  activeSequences.erase(label);
  engine::GameObject::destroy(const_cast<engine::GameObject*>(label));
}

// Turns the target by tween and raises the stunt only when the turn is complete, so the coins come
// at the end. A null target or an unknown direction does nothing.
void StuntManager::PerformStunt(engine::Transform* target, StuntDirection direction) {
  if (!target) return;
  engine::Vec3 axis;
  StuntTypes counts;
  switch (direction) {
    case StuntDirection::X: axis = {1, 0, 0}, counts = StuntTypes::BarrelRoll; break;
    case StuntDirection::Y: axis = {0, 1, 0}, counts = StuntTypes::FrontFlip; break;
    case StuntDirection::Z: axis = {0, 0, 1}, counts = StuntTypes::FrontFlip; break;
    default: return;
  }
  // A full turn on top of the rotation at the start, through the Euler angles (beyond 360°).
  engine::Ref<engine::Transform> ref(target);
  // Each step sets the whole rotation from this stored start, so other turning of the target
  // meanwhile is overwritten. A start of 90° about the axis runs to 450°, the same pose.
  const engine::Vec3 start = target->eulerAngles();
  engine::Tween::to<float>([] { return 0.f; },
                           [ref, start, axis](float angle) { if (ref) ref->setEulerAngles(start + axis * angle); },
                           360.f, kHoopTurn)
      .setEase(engine::Ease::Linear)
      .setTarget(static_cast<const engine::Object*>(target))
      .onComplete([counts] { StuntDetector::StuntOccurred.raise(counts); });
}

}  // namespace game
