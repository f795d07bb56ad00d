// Scenes and templates as data: nested templates, overrides, references by path, builders; every
// kind of faulty file gives its error and the rest loads; instantiate and clone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/Core.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneData.h"

using namespace engine;
using json = nlohmann::json;

namespace {

// Test component with described fields of several kinds: a number, a string, a reference to an
// object, one to a component and a list of references. The three awake members are not described,
// so they hold only what awake recorded and not values from a data file.
struct Mover : Behaviour {
  ENGINE_COMPONENT(Mover)
 public:
  float speed = 1.f;
  std::string label;
  Ref<GameObject> target;
  Ref<Mover> buddy;
  std::vector<Ref<GameObject>> stops;
  // What awake saw: data is applied and references bound before anything wakes.
  float awakeSpeed = -1.f;
  bool awakeHadTarget = false;
  int awakes = 0;

  static void describe(Fields& f) {
    // The base goes first so that its own fields are described as well. The strings below are the
    // keys a data file uses and the names that errors print, as in 'Mover.sped: unknown field', so
    // renaming one breaks the data.
    Behaviour::describe(f);
    f.field("speed", &Mover::speed, "m/s");
    f.field("label", &Mover::label);
    f.field("target", &Mover::target);
    f.field("buddy", &Mover::buddy);
    f.field("stops", &Mover::stops);
  }

 protected:
  void awake() override {
    awakeSpeed = speed;
    awakeHadTarget = static_cast<bool>(target);
    ++awakes;
  }
};

struct SceneDataTest : ::testing::Test {
  Engine engine;
  void SetUp() override {
    // Templates are reached through static calls and not through the engine member; clearing here
    // and in TearDown keeps one test's names from meeting another's.
    Resources::clear();
    ComponentRegistry::add<Mover>();
    // A missing count means 0. A negative one is reported and creates no cells; the loader puts
    // 'builder row: ' before the message.
    SceneData::registerBuilder("row", [](GameObject& go, const json& args, std::vector<std::string>& errors) {
      int n = args.value("count", 0);
      if (n < 0) errors.push_back("count must not be negative");
      for (int i = 0; i < n; ++i) GameObject::create("Cell" + std::to_string(i), &go.transform());
    });
  }
  void TearDown() override { Resources::clear(); }

  static GameObject* at(const std::string& path) { return SceneManager::get().findByPath(path); }
  // Null both when the path leads nowhere and when the object has no Mover, so a test that must
  // tell these apart calls at first.
  static Mover* mover(const std::string& path) {
    GameObject* go = at(path);
    return go ? go->getComponent<Mover>() : nullptr;
  }
  // The name plus .json becomes the file name in error messages: Loop is reported as Loop.json.
  // ASSERT_TRUE returns from this helper only, so a failed registration is recorded but the
  // calling test goes on.
  static void tmpl(const std::string& name, const json& data) {
    ASSERT_TRUE(SceneData::registerTemplateText(name, data.dump(), name + ".json"));
  }
};

TEST_F(SceneDataTest, SceneWithNestedTemplatesOverridesAndReferences) {
  // In these initialisers nlohmann::json turns a list made up of pairs that start with a string
  // into an object, and other lists into arrays. So {{"Mover", x}} is an object, and one more pair
  // of braces around it makes an array of one object, the form that components and children need.
  // The path '.' makes buddy the wheel's own Mover.
  tmpl("Wheel", {{"children", {{{"name", "Hub"}}}},
                 {"components", {{{"Mover", {{"speed", 2}, {"target", "Hub"}, {"buddy", "."}}}}}}});
  // Three levels of data meet in this test: Wheel sets speed 2, Car raises it to 3 for WheelR, and
  // the scene sets it to 5 for Car1's WheelL. A template's paths start at its own root, so
  // 'WheelL/Hub' is right in Car although the scene would write 'Car1/WheelL/Hub'.
  tmpl("Car", {{"components", {{{"Mover", {{"target", "WheelL/Hub"}, {"stops", {".", "Body", "WheelR"}}}}}}},
               {"children",
                {{{"name", "Body"}, {"tag", "Paint"}, {"transform", {{"localPosition", {0, 1, 0}}}}},
                 {{"template", "Wheel"}, {"name", "WheelL"}},
                 {{"template", "Wheel"},
                  {"name", "WheelR"},
                  {"transform", {{"localPosition", {1, 0, 0}}}},
                  {"overrides", {{".", {{"Mover", {{"speed", 3}}}}}, {"Hub", {{"active", false}}}}}}}}});
  json scene = {{"objects",
                 {{{"template", "Car"},
                   {"name", "Car1"},
                   {"transform", {{"localPosition", {10, 0, 0}}}},
                   {"overrides", {{"WheelL", {{"Mover", {{"speed", 5}, {"label", "front"}}}}}, {"Body", {{"layer", 4}}}}}},
                  {{"name", "Player"},
                   {"components", {{{"Mover", {{"target", "Car1/WheelR/Hub"}, {"buddy", "Car1"}}}}}},
                   {"children", {{{"name", "Grid"}, {"builder", "row"}, {"args", {{"count", 3}}}}}}}}}};
  DataLoad load = SceneData::loadSceneText(scene.dump(), "level.json");
  EXPECT_TRUE(load.ok()) << load.errors.front();
  ASSERT_EQ(load.roots.size(), 2u);

  GameObject* car = at("Car1");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->transform().position(), Vec3(10, 0, 0));
  EXPECT_EQ(at("Car1/Body")->tag(), "Paint");
  EXPECT_EQ(at("Car1/Body")->layer(), 4);
  EXPECT_EQ(at("Car1/Body")->transform().position(), Vec3(10, 1, 0));
  // Template references resolve within each instance, "." its root.
  EXPECT_EQ(mover("Car1")->target.get(), at("Car1/WheelL/Hub"));
  ASSERT_EQ(mover("Car1")->stops.size(), 3u);
  EXPECT_EQ(mover("Car1")->stops[0].get(), car);
  EXPECT_EQ(mover("Car1")->stops[2].get(), at("Car1/WheelR"));
  EXPECT_EQ(mover("Car1/WheelL")->target.get(), at("Car1/WheelL/Hub"));
  EXPECT_EQ(mover("Car1/WheelR")->target.get(), at("Car1/WheelR/Hub"));
  EXPECT_EQ(mover("Car1/WheelR")->buddy.get(), mover("Car1/WheelR"));
  // Overrides, the outer file's last.
  EXPECT_EQ(mover("Car1/WheelL")->speed, 5.f);
  EXPECT_EQ(mover("Car1/WheelL")->label, "front");
  EXPECT_EQ(mover("Car1/WheelR")->speed, 3.f);
  EXPECT_FALSE(at("Car1/WheelR/Hub")->activeSelf());
  EXPECT_EQ(at("Car1/WheelR")->transform().position(), Vec3(11, 0, 0));
  // Scene references go from a root; builders fill their object before the entry's children.
  EXPECT_EQ(mover("Player")->target.get(), at("Car1/WheelR/Hub"));
  EXPECT_EQ(mover("Player")->buddy.get(), mover("Car1"));
  EXPECT_EQ(at("Player/Grid")->transform().childCount(), 3);
  // Awake ran once, after the values and references were in place.
  EXPECT_EQ(mover("Car1/WheelL")->awakeSpeed, 5.f);
  EXPECT_TRUE(mover("Player")->awakeHadTarget);
  EXPECT_EQ(mover("Car1")->awakes, 1);
}

TEST_F(SceneDataTest, EachKindOfFaultIsNamedAndTheRestLoads) {
  // Registration accepts these although Loop includes itself and PingA names PingB before it
  // exists. The circle is only found when an entry of a scene uses the template.
  tmpl("Loop", {{"children", {{{"template", "Loop"}}}}});
  tmpl("PingA", {{"children", {{{"template", "PingB"}}}}});
  tmpl("PingB", {{"children", {{{"name", "Deep"}, {"children", {{{"template", "PingA"}}}}}}}});
  tmpl("Faulty", {{"children", {{{"name", "Part"}, {"components", {{{"Mover", {{"target", "Gone"}}}}}}}}}});
  struct Case {
    const char* what;
    json entry;
    std::vector<std::string> parts;  // all in the one error line
  };
  // In 'components not a list' the braces carry the fault: with one pair fewer than in the other
  // cases, components becomes an object.
  const Case cases[] = {
      {"unknown component", {{"name", "A"}, {"components", {{{"Nope", json::object()}}}}}, {"object 'A'", "unknown component 'Nope'"}},
      {"unknown field",
       {{"name", "A"}, {"children", {{{"name", "B"}, {"components", {{{"Mover", {{"sped", 1}}}}}}}}}},
       {"object 'A/B'", "Mover.sped: unknown field"}},
      {"wrong type", {{"name", "A"}, {"components", {{{"Mover", {{"speed", "fast"}}}}}}}, {"Mover.speed: expected a number"}},
      {"not an object of fields", {{"name", "A"}, {"components", {{{"Mover", 3}}}}}, {"Mover: expected an object of fields"}},
      {"components not a list", {{"name", "A"}, {"components", {{"Mover", json::object()}}}}, {"components: expected an array"}},
      {"reference to nothing", {{"name", "A"}, {"components", {{{"Mover", {{"target", "Nowhere/X"}}}}}}},
       {"object 'A'", "Mover.target", "no object at path 'Nowhere/X'"}},
      {"reference of the wrong kind", {{"name", "A"}, {"components", {{{"Mover", {{"buddy", "Plain"}}}}}}},
       {"Mover.buddy", "'Plain' has no Mover"}},
      {"unknown template", {{"name", "A"}, {"template", "Ghost"}}, {"object 'A'", "unknown template 'Ghost'"}},
      {"unknown builder", {{"name", "A"}, {"builder", "ghost"}}, {"object 'A'", "unknown builder 'ghost'"}},
      {"builder fault", {{"name", "A"}, {"builder", "row"}, {"args", {{"count", -1}}}}, {"builder row: count must not"}},
      {"template includes itself", {{"name", "A"}, {"template", "Loop"}}, {"Loop.json", "includes itself (Loop > Loop)"}},
      {"templates include each other", {{"name", "A"}, {"template", "PingA"}},
       {"PingB.json", "object 'PingB/Deep/PingA'", "PingA > PingB > PingA"}},
      {"fault inside a template", {{"name", "A"}, {"template", "Faulty"}},
       {"Faulty.json, instance 'A' of scene.json", "object 'A/Part'", "Mover.target: no object at path 'Gone'"}},
      {"override of a missing path", {{"name", "A"}, {"template", "Faulty"}, {"overrides", {{"Nope", json::object()}}}},
       {"object 'A'", "overrides: no object at 'Nope'"}},
      {"override of a missing component", {{"name", "A"}, {"overrides", {{".", {{"Camera", json::object()}}}}}},
       {"unknown component 'Camera'"}},
      {"unknown key", {{"name", "A"}, {"colour", "red"}}, {"object 'A'", "unknown key 'colour'"}},
      {"bad layer", {{"name", "A"}, {"layer", "Lava"}}, {"layer: no layer of that name"}},
      {"bad name", {{"name", 5}}, {"name: expected a string"}},
      {"entry not an object", 5, {"expected an object entry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneManager& sm = SceneManager::get();
    // Plain serves twice: as an object without a Mover for the wrong-kind case, and as the target
    // that shows references still bind after a fault elsewhere in the file.
    json scene = {{"objects",
                   {c.entry, {{"name", "Plain"}}, {{"name", "Survivor"}, {"components", {{{"Mover", {{"speed", 7}, {"target", "Plain"}}}}}}}}}};
    // The builder captures locals of this iteration by reference and stays registered, so its
    // index must not be loaded again once the iteration is over. ASSERT_FALSE inside it leaves
    // only the lambda, not the test.
    sm.addScene(c.what, [&](Scene&) {
      DataLoad load = SceneData::loadSceneText(scene.dump(), "scene.json");
      ASSERT_FALSE(load.errors.empty());
      std::string all;
      for (const std::string& e : load.errors) all += e + "\n";
      bool namesFile = false;
      // A fault inside a template is reported under the template's file. Cases that expect this
      // name a .json file in parts; for the rest the line must begin with 'scene.json: '.
      for (const std::string& p : c.parts) namesFile = namesFile || p.find(".json") != std::string::npos;
      bool found = false;
      for (const std::string& e : load.errors) {
        bool every = namesFile || e.rfind("scene.json: ", 0) == 0;
        for (const std::string& p : c.parts) every = every && e.find(p) != std::string::npos;
        found = found || every;
      }
      EXPECT_TRUE(found) << all;
    });
    // The scene just added has the last index. Loading it replaces the scene of the case before,
    // so the lookups of Plain and Survivor cannot find an older pair.
    sm.loadScene(sm.sceneCountInBuildSettings() - 1);
    ASSERT_NE(mover("Survivor"), nullptr);
    EXPECT_EQ(mover("Survivor")->speed, 7.f);
    EXPECT_EQ(mover("Survivor")->target.get(), at("Plain"));
    EXPECT_EQ(mover("Survivor")->awakes, 1);
  }
}

TEST_F(SceneDataTest, FilesThatCannotBeReadOrParsedAreNamed) {
  // In order: cut off in the middle, empty, an array at the top, objects that is no array, and an
  // object without the key objects.
  for (const char* text : {"{\"objects\": [", "", "[1, 2]", "{\"objects\": 3}", "{\"things\": []}"}) {
    SCOPED_TRACE(text);
    DataLoad load = SceneData::loadSceneText(text, "broken.json");
    ASSERT_FALSE(load.errors.empty());
    EXPECT_EQ(load.errors.front().rfind("broken.json: ", 0), 0u) << load.errors.front();
  }
  DataLoad missing = SceneData::loadScene("/nonexistent/level.json");
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("/nonexistent/level.json: cannot read"), std::string::npos);
  EXPECT_FALSE(SceneData::registerTemplateText("Bad", "{\"name\": ", "Bad.json"));
  EXPECT_FALSE(Resources::hasTemplate("Bad"));
  // Comments are allowed in data files.
  DataLoad commented = SceneData::loadSceneText("// a level\n{\"objects\": [{\"name\": \"X\"}]}", "c.json");
  EXPECT_TRUE(commented.ok());
  EXPECT_NE(at("X"), nullptr);
}

TEST_F(SceneDataTest, TemplatesInSubfoldersAreNamedByFileAndADuplicateNameIsLeftOut) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("templates-" + std::to_string(::getpid()));
  fs::create_directories(dir / "vehicles");
  fs::create_directories(dir / "other");
  // The temporary stream closes at the end of the statement, so each file is written out before
  // registerTemplates reads it.
  auto write = [](const fs::path& p, const char* text) { std::ofstream(p) << text; };
  write(dir / "Top.json", R"({"name": "Top"})");
  write(dir / "vehicles" / "CarRed.json", R"({"name": "CarRed"})");
  write(dir / "other" / "Top.json", R"({"name": "Second"})");
  write(dir / "vehicles" / "notes.txt", "not a template");
  // Counts Top.json and CarRed.json. The text file is passed over, and other/Top.json sorts after
  // Top.json, since upper case comes before lower case in byte order, and so finds its name taken.
  EXPECT_EQ(SceneData::registerTemplates(dir.string()), 2);
  EXPECT_TRUE(Resources::hasTemplate("CarRed"));
  GameObject* top = Resources::instantiate("Top", Vec3(0), Quat(1, 0, 0, 0), nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->name(), "Top");  // the first in path order wins: other/Top.json is refused
  fs::remove_all(dir);
}

TEST_F(SceneDataTest, NestingTooDeepIsRefusedNotACrash) {
  json entry = {{"name", "Leaf"}};
  // Wraps the entry from the inside out: after 400 turns Leaf lies under 400 objects named N. The
  // loader has to stop at its own limit before the stack runs out, and still go on to After.
  for (int i = 0; i < 400; ++i) entry = {{"name", "N"}, {"children", {entry}}};
  DataLoad load = SceneData::loadSceneText(json{{"objects", {entry, {{"name", "After"}}}}}.dump(), "deep.json");
  ASSERT_FALSE(load.errors.empty());
  EXPECT_NE(load.errors.front().find("nested deeper than"), std::string::npos);
  EXPECT_NE(at("After"), nullptr);
}

TEST_F(SceneDataTest, AnOverrideReplacesWhatTheTemplateLeftToBind) {
  // The template's list of references and its target are replaced before they bind: the override
  // must win, and nothing may write into the list's old storage.
  tmpl("Route", {{"children", {{{"name", "Hub"}}}},
                 {"components", {{{"Mover", {{"target", "Hub"}, {"stops", {"Hub", "Hub"}}}}}}}});
  // The entry has no name, so the object takes the template's, Route. Five paths replace the
  // template's two, so the vector needs more room and may move its storage; a binding still aimed
  // at the old elements would write to freed memory. The null clears target, and the template's
  // Hub must not be bound to it afterwards.
  json scene = {{"objects",
                 {{{"template", "Route"},
                   {"overrides",
                    {{".", {{"Mover", {{"target", nullptr}, {"stops", {"Route", "Route/Hub", "Route", "Route/Hub", "Route"}}}}}}}}}}}};
  DataLoad load = SceneData::loadSceneText(scene.dump(), "route.json");
  EXPECT_TRUE(load.ok());
  Mover* m = mover("Route");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->target);
  ASSERT_EQ(m->stops.size(), 5u);
  // Paths in overrides are the writing file's: from a root of the scene.
  EXPECT_EQ(m->stops[0].get(), at("Route"));
  EXPECT_EQ(m->stops[3].get(), at("Route/Hub"));
}

TEST_F(SceneDataTest, InstantiateAtAPoseWithOverrides) {
  tmpl("Coin", {{"transform", {{"localScale", {2, 2, 2}}}},
                {"children", {{{"name", "Glint"}}}},
                {"components", {{{"Mover", {{"speed", 1}}}}}}});
  GameObject* holder = GameObject::create("Holder");
  holder->transform().setPosition({0, 10, 0});
  // The pose is in world space: with Holder at y = 10, a position taken as local would read y = 12
  // instead of 2. Override paths start at the new object here, as no scene file surrounds them.
  GameObject* coin = Resources::instantiate("Coin", {1, 2, 3}, quatFromEuler({0, 90, 0}), &holder->transform(),
                                            json{{".", {{"Mover", {{"speed", 4}, {"target", "Glint"}}}}}, {"Glint", {{"tag", "Shiny"}}}});
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->name(), "Coin");
  EXPECT_EQ(coin->parent(), holder);
  EXPECT_NEAR(glm::distance(coin->transform().position(), Vec3(1, 2, 3)), 0.f, 1e-5f);
  EXPECT_NEAR(coin->transform().eulerAngles().y, 90.f, 1e-3f);
  EXPECT_EQ(coin->transform().localScale(), Vec3(2, 2, 2));
  Mover* m = coin->getComponent<Mover>();
  EXPECT_EQ(m->speed, 4.f);
  EXPECT_EQ(m->awakeSpeed, 4.f);
  EXPECT_EQ(m->target.get(), &coin->transform().find("Glint")->gameObject());
  EXPECT_EQ(coin->transform().find("Glint")->gameObject().tag(), "Shiny");

  // A second instance without overrides gets speed 1 again, so the first one's overrides did not
  // reach the template.
  GameObject* plain = Resources::instantiate("Coin");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getComponent<Mover>()->speed, 1.f);
  EXPECT_EQ(Resources::instantiate("NoSuchCoin"), nullptr);
}

TEST_F(SceneDataTest, CloneCopiesFieldsAndRepointsInnerReferences) {
  GameObject* outside = GameObject::create("Outside");
  GameObject* original = GameObject::create("Car");
  original->setTag("Vehicle");
  original->transform().setLocalPosition({1, 2, 3});
  GameObject* wheel = GameObject::create("Wheel", &original->transform());
  GameObject* spare = GameObject::create("Spare", &original->transform());
  spare->setActive(false);
  Mover* m = original->addComponent<Mover>();
  m->speed = 9.f;
  m->label = "red";
  // The references cover several cases of repointing: a child, the object itself, an inactive
  // child, an object outside and, from the wheel, a component on its parent.
  m->target = wheel;
  m->stops = {Ref<GameObject>(outside), Ref<GameObject>(original), Ref<GameObject>(spare)};
  Mover* wm = wheel->addComponent<Mover>();
  wm->buddy = m;
  wm->setEnabled(false);

  GameObject* copy = Resources::clone(*original);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->name(), "Car");
  EXPECT_EQ(copy->tag(), "Vehicle");
  EXPECT_EQ(copy->transform().localPosition(), Vec3(1, 2, 3));
  GameObject* copyWheel = &copy->transform().find("Wheel")->gameObject();
  GameObject* copySpare = &copy->transform().find("Spare")->gameObject();
  EXPECT_FALSE(copySpare->activeSelf());
  Mover* cm = copy->getComponent<Mover>();
  EXPECT_EQ(cm->speed, 9.f);
  EXPECT_EQ(cm->label, "red");
  // Awake ran on the copy after its fields were filled: had it run first, it would have seen the
  // default speed of 1.
  EXPECT_EQ(cm->awakeSpeed, 9.f);
  EXPECT_EQ(cm->target.get(), copyWheel);
  ASSERT_EQ(cm->stops.size(), 3u);
  EXPECT_EQ(cm->stops[0].get(), outside);  // outside the copied hierarchy: kept
  EXPECT_EQ(cm->stops[1].get(), copy);
  EXPECT_EQ(cm->stops[2].get(), copySpare);
  Mover* cwm = copyWheel->getComponent<Mover>();
  EXPECT_EQ(cwm->buddy.get(), cm);
  EXPECT_FALSE(cwm->enabled());
  // The original is untouched.
  EXPECT_EQ(m->target.get(), wheel);
  EXPECT_EQ(wm->buddy.get(), m);
}

}  // namespace
