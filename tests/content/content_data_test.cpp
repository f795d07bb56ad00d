// Every scene and template under content/data loads without a single error (with the game's
// components registered, as the game runs them), and level 1 has the probes the end-to-end tests read.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/audio/SoundRecipes.h"
#include "content/scenes/Scenes.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Core.h"
#include "engine/core/SceneData.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Loads the shipped templates and scenes through SceneData and fails on any error that comes back.
// Setup registers the engine's and game's components, the sounds and the builders first, because
// the data refers to them by name. Each test then registers the templates, loads scene text or a
// scene file, and reads the resulting DataLoad for errors and root objects. Teardown touches the
// sound manager's clips before it clears the shared Resources.
struct ContentData : ::testing::Test {
  Engine engine;
  void SetUp() override {
    registerEngineComponents();
    game::registerGameComponents();
    content::registerGameSounds();  // the sound manager's clips are named in data
    content::registerContentComponents();
    content::registerBuilders();
  }
  void TearDown() override {
    // The clips render on worker threads; the process must not exit under them.
    Resources::load<AudioClip>(content::sounds::kMusic)->samples();
    for (const content::ClipField& clip : content::kSoundManagerClips) Resources::load<AudioClip>(clip.resource)->samples();
    Resources::clear();
  }
  // Walks subfolders too and keeps only regular .json files, in whatever order the file system
  // gives them. A missing folder throws, which fails the test.
  static std::vector<fs::path> files(const char* folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(content::dataPath(folder)))
      if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
    return out;
  }
  static std::string joined(const DataLoad& load) {
    std::string all;
    for (const std::string& e : load.errors) all += e + "\n";
    return all;
  }
};

TEST_F(ContentData, EveryTemplateInstantiatesCleanly) {
  auto templates = files("templates");
  ASSERT_FALSE(templates.empty());
  // Registration must account for every file found, so one skipped template shows up as a count
  // that falls short.
  EXPECT_EQ(SceneData::registerTemplates(content::dataPath("templates")), static_cast<int>(templates.size()));
  for (const fs::path& t : templates) {
    SCOPED_TRACE(t.string());
    // The file's stem serves as the template's name: for Foo.json the text is {"objects":
    // [{"template": "Foo"}]}. Renaming a template file therefore changes the name that data must
    // use.
    DataLoad load = SceneData::loadSceneText(R"({"objects": [{"template": ")" + t.stem().string() + "\"}]}", t.string());
    EXPECT_TRUE(load.ok()) << joined(load);
    ASSERT_EQ(load.roots.size(), 1u);
  }
}

TEST_F(ContentData, EverySceneLoadsCleanly) {
  // Templates go in before any scene, since scene objects can be instances of them.
  SceneData::registerTemplates(content::dataPath("templates"));
  auto scenes = files("scenes");
  // Without a minimum, an empty folder would let the loop below pass with nothing checked.
  ASSERT_GE(scenes.size(), 2u);
  for (const fs::path& s : scenes) {
    SCOPED_TRACE(s.string());
    DataLoad load = SceneData::loadScene(s.string());
    EXPECT_TRUE(load.ok()) << joined(load);
    EXPECT_FALSE(load.roots.empty());
  }
}

TEST_F(ContentData, LevelOneHasTheProbesTheEndToEndTestsRead) {
  SceneData::registerTemplates(content::dataPath("templates"));
  DataLoad load = SceneData::loadScene(content::dataPath("scenes/Level1.json"));
  ASSERT_TRUE(load.ok()) << joined(load);
  SceneManager& sm = SceneManager::get();
  for (const char* path : {"World", "CameraRig/Main Camera", "Spinner", "Spinner/Blade", "Counter", "InputProbe", "Hidden"})
    EXPECT_NE(sm.findByPath(path), nullptr) << path;
  // The lookup has to reach inactive objects as well, as this one is expected to be switched off.
  GameObject* hidden = sm.findByPath("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->activeSelf());
  EXPECT_EQ(hidden->tag(), "Finish");
  EXPECT_EQ(sm.findByPath("Spinner/Blade")->transform().localScale(), Vec3(2, 0.2f, 0.2f));
  EXPECT_NE(sm.findByPath("Spinner")->getComponentByName("Spinner"), nullptr);
  EXPECT_NE(sm.findByPath("Spinner")->getComponentByName("MeshRenderer"), nullptr);
}

}  // namespace
