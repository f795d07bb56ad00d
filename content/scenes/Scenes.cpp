#include "content/scenes/Scenes.h"

#include <nlohmann/json.hpp>

#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

#if SLING_HAVE_RENDER
#include "content/demo/Demo3D.h"
#include "content/demo/DemoUi.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Meshes.h"
#endif
#if SLING_HAVE_CONTENT_AUDIO
#include "content/audio/SoundRecipes.h"
#endif

namespace content {

using namespace engine;

GameObject* addMainCamera(const Vec3& position) {
  GameObject* go = GameObject::create("Main Camera");
  go->setTag("MainCamera");
  go->transform().setPosition(position);
  go->transform().lookAt(Vec3(0, 0, 0));
#if SLING_HAVE_RENDER
  go->addComponent<Camera>();
  GameObject* sun = GameObject::create("Sun");
  sun->transform().setEulerAngles({50.f, -30.f, 0.f});
  sun->addComponent<Light>();
#endif
  return go;
}

void addBox(GameObject& object, const Color& color) {
#if SLING_HAVE_RENDER
  object.addComponent<MeshRenderer>(Meshes::box(Vec3(1.f)), Material::create(object.name(), color));
#else
  (void)object;
  (void)color;
#endif
}

void registerScenes() {
  SceneManager& scenes = SceneManager::get();
  scenes.clearBuildList();
  scenes.addScene(kStartupScene, buildStartupScene);
  scenes.addScene(kLevel1Scene, buildLevel1Scene);
#if SLING_HAVE_RENDER
  // The renderer's and the UI's showcase, until the real levels take the indices after 1.
  scenes.addScene("Demo", [](Scene& scene) {
    buildDemo3D(scene);
    buildDemoUi(scene);
  });
#endif
  Inspect::registerStatics(Counter::kTypeName, [](nlohmann::json& out) { out["totalCounted"] = Counter::totalCounted; });
}

void registerContent() {
#if SLING_HAVE_CONTENT_AUDIO
  int clips = registerGameSounds();
  log::info("{} sound clips ready", clips);
#endif
  registerScenes();
}

}  // namespace content
