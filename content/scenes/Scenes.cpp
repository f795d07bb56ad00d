/*
 * Registers what the game's scenes are made of, then the scenes themselves. registerContent runs
 * registerContentData first, so component classes, sounds, builders, settings and templates are in
 * place before registerScenes fills the build list. Scenes and settings are read from JSON files
 * located through dataPath. The order of the build list matters, because sceneOfLevel's result is
 * used as an index into it.
 */
#include "content/scenes/Scenes.h"

#include <nlohmann/json.hpp>

#include "content/audio/SoundRecipes.h"
#include "content/demo/Demo3D.h"
#include "content/demo/DemoUi.h"
#include "content/levels/LevelBuilder.h"
#include "content/scenes/DemoBehaviours.h"
#include "engine/core/SceneData.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"
#include "game/levelend/LevelComplete.h"
#include "game/vehicle/C_Settings.h"

#ifndef SLING_CONTENT_DATA
// A relative default, resolved against the working directory unless the build defines another
// path.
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

int sceneOfLevel(int level, int levelScenes) { return game::LevelComplete::sceneForLevel(level, levelScenes); }

void registerBuilders() {
  registerLevelBuilder();
  // This builder and the next ignore their JSON parameters and report no errors.
  SceneData::registerBuilder("demoWorld", [](GameObject& go, const nlohmann::json&, std::vector<std::string>&) {
    buildDemoWorld(go);
  });
  SceneData::registerBuilder("demoUi", [](GameObject& go, const nlohmann::json&, std::vector<std::string>&) {
    buildDemoUi(go);
  });
}

void registerScenes() {
  SceneManager& scenes = SceneManager::get();
  // Clearing first lets a repeated call rebuild the list instead of appending duplicates, and puts
  // the start-up scene at index 0.
  scenes.clearBuildList();
  scenes.addScene(kStartupScene, SceneData::sceneBuilder(dataPath("scenes/Startup.json")));
  // Added in number order after the start-up scene, so Level3 gets build index 3.
  for (int i = 1; i <= kLevelScenes; ++i) {
    std::string name = "Level" + std::to_string(i);
    scenes.addScene(name, SceneData::sceneBuilder(dataPath("scenes/" + name + ".json")));
  }
}

void registerContentData() {
  registerEngineComponents();
  game::registerGameComponents();
  int clips = registerGameSounds();
  log::info("{} sound clips ready", clips);
  registerContentComponents();
  registerBuilders();
  game::C_Settings::registerFromFile(dataPath("settings/C_Settings.json"));
  // Templates come after the component classes and builders that the data may name.
  int templates = SceneData::registerTemplates(dataPath("templates"));
  log::info("{} templates ready", templates);
}

void registerContent() {
  registerContentData();
  registerScenes();
}

}  // namespace content
