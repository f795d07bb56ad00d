/*
 * Lists each light in its engine's render world while it is enabled and picks the one that acts as
 * the sun. sun() asks the render settings first and then searches the list that onEnable() and
 * onDisable() maintain.
 */
#include "engine/render/Light.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorldInternal.h"

namespace engine {
Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

void Light::onEnable() { addOnce(RenderWorld::of(engine()).lights, this); }
// The list holds plain pointers, so an entry left behind could still be picked by sun().
void Light::onDisable() { std::erase(RenderWorld::of(engine()).lights, this); }

Light* Light::sun() { return sun(Engine::current()); }
Light* Light::sun(Engine& engine) {
  // An inactive or disabled choice is passed over and the search goes on below.
  if (Light* s = RenderSettings::of(engine).sun.get(); s && s->isActiveAndEnabled()) return s;
  for (Light* l : RenderWorld::of(engine).lights)
    if (l->type == LightType::Directional) return l;
  return nullptr;
}

void Light::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("type", &Light::type);
  f.field("color", &Light::color);
  f.field("intensity", &Light::intensity);
  f.field("shadows", &Light::shadows);
  f.field("shadowStrength", &Light::shadowStrength);
  f.field("shadowBias", &Light::shadowBias);
  f.field("shadowNormalBias", &Light::shadowNormalBias, "m");
  f.field("shadowDistance", &Light::shadowDistance, "m");
  f.field("shadowResolution", &Light::shadowResolution, "px");
}

}  // namespace engine
