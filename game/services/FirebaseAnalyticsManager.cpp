/*
 * Passes named-parameter events to AnalyticsService and counts app activations for the social SDK.
 * The LogEvent overloads all end in the one taking a parameter list, which alone checks
 * serviceReady and records the event. The social part starts on the first call and only counts on
 * later ones.
 */
#include "game/services/FirebaseAnalyticsManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "game/services/AnalyticsService.h"

namespace game {

using nlohmann::json;

void FirebaseAnalyticsManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.global("serviceReady", &serviceReady);
}

void FirebaseAnalyticsManager::LogEvent(const std::string& name) { LogEvent(name, std::vector<AnalyticsParameter>{}); }

void FirebaseAnalyticsManager::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  if (!serviceReady) {
    engine::log::warn("QK >> second analytics service not ready; dropping event {}", name);
    return;
  }
  json params = json::object();
  // Each value keeps its own JSON type, so 5 stays a number and "5" a text. When two parameters
  // share a name, the later one wins.
  for (const AnalyticsParameter& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  AnalyticsService::get().record("param", {{"name", name}, {"params", std::move(params)}});
}

void FirebaseAnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName, int value) {
  // Widened to the variant's integer type, so it is recorded as a whole number.
  LogEvent(name, {{parameterName, std::int64_t{value}}});
}
void FirebaseAnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName, long long value) {
  LogEvent(name, {{parameterName, std::int64_t{value}}});
}
void FirebaseAnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName, double value) {
  LogEvent(name, {{parameterName, value}});
}
void FirebaseAnalyticsManager::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
  LogEvent(name, {{parameterName, value}});
}

void FacebookManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.observe("isInitialized", &FacebookManager::isInitialized);
  f.observe("appActivations", &FacebookManager::appActivations);
}

// The first call starts the SDK and counts one activation; each later call adds one, so three
// calls give 3.
void FacebookManager::InitilizeFacebook() {
  if (isInitialized) {
    ++appActivations;
    engine::log::debug("QK >> social SDK: app activated");
    return;
  }
  onInitComplete(true);  // the local SDK starts at once
}

void FacebookManager::onInitComplete(bool succeeded) {
  // isInitialized stays false on failure, so the next InitilizeFacebook call tries again.
  if (!succeeded) {
    engine::log::error("QK >> social SDK failed to start");
    return;
  }
  isInitialized = true;
  ++appActivations;
  engine::log::debug("QK >> social SDK started; app activated");
}

}  // namespace game
