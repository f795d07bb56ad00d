#include "engine/render/Light.h"

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSettings.h"

namespace engine {
namespace {
std::vector<Light*>& lights() {
  static std::vector<Light*> list;
  return list;
}
}  // namespace

Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

void Light::onEnable() {
  if (std::find(lights().begin(), lights().end(), this) == lights().end()) lights().push_back(this);
}
void Light::onDisable() { std::erase(lights(), this); }

Light* Light::sun() {
  if (Light* s = RenderSettings::sun.get(); s && s->isActiveAndEnabled()) return s;
  for (Light* l : lights())
    if (l->type == LightType::Directional) return l;
  return nullptr;
}

void Light::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("intensity", &Light::intensity);
  f.field("color", &Light::color);
  f.field("shadows", &Light::shadows);
}

}  // namespace engine
