// The ten play vehicles as the game creates them: every CarType has a template of its name that builds
// without a fault and carries the objects the controller, the flight handler, the upgrade track and the
// customizers look for; dropped on flat ground each settles on its wheels, upright and still.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "content/scenes/Scenes.h"
#include "engine/core/Core.h"
#include "engine/core/Log.h"
#include "engine/core/SceneData.h"
#include "engine/physics/All.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"
#include "game/flow/GameTypes.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Settings.h"

using namespace engine;

namespace {

std::vector<std::string> carTypes() {
  std::vector<std::string> out;
  for (const auto& [value, name] : EnumNames<game::CarType>::entries) out.emplace_back(name);
  return out;
}

struct Vehicles : ::testing::TestWithParam<std::string> {
  Engine engine;
  std::unique_ptr<PhysicsWorld> world;

  void SetUp() override {
    registerEngineComponents();
    game::registerGameComponents();
    SceneManager::get().addScene("Flat", [](Scene&) {});
    SceneManager::get().loadScene(0);
    world = std::make_unique<PhysicsWorld>(&engine);
    ASSERT_GT(SceneData::registerTemplates(content::dataPath("templates")), 10);
    ASSERT_TRUE(game::C_Settings::registerFromFile(content::dataPath("settings/C_Settings.json")));
  }
  void TearDown() override {
    world.reset();
    Resources::clear();
  }

  // The vehicle as data makes it, with every fault and warning of the build.
  GameObject* build(std::vector<std::string>& faults, const Vec3& at = Vec3(0.f)) {
    std::uint64_t since = log::recent().empty() ? 0 : log::recent().back().index + 1;
    std::string text = R"({"objects": [{"template": ")" + GetParam() + R"(", "transform": {"localPosition": [)" +
                       std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) + "]}}]}";
    DataLoad load = SceneData::loadSceneText(text, GetParam() + " test");
    faults = load.errors;
    for (const log::Line& line : log::recent(since, log::Level::Warn)) faults.push_back(line.text);
    return load.roots.size() == 1 ? load.roots[0] : nullptr;
  }
  static void flatGround() {
    GameObject* ground = GameObject::create("Ground");
    ground->transform().setPosition(Vec3(0, -1, 0));
    ground->addComponent<BoxCollider>()->setSize(Vec3(100, 2, 100));
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.frame(0.02f);
  }
  // Freed as the slingshot's release frees it, but parked: no throttle, so every wheel brakes.
  static void releaseParked(GameObject& car) {
    auto* body = car.getComponent<Rigidbody>();
    body->setIsKinematic(false);
    body->setVelocity(Vec3(0.f));
    body->setAngularVelocity(Vec3(0.f));
    car.getComponent<game::C_CarController>()->motorInput = 0.f;
  }
};

template <typename T>
std::vector<T*> inChildren(GameObject& go) {
  return go.getComponentsInChildren<T>(true);
}

TEST_P(Vehicles, BuildsCleanlyWithTheObjectsOfTheRun) {
  std::vector<std::string> faults;
  GameObject* car = build(faults);
  ASSERT_NE(car, nullptr);
  for (const std::string& f : faults) ADD_FAILURE() << f;
  EXPECT_EQ(car->name(), GetParam());
  EXPECT_EQ(car->tag(), "Player");
  Transform& t = car->transform();

  for (const char* cls : {"Rigidbody", "BoxCollider", "C_CarController", "CarRefrences", "DistanceCounter"})
    EXPECT_NE(car->getComponentByName(cls), nullptr) << cls;
  for (const char* cls : {"DragAndLaunch3D", "FlyHandler"}) {
    auto* c = car->getComponentByName(cls);
    ASSERT_NE(c, nullptr) << cls;
    EXPECT_FALSE(c->enabled()) << cls << " waits for the slingshot and the take-off";
  }
  auto* body = car->getComponent<Rigidbody>();
  // Light for their suspensions, which must carry them through the ramp's curves at speed.
  EXPECT_GE(body->mass(), 300.f);
  EXPECT_LE(body->mass(), 4000.f);
  // Held where it is created (the slingshot) until a release, with the throttle open for the ramp.
  EXPECT_TRUE(body->isKinematic());
  EXPECT_FLOAT_EQ(car->getComponent<game::C_CarController>()->motorInput, 1.f);
  ASSERT_NE(t.find("COM"), nullptr);
  EXPECT_EQ(body->centerOfMass(), t.find("COM")->localPosition());

  const char* named[] = {"ropeCenter", "Body", "Effects/skidParticleLeft", "Effects/skidParticleRight",
                         "Effects/boostParticles", "Effects/fullBoostTrail", "Effects/contactParticles",
                         "Effects/speedingParticles", "Effects/rewardUpgradeParticle", "flag", "character",
                         "Booster/boosterObject", "Booster/boosterParticles", "carRoofmeshDeformers", "Breakables",
                         "DeAttachAbles"};
  for (const char* path : named) EXPECT_NE(t.find(path), nullptr) << path;
  for (const char* path : {"flag", "Booster/boosterObject", "Booster/boosterParticles", "Effects/fullBoostTrail"})
    if (Transform* x = t.find(path)) {
      EXPECT_FALSE(x->gameObject().activeSelf()) << path << " is shown only when used";
    }
  // The rider takes his seat as soon as the vehicle is there.
  if (Transform* rider = t.find("character")) EXPECT_TRUE(rider->gameObject().activeSelf());

  // Stage 1 is the stock look; the other seven wait for the upgrade track. No wing until fitted.
  for (int s = 1; s <= 8; ++s) {
    Transform* stage = t.find("States/State" + std::to_string(s));
    ASSERT_NE(stage, nullptr) << s;
    EXPECT_EQ(stage->gameObject().activeSelf(), s == 1) << s;
    EXPECT_FALSE(inChildren<MeshRenderer>(stage->gameObject()).empty()) << "stage " << s << " shows something";
  }
  for (int w = 1; w <= 5; ++w) {
    Transform* wing = t.find("Wings/Type" + std::to_string(w));
    ASSERT_NE(wing, nullptr) << w;
    EXPECT_FALSE(wing->gameObject().activeSelf());
    EXPECT_FALSE(inChildren<MeshRenderer>(wing->gameObject()).empty());
  }

  // Every wheel collider has a model of its name with a tyre; left models are turned round.
  Transform* colliders = t.find("WheelColliders");
  ASSERT_NE(colliders, nullptr);
  ASSERT_GE(colliders->childCount(), 4);
  for (int i = 0; i < colliders->childCount(); ++i) {
    Transform* c = colliders->child(i);
    EXPECT_NE(c->gameObject().getComponent<WheelCollider>(), nullptr) << c->gameObject().name();
    Transform* model = t.find("WheelModels/" + c->gameObject().name());
    ASSERT_NE(model, nullptr) << c->gameObject().name();
    EXPECT_NE(model->find("Tyre"), nullptr);
    bool left = c->gameObject().name().find("Left") != std::string::npos;
    EXPECT_EQ(std::abs(model->localEulerAngles().y) > 1.f, left) << c->gameObject().name();
  }

  // Paint and tyre slots: the vehicle's own paint on its body, the shared tyre on every tyre.
  std::set<std::string> materials;
  for (MeshRenderer* r : inChildren<MeshRenderer>(*car))
    for (const auto& m : r->sharedMaterials) materials.insert(m ? m->name : "(none)");
  EXPECT_TRUE(materials.count("VehiclePaint/" + GetParam()));
  EXPECT_TRUE(materials.count("VehicleTyre"));
  EXPECT_FALSE(materials.count("(none)"));

  // The effects wait to be started: nothing burns, smokes or trails on the slingshot.
  for (ParticleSystem* p : inChildren<ParticleSystem>(t.find("Effects")->gameObject())) {
    const std::string& who = p->gameObject().name();
    EXPECT_TRUE(!p->playOnAwake || !p->emissionEnabled || p->rateOverTime == 0.f) << who;
  }
  for (const char* side : {"Effects/skidParticleLeft", "Effects/skidParticleRight"}) {
    auto* trail = t.find(side)->gameObject().getComponent<TrailRenderer>();
    ASSERT_NE(trail, nullptr) << side;
    EXPECT_FALSE(trail->emitting);
  }
}

TEST_P(Vehicles, SettlesOnItsWheelsUprightOnFlatGround) {
  flatGround();
  std::vector<std::string> faults;
  GameObject* car = build(faults, Vec3(0, 0.5f, 0));
  ASSERT_NE(car, nullptr);
  releaseParked(*car);
  auto* body = car->getComponent<Rigidbody>();
  steps(150);  // 3 s

  // Parked as the controller leaves it without throttle: every wheel braked.
  // Rest: every wheel on the ground, the root on the ground plane (the wheels' rest pose), level.
  Vec3 rest = car->transform().position();
  for (WheelCollider* w : inChildren<WheelCollider>(*car)) EXPECT_TRUE(w->isGrounded()) << w->gameObject().name();
  EXPECT_NEAR(rest.y, 0.f, 0.04f) << "neither sunk nor lifted";
  EXPECT_NEAR(rest.x, 0.f, 0.02f);
  EXPECT_NEAR(rest.z, 0.f, 0.05f);
  EXPECT_GT(car->transform().up().y, 0.999f);

  // Still: over the next second it neither creeps nor jitters.
  float most = 0.f, spin = 0.f;
  for (int i = 0; i < 50; ++i) {
    steps(1);
    most = std::max(most, glm::length(car->transform().position() - rest));
    spin = std::max(spin, glm::length(body->angularVelocity()));
  }
  EXPECT_LT(most, 0.005f);
  EXPECT_LT(spin, 0.01f);
  EXPECT_LT(glm::length(body->velocity()), 0.01f);
}

TEST_P(Vehicles, DroppedAskewLandsOnItsWheels) {
  flatGround();
  std::vector<std::string> faults;
  GameObject* car = build(faults, Vec3(0, 1.2f, 0));
  ASSERT_NE(car, nullptr);
  car->transform().setRotation(Quat(glm::radians(Vec3(6.f, 20.f, 12.f))));  // nose up, turned, rolled
  steps(1);
  releaseParked(*car);
  steps(200);  // 4 s
  EXPECT_GT(car->transform().up().y, 0.999f);
  EXPECT_NEAR(car->transform().position().y, 0.f, 0.04f);
  for (WheelCollider* w : inChildren<WheelCollider>(*car)) EXPECT_TRUE(w->isGrounded()) << w->gameObject().name();
  EXPECT_LT(glm::length(car->getComponent<Rigidbody>()->velocity()), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(EveryCarType, Vehicles, ::testing::ValuesIn(carTypes()),
                         [](const auto& info) { return info.param; });

// The ten share their wheel, box and effect meshes and their common materials: one asset each, not ten.
TEST(VehicleAssets, SharedMeshesAndMaterialsAreBuiltOnce) {
  Engine engine;
  registerEngineComponents();
  game::registerGameComponents();
  SceneData::registerTemplates(content::dataPath("templates"));
  std::map<std::string, std::set<const void*>> meshes, materials;
  std::size_t renderers = 0;
  for (const std::string& type : carTypes()) {
    GameObject* car = Resources::instantiate(type);
    ASSERT_NE(car, nullptr) << type;
    for (MeshRenderer* r : car->getComponentsInChildren<MeshRenderer>(true)) {
      ++renderers;
      meshes[r->mesh->name].insert(r->mesh.get());
      for (const auto& m : r->sharedMaterials) materials[m->name].insert(m.get());
    }
  }
  for (const auto& [name, assets] : meshes) EXPECT_EQ(assets.size(), 1u) << "mesh " << name;
  for (const auto& [name, assets] : materials) EXPECT_EQ(assets.size(), 1u) << "material " << name;
  for (const char* shared : {"VehicleBox", "VehicleTyreMesh"}) EXPECT_TRUE(meshes.count(shared)) << shared;
  for (const char* shared : {"VehicleTyre", "VehicleGlass", "VehicleWing"}) EXPECT_TRUE(materials.count(shared)) << shared;
  EXPECT_LT(meshes.size() * 4, renderers) << "most renderers draw a shared mesh";
  Resources::clear();
}

// The pictures' scenes stay loadable as the vehicles change.
TEST(VehicleAssets, ShowcaseScenesLoadCleanly) {
  Engine engine;
  registerEngineComponents();
  game::registerGameComponents();
  SceneData::registerTemplates(content::dataPath("templates"));
  SceneManager::get().addScene("Showcase", [](Scene&) {});
  SceneManager::get().loadScene(0);
  for (const char* file : {"showcase/Vehicles.json", "showcase/VehiclesUpgraded.json"}) {
    DataLoad load = SceneData::loadScene(content::dataPath(file));
    for (const std::string& e : load.errors) ADD_FAILURE() << e;
    EXPECT_EQ(load.roots.size(), 24u) << file;  // environment, sun, camera, ground, ten vehicles on ten pads
  }
  Resources::clear();
}

}  // namespace
