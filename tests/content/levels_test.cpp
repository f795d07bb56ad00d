// The seven level scenes as the game loads them: what the run binds to (tags, layers, triggers,
// the slingshot rig, the registry's references), how the levels differ and grow, where the ground
// and the water meet, and what a malformed level file does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/audio/SoundRecipes.h"
#include "content/levels/LevelBuilder.h"
#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Core.h"
#include "engine/core/SceneData.h"
#include "engine/physics/All.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Water.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"
#include "game/camera/CameraManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/launch/Slingshot.h"
#include "game/pickups/Pickups.h"
#include "game/pickups/Props.h"
#include "game/vehicle/C_Launcher.h"

using namespace engine;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& errors) {
  std::string all;
  for (const std::string& e : errors) all += e + "\n";
  return all;
}

content::LevelPlan levelPlan(int n) {
  std::vector<std::string> errors;
  content::LevelPlan plan =
      content::loadLevelFile(content::dataPath("levels/Level" + std::to_string(n) + ".json"), errors);
  EXPECT_TRUE(errors.empty()) << joined(errors);
  return plan;
}

struct Levels : ::testing::Test {
  Engine engine;
  std::unique_ptr<PhysicsWorld> physics;
  void SetUp() override {
    content::registerContentData();
    SceneManager::get().addScene("Empty", [](Scene&) {});
    SceneManager::get().loadScene(0);
    physics = std::make_unique<PhysicsWorld>(&engine);
  }
  void TearDown() override {
    physics.reset();
    Resources::clear();
  }
  DataLoad load(int n) { return SceneData::loadScene(content::dataPath("scenes/Level" + std::to_string(n) + ".json")); }
  // The object at `path`; a missing one fails the test (the exception ends it).
  GameObject& at(const std::string& path) {
    GameObject* go = SceneManager::get().findByPath(path);
    if (!go) throw std::runtime_error("no object " + path);
    return *go;
  }
  // The first solid static collider straight below a point (the play vehicle, a body, is passed).
  RaycastHit below(Vec3 p) {
    for (const RaycastHit& hit : Physics::raycastAll(Ray{p + Vec3(0, 80, 0), Vec3(0, -1, 0)}, 400.f, Layers::Everything,
                                                     QueryTriggerInteraction::Ignore))
      if (!hit.rigidbody) return hit;
    throw std::runtime_error("nothing below");
  }
};

struct EachLevel : Levels, ::testing::WithParamInterface<int> {};

// Everything a run reaches for, by the names and tags it uses.
TEST_P(EachLevel, TheSceneHasEverythingTheRunBindsTo) {
  const int n = GetParam();
  DataLoad load = this->load(n);
  ASSERT_TRUE(load.ok()) << joined(load.errors);
  engine.frame(1.f / 60.f);

  // The registry, first in the scene, with its references bound.
  auto* registry = at("ReferenceManger").getComponent<game::ReferenceManger>();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(game::ReferenceManger::Instance, registry);
  EXPECT_EQ(static_cast<int>(registry->carName), n - 1);
  EXPECT_EQ(registry->carSpawnPoint.get(), &at("World/Ramp/Slingshot/carSpawnPoint").transform());
  EXPECT_TRUE(registry->uiManager && registry->slingshot && registry->cameraManager && registry->carFollowCam &&
              registry->c_GameManager && registry->playerPrefManager && registry->spark && registry->cashHandler);
  EXPECT_GT(registry->dragLimitX, 0.f);
  EXPECT_GT(registry->dragLimitZ, 0.f);

  // The slingshot rig: disabled until armed, with every transform the launch uses.
  auto* sling = at("World/Ramp/Slingshot").getComponent<game::Slingshot>();
  ASSERT_NE(sling, nullptr);
  EXPECT_FALSE(sling->enabled());
  for (const char* part : {"poolLeft", "poolRight", "secondGearLeft", "secondGearRight", "gearSparkLeft", "gearSparkRight",
                           "resetCenter", "resetCenter/center", "TargetPivot/target", "obiSolver/stringObjectsLeft/Band0",
                           "obiSolver/stringObjectsRight/Band4", "carSpawnPoint"})
    EXPECT_NE(SceneManager::get().findByPath(std::string("World/Ramp/Slingshot/") + part), nullptr) << part;
  EXPECT_TRUE(at("World/Ramp/Slingshot/obiSolver/stringObjectsLeft/Band0").activeSelf());
  EXPECT_FALSE(at("World/Ramp/Slingshot/obiSolver/stringObjectsLeft/Band1").activeSelf());
  EXPECT_FALSE(at("World/Ramp/Slingshot/gearSparkLeft").getComponent<ParticleSystem>()->isPlaying());
  // At rest the aim target is straight ahead of the vehicle.
  Vec3 spawn = at("World/Ramp/Slingshot/carSpawnPoint").transform().position();
  Vec3 target = at("World/Ramp/Slingshot/TargetPivot/target").transform().position();
  EXPECT_NEAR(target.x, spawn.x, 1e-4f);
  EXPECT_GT(target.z, spawn.z + 5.f);

  // The vehicle stands on the ramp's deck, which is not ground (a "Ground" contact ends a run).
  RaycastHit deck = below(spawn);
  EXPECT_EQ(deck.collider->gameObject().tag(), "Ramp");
  EXPECT_NEAR(spawn.y, deck.point.y, 0.05f);

  // The launcher at the lip, a trigger carrying C_Launcher.
  GameObject& launcher = at("World/Ramp/Launcher");
  EXPECT_NE(launcher.getComponent<game::C_Launcher>(), nullptr);
  ASSERT_NE(launcher.getComponent<BoxCollider>(), nullptr);
  EXPECT_TRUE(launcher.getComponent<BoxCollider>()->isTrigger());
  EXPECT_NEAR(launcher.transform().position().z, 0.f, 1.f);

  // The finish zone: a trigger tagged "LevelComplete" standing on ground.
  GameObject& finish = at("World/FinishZone");
  EXPECT_EQ(finish.tag(), "LevelComplete");
  EXPECT_TRUE(finish.getComponent<BoxCollider>()->isTrigger());
  EXPECT_EQ(below(finish.transform().position()).collider->gameObject().tag(), "Ground");
  EXPECT_LT(glm::length(at("World/CourseEnd").transform().position() - finish.transform().position()), 1e-3f);
  EXPECT_LT(glm::length(at("World/CourseStart").transform().position() - spawn), 0.05f);

  // Every terrain tile is ground with a collider.
  for (const auto& tile : at("World/Terrain").children()) {
    EXPECT_EQ(tile->tag(), "Ground") << tile->path();
    EXPECT_NE(tile->getComponent<MeshCollider>(), nullptr) << tile->path();
  }

  // Water, where the level has it: a "Ground" trigger on the layer "Water" over a solid "Water" body.
  const content::LevelPlan plan = levelPlan(n);
  GameObject* water = SceneManager::get().findByPath("World/Water");
  ASSERT_EQ(water != nullptr, !plan.water.empty());
  for (std::size_t i = 0; i < plan.water.size(); ++i) {
    SCOPED_TRACE(i);
    GameObject& surface = at("World/Water/Surface" + std::to_string(i));
    EXPECT_EQ(surface.tag(), "Ground");
    EXPECT_EQ(surface.layer(), Layers::nameToLayer("Water"));
    EXPECT_TRUE(surface.getComponent<BoxCollider>()->isTrigger());
    EXPECT_NE(surface.getComponent<Water>(), nullptr);
    GameObject& body = at("World/Water/Body" + std::to_string(i));
    EXPECT_EQ(body.tag(), "Water");
    EXPECT_FALSE(body.getComponent<BoxCollider>()->isTrigger());
    EXPECT_LT(body.getComponent<BoxCollider>()->bounds().max().y, plan.water[i].level);
  }

  // Every pickup of the plan in the air (a coin row is one object per coin), every ground item.
  std::size_t inAir = 0;
  for (const content::LevelPickup& p : plan.pickups) inAir += p.kind == "coins" ? static_cast<std::size_t>(p.count) : 1u;
  EXPECT_EQ(at("World/Pickups").children().size(), inAir);
  EXPECT_EQ(at("World/Ground").children().size(), plan.ground.size());

  // The cameras: the menu view live, the others waiting; a camera that draws and blends.
  auto* cameras = at("CameraRig").getComponent<game::CameraManager>();
  ASSERT_NE(cameras, nullptr);
  EXPECT_EQ(cameras->cameraFront.get(), &at("CameraRig/VirtualCameras/cameraFront"));
  EXPECT_TRUE(at("CameraRig/VirtualCameras/cameraFront").activeSelf());
  EXPECT_FALSE(at("CameraRig/VirtualCameras/cameraBack").activeSelf());
  EXPECT_FALSE(at("CameraRig/VirtualCameras/transitionCamera").activeSelf());
  EXPECT_FALSE(at("CameraRig/cameraMain").activeSelf());
  EXPECT_EQ(at("CameraRig/Main Camera").tag(), "MainCamera");
  EXPECT_NE(at("CameraRig/Main Camera").getComponent<CameraBrain>(), nullptr);
  auto* front = at("CameraRig/VirtualCameras/cameraFront").getComponent<VirtualCamera>();
  EXPECT_EQ(front->follow.get(), &at("World/Ramp/Slingshot/carSpawnPoint").transform());

  // The level's own sky is the one in force.
  EXPECT_EQ(RenderSettings::current().skyTopColor, plan.palette.skyTop);
}

// Pickups of every kind hang over the flight, each kind drawn with one shared mesh and material;
// what stands on the ground stands on dry land and takes the vehicle's hits.
TEST_P(EachLevel, PickupsOfEveryKindAndPropsOnDryGround) {
  const int n = GetParam();
  DataLoad load = this->load(n);
  ASSERT_TRUE(load.ok()) << joined(load.errors);
  engine.frame(1.f / 60.f);
  const content::LevelPlan plan = levelPlan(n);

  std::map<std::string, int> kinds;
  std::map<std::string, const Mesh*> meshOf;
  std::map<std::string, const Material*> materialOf;
  Transform& air = at("World/Pickups").transform();
  for (int i = 0; i < air.childCount(); ++i) {
    GameObject& p = air.child(i)->gameObject();
    std::string kind = p.name().substr(0, p.name().find_first_of("0123456789"));
    SCOPED_TRACE(p.name());
    ++kinds[kind];
    EXPECT_EQ(p.layer(), Layers::nameToLayer("Pickup"));
    auto* trigger = p.getComponent<Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger());
    EXPECT_GT(p.transform().position().y, plan.terrain.floor + 3.f);  // in the air
    auto* look = p.getComponentInChildren<MeshRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->castShadows);
    auto [mesh, fresh] = meshOf.emplace(kind == "Hoop" ? p.name() : kind, look->mesh.get());
    if (!fresh && kind != "Hoop") EXPECT_EQ(mesh->second, look->mesh.get());
    auto [material, first] = materialOf.emplace(kind, look->sharedMaterials.at(0).get());
    if (!first) EXPECT_EQ(material->second, look->sharedMaterials.at(0).get());
  }
  EXPECT_GE(kinds["Coin"], 20);
  EXPECT_GE(kinds["Boost"], 1);
  EXPECT_GE(kinds["Magnet"], 1);
  EXPECT_GE(kinds["Hoop"], 1);
  EXPECT_NE(at("World/Pickups/Coin0").getComponent<game::InteractionCoin>(), nullptr);
  EXPECT_NE(at("World/Pickups/Boost0").getComponent<game::InteractionBoost>(), nullptr);
  EXPECT_NE(at("World/Pickups/Magnet0").getComponent<game::InteractionMagnet>(), nullptr);
  EXPECT_NE(at("World/Pickups/Hoop0").getComponent<game::InteractionHoop>(), nullptr);

  int props = 0, planes = 0, boxes = 0;
  for (game::InteractionProp* prop : at("World/Ground").getComponentsInChildren<game::InteractionProp>()) {
    ++props;
    EXPECT_EQ(prop->gameObject().tag(), "Interactable");
    ASSERT_TRUE(prop->rb);
    EXPECT_TRUE(prop->rb->isKinematic());
  }
  for (game::InteractionPlane* plane : at("World/Ground").getComponentsInChildren<game::InteractionPlane>()) {
    ++planes;
    EXPECT_EQ(plane->gameObject().tag(), "Interactable");
  }
  boxes = static_cast<int>(at("World/Ground").getComponentsInChildren<game::BoxCollection>().size());
  EXPECT_GE(props, 10);
  EXPECT_GE(planes, 1);
  EXPECT_GE(boxes, 1);
  for (const content::LevelGroundItem& g : plan.ground) {
    if (!g.path.empty()) continue;
    SCOPED_TRACE(g.kind + " at " + std::to_string(g.at.x) + ", " + std::to_string(g.at.y));
    for (const content::LevelWater& w : plan.water)
      if (std::fabs(g.at.x - w.center.x) < w.size.x * 0.5f + 4.f && std::fabs(g.at.y - w.center.y) < w.size.y * 0.5f + 4.f)
        ADD_FAILURE() << "stands in or at the edge of the water";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EachLevel, ::testing::Range(1, content::kLevelScenes + 1));

// Level 1 is the gentlest and shortest; every level lands farther than the one before.
TEST(LevelProgression, TheFinishMovesFartherAndTheRampGrowsLevelByLevel) {
  content::LevelPlan previous = levelPlan(1);
  for (int n = 2; n <= content::kLevelScenes; ++n) {
    SCOPED_TRACE(n);
    content::LevelPlan plan = levelPlan(n);
    EXPECT_GT(plan.finish.distance, previous.finish.distance);
    EXPECT_GE(plan.ramp.height, previous.ramp.height);
    previous = plan;
  }
}

// Levels differ in palette and in water: no two share a sky, some have water and some none.
TEST(LevelProgression, LevelsDifferInPaletteAndWater) {
  std::vector<content::LevelPlan> plans;
  for (int n = 1; n <= content::kLevelScenes; ++n) plans.push_back(levelPlan(n));
  int wet = 0;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    wet += plans[i].water.empty() ? 0 : 1;
    for (std::size_t j = i + 1; j < plans.size(); ++j) {
      EXPECT_NE(plans[i].palette.skyTop, plans[j].palette.skyTop) << i + 1 << " and " << j + 1;
      EXPECT_NE(plans[i].palette.grass, plans[j].palette.grass) << i + 1 << " and " << j + 1;
      EXPECT_NE(plans[i].name, plans[j].name);
    }
  }
  EXPECT_GE(wet, 3);
  EXPECT_LT(wet, content::kLevelScenes);
}

// A water surface is a rectangle: wherever its edge is, the ground must stand above the waves, or
// the rectangle's straight edge shows. The course stays flat from the ramp to the finish.
TEST(LevelGround, TheGroundHidesEveryWaterEdgeAndTheCourseIsFlat) {
  for (int n = 1; n <= content::kLevelScenes; ++n) {
    SCOPED_TRACE(n);
    content::LevelPlan plan = levelPlan(n);
    for (const content::LevelWater& w : plan.water) {
      for (int i = 0; i <= 40; ++i) {
        float t = static_cast<float>(i) / 40.f - 0.5f;
        Vec2 half = w.size * 0.5f;
        for (Vec2 p : {Vec2(w.center.x + t * w.size.x, w.center.y - half.y), Vec2(w.center.x + t * w.size.x, w.center.y + half.y),
                       Vec2(w.center.x - half.x, w.center.y + t * w.size.y), Vec2(w.center.x + half.x, w.center.y + t * w.size.y)})
          EXPECT_GT(content::terrainHeight(plan, p.x, p.y), w.level + w.waveHeight) << p.x << ", " << p.y;
      }
      // And its middle is a basin below the surface.
      EXPECT_LT(content::terrainHeight(plan, w.center.x, w.center.y), w.level - 1.f);
    }
    const content::LevelLayout l = content::layoutOf(plan);
    for (float z : {l.backZ, l.platformZ, 0.f})
      EXPECT_NEAR(content::terrainHeight(plan, 0.f, z), plan.terrain.floor, 0.05f) << z;
    EXPECT_NEAR(content::terrainHeight(plan, plan.finish.x, l.finishZ), plan.terrain.floor, 0.05f);
    // The ramp: flat on the platform, down to near the floor, up to the lip.
    EXPECT_FLOAT_EQ(content::rampSurface(plan.ramp, l.restZ), plan.ramp.height);
    EXPECT_NEAR(content::rampSurface(plan.ramp, 0.f), l.lipHeight, 1e-4f);
    EXPECT_LT(content::rampSurface(plan.ramp, -plan.ramp.kicker), l.lipHeight);
  }
}

TEST(LevelScenes, LevelNumbersWrapOntoTheLevelScenes) {
  struct Case {
    int level, scenes, expected;
  };
  for (Case c : {Case{1, 7, 1}, {7, 7, 7}, {8, 7, 1}, {13, 7, 6}, {14, 7, 1}, {15, 7, 1}, {16, 7, 2}, {0, 7, 1},
                 {-3, 7, 1}, {10, 10, 10}, {11, 10, 1}, {15, 10, 5}, {20, 10, 1}})
    EXPECT_EQ(content::sceneOfLevel(c.level, c.scenes), c.expected) << c.level << " of " << c.scenes;
}

// A malformed level file: one error naming the file and the problem; the rest still reads.
struct BadLevelFile : Levels {
  fs::path dir = fs::temp_directory_path() / ("sling_levels_" + std::to_string(::getpid()));
  void SetUp() override {
    Levels::SetUp();
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    Levels::TearDown();
  }
  std::string write(const std::string& text) {
    fs::path p = dir / "Bad.json";
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(BadLevelFile, EachFaultIsOneErrorNamingTheFileAndTheKey) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (Case c : {Case{R"({"ramp": {"height": "tall"}})", "Bad.json: ramp.height: expected a number"},
                 {R"({"ramp": {"hieght": 3}})", "Bad.json: ramp.hieght: unknown key"},
                 {R"({"finish": {"distance": -5}})", "Bad.json: finish.distance: must be in [10, 1000], got -5"},
                 {R"({"water": {"center": [0, 0]}})", "Bad.json: water: expected an array, got an object"},
                 {R"({"water": [{"size": [0, 10]}]})", "Bad.json: water[0].size: every size must be in"},
                 {R"({"palette": {"sky": "#ffffff"}})", "Bad.json: palette.sky: unknown key"},
                 {R"({"props": [{"count": 3}]})", "Bad.json: props[0].kind: missing"},
                 {R"({"terrain": 7})", "Bad.json: terrain: expected an object, got a number"},
                 {R"({"ramp": {"height": 9} )", "Bad.json: "},
                 {"[1, 2]", "Bad.json: expected an object"},
                 {R"({"pickups": {"count": 5}})", "Bad.json: pickups: expected an array, got an object"},
                 {R"({"pickups": [{"kind": "coin"}]})", "Bad.json: pickups[0].kind: unknown kind 'coin'"},
                 {R"({"pickups": [{"kind": "hoop", "direction": "W"}]})", "Bad.json: pickups[0].direction: must be"},
                 {R"({"pickups": [{"kind": "boost", "at": [0, 1e9, 0]}]})", "Bad.json: pickups[0].at: every coordinate"},
                 {R"({"ground": [{"at": [1, 2]}]})", "Bad.json: ground[0].kind: missing"},
                 {R"({"ground": [{"kind": "plane", "path": [[0, 10, 40]]}]})", "Bad.json: ground[0].path: needs at least two points"}}) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> errors;
    content::LevelPlan plan = content::loadLevelFile(write(c.text), errors);
    ASSERT_EQ(errors.size(), 1u) << joined(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.says));
    EXPECT_EQ(plan.ramp.height, content::LevelRamp{}.height);  // the bad value keeps its default
  }
  // Good values beside a bad one are read.
  std::vector<std::string> errors;
  content::LevelPlan plan = content::loadLevelFile(write(R"({"ramp": {"height": 14, "width": "wide"}})"), errors);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(plan.ramp.height, 14.f);
}

// Through a scene: the fault is one logged line naming the scene, the level file and the problem;
// the level still gets a world to run in and the scene's other objects load.
TEST_F(BadLevelFile, ASceneWithABrokenLevelStillLoadsAWorld) {
  DataLoad load = SceneData::loadSceneText(R"({"objects": [
      {"name": "World", "builder": "level", "args": {"file": "NoSuchLevel.json"}},
      {"name": "After"}]})",
                                           "Broken.json");
  ASSERT_EQ(load.errors.size(), 1u) << joined(load.errors);
  EXPECT_THAT(load.errors[0], HasSubstr("Broken.json"));
  EXPECT_THAT(load.errors[0], HasSubstr("NoSuchLevel.json: cannot read"));
  EXPECT_NE(SceneManager::get().findByPath("World/Ramp/Slingshot/carSpawnPoint"), nullptr);
  EXPECT_NE(SceneManager::get().findByPath("World/FinishZone"), nullptr);
  EXPECT_NE(SceneManager::get().findByPath("After"), nullptr);

  DataLoad noArgs = SceneData::loadSceneText(R"({"objects": [{"name": "W2", "builder": "level"}]})", "NoArgs.json");
  ASSERT_EQ(noArgs.errors.size(), 1u);
  EXPECT_THAT(noArgs.errors[0], HasSubstr("expected {\"file\": \"LevelN.json\"}"));

  // A prop kind nobody knows: named once, the other props still stand.
  content::LevelPlan plan;
  plan.props = {{"unicorn", {{30, 30}, {40, 40}}}, {"rock", {{50, 50}}}};
  GameObject* root = GameObject::create("Custom");
  std::vector<std::string> errors = content::buildLevel(*root, plan);
  ASSERT_EQ(errors.size(), 1u) << joined(errors);
  EXPECT_THAT(errors[0], HasSubstr("props[0].kind: unknown kind 'unicorn'"));
  EXPECT_NE(SceneManager::get().findByPath("Custom/Props"), nullptr);
}

}  // namespace
