#pragma once
// Facade of the second analytics service (events with named parameters). Events reach the service
// only once it has finished starting; before that each one is dropped with a warning.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/GenericSingletonClass.h"

namespace game {

struct AnalyticsParameter {
  std::string name;
  std::variant<std::int64_t, double, std::string> value;
};

class FirebaseAnalyticsManager final : public engine::GenericSingletonClass<FirebaseAnalyticsManager> {
  ENGINE_COMPONENT(FirebaseAnalyticsManager)
 public:
  FirebaseAnalyticsManager() { isDontDestroyable = true; }

  // Set by the service start-up once the second service is ready.
  static inline bool serviceReady = false;

  void LogEvent(const std::string& name);
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters);
  void LogEvent(const std::string& name, const std::string& parameterName, int value);
  void LogEvent(const std::string& name, const std::string& parameterName, long long value);
  void LogEvent(const std::string& name, const std::string& parameterName, double value);
  void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value);

  static void describe(engine::Fields& f);
};

// Facade of the social SDK. One per process.
class FacebookManager final : public engine::GenericSingletonClass<FacebookManager> {
  ENGINE_COMPONENT(FacebookManager)
 public:
  FacebookManager() { isDontDestroyable = true; }

  bool isInitialized = false;
  int appActivations = 0;  // activations reported to the SDK in this process

  void InitilizeFacebook();

  static void describe(engine::Fields& f);

 private:
  void onInitComplete(bool succeeded);
};

}  // namespace game
