#include "content/scenes/Scenes.h"

#include <nlohmann/json.hpp>

#include "content/audio/SoundRecipes.h"
#include "content/demo/Demo3D.h"
#include "content/demo/DemoUi.h"
#include "content/scenes/DemoBehaviours.h"
#include "engine/core/SceneData.h"

#ifndef SLING_CONTENT_DATA
#define SLING_CONTENT_DATA "content/data"
#endif

namespace content {

using namespace engine;

std::string dataPath(std::string_view relative) { return std::string(SLING_CONTENT_DATA) + "/" + std::string(relative); }

void registerContentComponents() {
  ComponentRegistry::add<SessionCounter>();
  ComponentRegistry::add<StartupLoader>();
  ComponentRegistry::add<Spinner>();
  ComponentRegistry::add<Bobber>();
  ComponentRegistry::add<Pulse>();
  ComponentRegistry::add<Counter>();
  ComponentRegistry::add<InputProbe>();
}

void registerBuilders() {
  SceneData::registerBuilder("demoWorld", [](GameObject& go, const nlohmann::json&, std::vector<std::string>&) {
    buildDemoWorld(go);
  });
  SceneData::registerBuilder("demoUi", [](GameObject& go, const nlohmann::json&, std::vector<std::string>&) {
    buildDemoUi(go);
  });
}

void registerScenes() {
  SceneManager& scenes = SceneManager::get();
  scenes.clearBuildList();
  scenes.addScene(kStartupScene, SceneData::sceneBuilder(dataPath("scenes/Startup.json")));
  scenes.addScene(kLevel1Scene, SceneData::sceneBuilder(dataPath("scenes/Level1.json")));
}

void registerContent() {
  int clips = registerGameSounds();
  log::info("{} sound clips ready", clips);
  registerContentComponents();
  registerBuilders();
  int templates = SceneData::registerTemplates(dataPath("templates"));
  log::info("{} templates ready", templates);
  registerScenes();
}

}  // namespace content
