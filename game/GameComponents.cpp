#include "game/GameComponents.h"

#include "engine/core/Fields.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/ButtonSound.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/services/AnalyticsService.h"
#include "game/services/FirebaseAnalyticsManager.h"
#include "game/services/GAManager.h"

namespace game {

void registerGameComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::add<PlayerPrefManager>();
  ComponentRegistry::add<UserPrefs>();
  ComponentRegistry::add<GAManager>();
  ComponentRegistry::add<FirebaseAnalyticsManager>();
  ComponentRegistry::add<FacebookManager>();
  ComponentRegistry::add<VibrationManager>();
  ComponentRegistry::add<SoundManager>();
  ComponentRegistry::add<C_ButtonSound>();
}

void startGameServices(const std::filesystem::path& dataDirectory) {
  AnalyticsService::get().setDataDirectory(dataDirectory);
  registerAnalyticsCommands();
}

}  // namespace game
