#include "content/scenes/Scenes.h"

#include <nlohmann/json.hpp>

#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#include "content/audio/SoundRecipes.h"

namespace content {

using namespace engine;

GameObject* addMainCamera(const Vec3& position) {
  GameObject* go = GameObject::create("Main Camera");
  go->setTag("MainCamera");
  go->transform().setPosition(position);
  go->transform().lookAt(Vec3(0, 0, 0));
  go->addComponent<Camera>();
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({50.f, -30.f, 0.f});
  sun->addComponent<Light>();
  return go;
}

void addBox(GameObject& object, const Color& color) {
  object.addComponent<MeshRenderer>(Meshes::box(Vec3(1.f)), Material::create(object.name(), color));
}

void registerScenes() {
  SceneManager& scenes = SceneManager::get();
  scenes.clearBuildList();
  scenes.addScene(kStartupScene, buildStartupScene);
  scenes.addScene(kLevel1Scene, buildLevel1Scene);
  ComponentRegistry::add<Counter>();
}

void registerContent() {
  int clips = registerGameSounds();
  log::info("{} sound clips ready", clips);
  registerScenes();
}

}  // namespace content
