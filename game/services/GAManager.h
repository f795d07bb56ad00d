#pragma once
// The one facade every analytics report and remote switch goes through: design, error,
// progression and resource events, the service start-up and the remote values copied into
// UserPrefs. One per process, kept across scene loads.
#include <string>

#include "engine/core/Enums.h"
#include "engine/core/GenericSingletonClass.h"
#include "game/services/ConfigUpdateList.h"

namespace game {

enum class GAProgressionStatus { Start, Complete, Fail };
enum class GAResourceFlowType { Source, Sink };

class GAManager final : public engine::GenericSingletonClass<GAManager> {
  ENGINE_COMPONENT(GAManager)
 public:
  GAManager() { isDontDestroyable = true; }

  bool isConfigUpdated = false;
  static inline ConfigUpdateList onConfigUpdate;

  void NewDesignEvent(const std::string& message);
  void NewErrorEvent(const std::string& message);  // "DebugError:" + message
  // world, point and phase are the up to three progression names ("" for one left out).
  void LogProgressionEvent(GAProgressionStatus status, const std::string& world, const std::string& point = "",
                           const std::string& phase = "", int prize = 0);
  void NewResourceEvent(GAResourceFlowType flowType, const std::string& currency, float amount,
                        const std::string& itemType, const std::string& itemId);

  void Init_GA();
  void GetRemoteConfigsValue();
  void FetchRemoteConfigValue();
  bool GetConfigValue(const std::string& key) const;

  static void describe(engine::Fields& f);

 protected:
  void onDestroy() override;

 private:
  void onRemoteConfigsUpdated();
  bool initialised_ = false;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::GAProgressionStatus, {game::GAProgressionStatus::Start, "start"},
                  {game::GAProgressionStatus::Complete, "complete"}, {game::GAProgressionStatus::Fail, "fail"})
ENGINE_ENUM_NAMES(game::GAResourceFlowType, {game::GAResourceFlowType::Source, "source"},
                  {game::GAResourceFlowType::Sink, "sink"})
