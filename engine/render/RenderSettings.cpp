/*
 * Decides which RenderSettings apply to an engine and exposes them as component fields. Each
 * enabled RenderEnvironment sits in a list in the engine's RenderWorld, in the order of enabling,
 * and lookups take the last entry.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Light.h"
#include "engine/render/RenderWorldInternal.h"

namespace engine {

RenderSettings& RenderSettings::of(Engine& engine) {
  RenderWorld& world = RenderWorld::of(engine);
  // Returns the component's own settings, not a copy, so changes made through the reference stay
  // with that component and stop applying once it is disabled.
  return world.environments.empty() ? world.settings : world.environments.back()->settings;
}

RenderSettings& RenderSettings::current() { return of(Engine::current()); }

// Erasing an absent entry does nothing, so this is harmless after onDisable and keeps a dead
// pointer out of the list.
RenderEnvironment::~RenderEnvironment() { std::erase(RenderWorld::of(engine()).environments, this); }

void RenderEnvironment::onEnable() {
  auto& list = RenderWorld::of(engine()).environments;
  // Removed first so that a component is listed once and moves to the back. With A then B enabled,
  // B applies; disabling B brings A back.
  std::erase(list, this);
  list.push_back(this);
}

void RenderEnvironment::onDisable() { std::erase(RenderWorld::of(engine()).environments, this); }

namespace {
// Adapts a RenderSettings member to a field of the component, reading and writing through
// e.settings. The member pointer is captured by value, so the lambdas do not refer to this call's
// parameters.
template <typename T>
void setting(Fields& f, const char* name, T RenderSettings::*member, const char* unit = "") {
  f.computed<RenderEnvironment>(
      name, [member](const RenderEnvironment& e) { return FieldCodec<T>::write(e.settings.*member); },
      [member](RenderEnvironment& e, const nlohmann::json& v, FieldReadContext& ctx) {
        return FieldCodec<T>::read(v, e.settings.*member, ctx);
      },
      unit);
}
}  // namespace

// A new RenderSettings member needs its own line here to become a field.
void RenderEnvironment::describe(Fields& f) {
  Behaviour::describe(f);
  setting(f, "ambientSkyColor", &RenderSettings::ambientSkyColor);
  setting(f, "ambientGroundColor", &RenderSettings::ambientGroundColor);
  setting(f, "ambientIntensity", &RenderSettings::ambientIntensity);
  setting(f, "fog", &RenderSettings::fog);
  setting(f, "fogMode", &RenderSettings::fogMode);
  setting(f, "fogColor", &RenderSettings::fogColor);
  setting(f, "fogStartDistance", &RenderSettings::fogStartDistance, "m");
  setting(f, "fogEndDistance", &RenderSettings::fogEndDistance, "m");
  setting(f, "fogDensity", &RenderSettings::fogDensity, "1/m");
  setting(f, "drawSky", &RenderSettings::drawSky);
  setting(f, "skyTopColor", &RenderSettings::skyTopColor);
  setting(f, "skyHorizonColor", &RenderSettings::skyHorizonColor);
  setting(f, "skyBottomColor", &RenderSettings::skyBottomColor);
  setting(f, "skyHorizonExponent", &RenderSettings::skyHorizonExponent);
  setting(f, "sunDiscSize", &RenderSettings::sunDiscSize);
  setting(f, "sun", &RenderSettings::sun);
}

}  // namespace engine
