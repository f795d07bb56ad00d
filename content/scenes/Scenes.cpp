#include "content/scenes/Scenes.h"

#include <nlohmann/json.hpp>

#include "content/scenes/DemoBehaviours.h"
#include "content/scenes/SceneParts.h"

#if SLING_HAVE_RENDER
#include "engine/render/Camera.h"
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
#endif
  return go;
}

void addBox(GameObject& object, const Color& color) {
  // Meshes arrive with the renderer; until then the boxes are empty objects.
  (void)object;
  (void)color;
}

void registerScenes() {
  SceneManager& scenes = SceneManager::get();
  scenes.clearBuildList();
  scenes.addScene(kStartupScene, buildStartupScene);
  scenes.addScene(kLevel1Scene, buildLevel1Scene);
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
