// Loading a level-sized scene from data: parse, objects, three components with their fields each,
// a reference per object bound by path, a template instance with an override per group of ten.
// Budget: well under one frame (16.7 ms) of work per 1 000 objects. The build list parses a scene
// file once and keeps it, so a restart costs only the build.
#include <benchmark/benchmark.h>

#include <time.h>

#include "engine/core/Core.h"
#include "engine/core/Fields.h"
#include "engine/core/SceneData.h"

using namespace engine;
using json = nlohmann::json;

namespace {

struct Spin : Behaviour {
  ENGINE_COMPONENT(Spin)
 public:
  float speed = 0;
  Vec3 axis{0, 1, 0};
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.field("speed", &Spin::speed);
    f.field("axis", &Spin::axis);
  }
};
struct Tint : Component {
  ENGINE_COMPONENT(Tint)
 public:
  Color color;
  std::string label;
  int order = 0;
  static void describe(Fields& f) {
    Component::describe(f);
    f.field("color", &Tint::color);
    f.field("label", &Tint::label);
    f.field("order", &Tint::order);
  }
};
struct Link : Component {
  ENGINE_COMPONENT(Link)
 public:
  Ref<GameObject> target;
  static void describe(Fields& f) {
    Component::describe(f);
    f.field("target", &Link::target);
  }
};

// Groups of ten: a root holding eight plain children and one template instance (two objects).
std::string levelText(int objects) {
  json list = json::array();
  for (int g = 0; g * 10 < objects; ++g) {
    std::string root = "Group" + std::to_string(g);
    json children = json::array();
    for (int i = 0; i < 7; ++i)
      children.push_back({{"name", "Part" + std::to_string(i)},
                          {"transform", {{"localPosition", {i, 0, g}}, {"localEulerAngles", {0, i * 10, 0}}}},
                          {"components",
                           {{{"Spin", {{"speed", i}, {"axis", {0, 1, 0}}}}},
                            {{"Tint", {{"color", "#ff8000"}, {"label", "part"}, {"order", i}}}},
                            {{"Link", {{"target", root + "/Part" + std::to_string((i + 1) % 7)}}}}}}});
    children.push_back({{"template", "Coin"}, {"overrides", {{".", {{"Spin", {{"speed", g}}}}}}}});
    list.push_back({{"name", root},
                    {"transform", {{"localPosition", {0, 0, g * 3}}}},
                    {"components", {{{"Tint", {{"color", {1, 1, 1}}, {"label", root}}}}}},
                    {"children", children}});
  }
  return json{{"objects", list}}.dump();
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// From text (a first load: parse and build), or from the kept document (a restart: build only).
void load(benchmark::State& state, bool parsed) {
  log::logger().set_level(spdlog::level::warn);  // scene loads log at info
  Engine engine;
  ComponentRegistry::add<Spin>();
  ComponentRegistry::add<Tint>();
  ComponentRegistry::add<Link>();
  SceneData::registerTemplateText("Coin",
                                  R"({"components": [{"Spin": {"speed": 1}}, {"Link": {"target": "Glint"}}],
                                      "children": [{"name": "Glint", "components": [{"Tint": {"color": "#ffd000"}}]}]})",
                                  "Coin.json");
  const int objects = static_cast<int>(state.range(0));
  const std::string text = levelText(objects);
  const json doc = json::parse(text);
  SceneManager& sm = SceneManager::get();
  sm.addScene("Empty", nullptr);
  std::size_t loaded = 0;
  double seconds = 0;  // CPU time of this thread: the machine may be shared
  for (auto _ : state) {
    double t0 = threadSeconds();
    DataLoad result = parsed ? SceneData::loadSceneDocument(doc, "level.json") : SceneData::loadSceneText(text, "level.json");
    seconds += threadSeconds() - t0;
    loaded = result.roots.size();
    if (!result.ok()) state.SkipWithError(result.errors.front().c_str());
    state.PauseTiming();
    sm.loadScene(0);  // unloads
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(loaded);
  state.counters["objects"] = objects;
  state.counters["cpu_ms_per_1000_objects"] = seconds * 1000.0 / static_cast<double>(state.iterations()) / (objects / 1000.0);
}

void LoadSceneFromData(benchmark::State& state) { load(state, false); }
void BuildSceneFromParsedData(benchmark::State& state) { load(state, true); }
BENCHMARK(BuildSceneFromParsedData)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSceneFromData)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The share of the load that is only parsing the text.
void ParseSceneText(benchmark::State& state) {
  const std::string text = levelText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    json doc;
    std::string error;
    benchmark::DoNotOptimize(SceneData::parse(text, "level.json", doc, error));
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ParseSceneText)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
}  // namespace
