/*
 * Plays a haptic request through the platform, provided the stored switch allows it.
 */
#include "game/feedback/VibrationManager.h"

#include "engine/core/Fields.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/PlayerPrefs.h"

namespace game {

void VibrationManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("delay", &VibrationManager::delay, "s");
  f.field("isPlayingHaptics", &VibrationManager::isPlayingHaptics);
}

void VibrationManager::PlayHaptics(HapticTypes type) {
  if (engine::PlayerPrefs::getInt("Haptic", 1) == 0) return;
  auto kind = engine::HapticKind::Selection;
  // The two enums are matched by name, so their numeric orders may differ; the initial Selection
  // is not played when no name matches.
  if (!engine::parseHapticKind(engine::enumName(type), kind)) return;  // not a kind the facility knows
  engine::Haptics::play(kind);
}

}  // namespace game
