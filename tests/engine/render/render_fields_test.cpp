/*
 * Checks that components can be filled from JSON, written out again and still mean the same. The
 * tests pass a JSON object to readFields, which hands it to the component's type description; that
 * sets the members and collects a message for each problem. An empty list therefore means that
 * everything was accepted, and the tests then look at the component itself. The last test goes one
 * step further, to settings that take effect on the engine while their component is enabled.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Core.h"
#include "engine/core/Fields.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;
using nlohmann::json;

namespace {

// Changes the component in place and returns only the complaints. Fields that are fine are applied
// even when others in the same object are not, so a non-empty result does not mean an untouched
// component.
template <typename T>
std::vector<std::string> readFields(T& component, const json& fields) {
  FieldReadContext ctx;
  std::vector<std::string> errors;
  component.componentType().read(component, fields, ctx, errors);
  return errors;
}

// Authored settings read from data, and what is written reads back to the same values.
TEST(RenderFields, ComponentsReadTheirSettingsAndRoundTrip) {
  // Comes first, as the objects below are created in it.
  Engine engine;
  GameObject* go = GameObject::create("fx");
  auto* ps = go->addComponent<ParticleSystem>();
  json authored = {{"looping", false},
                   {"playOnAwake", false},
                   {"duration", 2},
                   {"startLifetime", {0.5, 1.5}},
                   {"startSpeed", 3},
                   {"startSize", {0.1, 0.2}},
                   {"startColor", "#ff8000"},
                   {"gravityModifier", 1},
                   {"simulationSpace", "World"},
                   {"shape", "Sphere"},
                   {"shapeRadius", 0.5},
                   {"rateOverTime", 0},
                   {"bursts", {{{"time", 0}, {"count", 30}}}},
                   {"sizeOverLifetime", {{0, 1}, {1, 0}}},
                   {"colorOverLifetime", {{{"time", 1}, {"color", "#ffffff00"}}, {{"time", 0}, {"color", "#ffffff"}}}},
                   {"materials", {{{"name", "FieldsSpark"}, {"color", "#ffee88"}, {"unlit", true}, {"transparent", true}}}}};
  EXPECT_TRUE(readFields(*ps, authored).empty());
  EXPECT_FALSE(ps->looping);
  // A pair in the data gives the two ends of a range; a single number, as for startSpeed, is
  // accepted for the same kind of field.
  EXPECT_FLOAT_EQ(ps->startLifetime.min, 0.5f);
  EXPECT_FLOAT_EQ(ps->startLifetime.max, 1.5f);
  EXPECT_FLOAT_EQ(ps->startSpeed.max, 3.f);
  EXPECT_EQ(ps->simulationSpace, SimulationSpace::World);
  EXPECT_EQ(ps->shape, EmitterShape::Sphere);
  ASSERT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->bursts[0].count, 30);
  // The keys go from 1 at time 0 to 0 at time 1, so halfway is 0.5.
  EXPECT_FLOAT_EQ(ps->sizeOverLifetime.evaluate(0.5f), 0.5f);
  // The data lists time 1 before time 0 on purpose. Alpha runs from ff to 00 once sorted, which
  // gives 0.5 in the middle.
  EXPECT_FLOAT_EQ(ps->colorOverLifetime.keys.front().time, 0.f) << "gradient keys are sorted";
  EXPECT_FLOAT_EQ(ps->colorOverLifetime.evaluate(0.5f).a, 0.5f);
  ASSERT_TRUE(ps->sharedMaterial());
  EXPECT_EQ(ps->sharedMaterial()->name, "FieldsSpark");

  json written = ps->componentType().toJson(ps, true);
  auto* copy = GameObject::create("copy")->addComponent<ParticleSystem>();
  EXPECT_TRUE(readFields(*copy, written).empty()) << written.dump();
  // Comparing the two JSON texts covers whatever the writer puts out, without a check per field.
  EXPECT_EQ(copy->componentType().toJson(copy, true), written);
  // The copy ends up with the very same material, not one that merely looks alike.
  EXPECT_EQ(copy->sharedMaterial(), ps->sharedMaterial());

  auto* cam = go->addComponent<Camera>();
  EXPECT_TRUE(readFields(*cam, {{"clearFlags", "SolidColor"}, {"backgroundColor", "#102030"},
                                {"layerCullDistances", {{"Water", 80}, {"3", 40}}}}).empty());
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
  // Layers may be given by name or by number. Layer 0 has no entry, so it falls back to the far
  // plane.
  EXPECT_FLOAT_EQ(cam->cullDistance(Layers::nameToLayer("Water")), 80.f);
  EXPECT_FLOAT_EQ(cam->cullDistance(3), 40.f);
  EXPECT_FLOAT_EQ(cam->cullDistance(0), cam->farClipPlane);

  auto* mr = go->addComponent<MeshRenderer>();
  EXPECT_TRUE(readFields(*mr, {{"mesh", {{"shape", "box"}, {"size", {2, 2, 2}}}}, {"castShadows", false}}).empty());
  ASSERT_TRUE(mr->mesh);
  EXPECT_NEAR(mr->worldBounds().size().x, 2.f, 1e-4f);
}

TEST(RenderFields, BadValuesNameTheFieldAndLeaveTheRest) {
  Engine engine;
  auto* ps = GameObject::create("fx")->addComponent<ParticleSystem>();
  // Four faults of different kinds: a word for a number, a misspelt key inside a burst, a gradient
  // key at time 2 and an unknown shape. Only the rate is good, and it has to arrive.
  auto errors = readFields(*ps, {{"startSize", "big"},
                                 {"bursts", {{{"count", 10}, {"cuont", 3}}}},
                                 {"colorOverLifetime", {{{"time", 2}, {"color", "#fff"}}}},
                                 {"shape", "Torus"},
                                 {"rateOverTime", 42}});
  ASSERT_EQ(errors.size(), 4u);
  std::string all;
  for (const auto& e : errors) all += e + "\n";
  for (const char* needle : {"startSize", "cuont", "colorOverLifetime", "shape"})
    EXPECT_NE(all.find(needle), std::string::npos) << all;
  EXPECT_FLOAT_EQ(ps->rateOverTime, 42.f);

  auto* trail = ps->gameObject().addComponent<TrailRenderer>();
  // A key that does not belong in a material gives one error, and the trail keeps its default
  // material.
  EXPECT_EQ(readFields(*trail, {{"materials", {{{"shape", "box"}}}}}).size(), 1u);
  EXPECT_EQ(trail->sharedMaterial()->name, "Default-Trail");
}

// The enabled environment's settings are the engine's; without one, the engine's own.
TEST(RenderFields, RenderEnvironmentSetsTheEnginesSettingsWhileEnabled) {
  Engine engine;
  // A value to recognise the engine's own settings by, once the environment is switched off.
  RenderSettings::current().fogEndDistance = 123.f;
  GameObject* sun = GameObject::create("Sun");
  Light* light = sun->addComponent<Light>();
  GameObject* envObject = GameObject::create("Environment");
  auto* env = envObject->addComponent<RenderEnvironment>();
  // The sun is given by the object's name and resolves to the Light on it.
  EXPECT_TRUE(readFields(*env, {{"fog", false}, {"fogMode", "Exponential"}, {"skyTopColor", "#000000"}, {"sun", "Sun"}})
                  .empty());
  EXPECT_FALSE(RenderSettings::current().fog);
  EXPECT_EQ(RenderSettings::current().fogMode, FogMode::Exponential);
  EXPECT_EQ(Light::sun(), light);

  // With two engines alive the checks name the one they mean instead of relying on current(). The
  // new one has neither the environment's fog setting nor its sun.
  Engine other;  // its settings are its own
  EXPECT_TRUE(RenderSettings::of(other).fog);
  EXPECT_EQ(Light::sun(other), nullptr);

  // Switching the object off is enough, without a frame: the engine's own distance and fog are
  // back.
  envObject->setActive(false);
  EXPECT_FLOAT_EQ(RenderSettings::of(engine).fogEndDistance, 123.f);
  EXPECT_TRUE(RenderSettings::of(engine).fog);
}

}  // namespace
