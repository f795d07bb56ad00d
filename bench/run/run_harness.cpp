// Headless runs of the real level scenes, for tuning the launch and the flight: for every vehicle ×
// level × pull × sideways aim × steering policy, a fresh store, the tap to start, a pointer drag on
// the vehicle through the main camera, the release, arrow-key steering in the air (the desktop's
// way of turning the steering wheel), and what happened: launch speed, time on the ramp, speed at
// the lip, time in the air, apex above the lip, distance from the lip to the first touch, what it
// touched (ground, water, finish) and whether the finish zone was entered before the vehicle
// came to rest.
//   run_harness                         every vehicle on every level, full pull, good steering
//   run_harness --levels 1 --pulls 1,0.8,0.6 --aims -1.6,0,1.6 --policies none,good,late,wiggle
//   run_harness --csv                   one line per run
//   run_harness --trace ...             poses and contacts frame by frame, on standard error
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/scenes/Scenes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Core.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneData.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/All.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/GameComponents.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/levelend/AutoPlayer.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Launcher.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr float kRampTimeout = 12.f;   // s from the release to the take-off
constexpr float kFlightTimeout = 20.f; // s from the take-off to the first touch
constexpr float kSettleTime = 8.f;     // s after the first touch to watch for the finish zone

enum class Landing { None, Ground, Water, Finish, Prop };
const char* touchName(Landing t) {
  switch (t) {
    case Landing::Ground: return "ground";
    case Landing::Water: return "water";
    case Landing::Finish: return "finish";
    case Landing::Prop: return "prop";
    default: return "-";
  }
}

// Rides on the vehicle and notes what it touches: contacts reach every behaviour of the body's object.
class RunProbe : public Behaviour {
  ENGINE_COMPONENT(RunProbe)
 public:
  Landing first = Landing::None;  // the first ground, water or prop touch after the take-off
  bool finish = false;        // the finish zone entered after the take-off
  bool finishInAir = false;   // ... before the first touch
  bool wheelsFirst = false;   // the first touch was the wheels' (a clean landing)
  Vec3 firstAt{0.f};
  bool armed = false;  // set at take-off; the ramp and the slingshot do not count
  int scrapes = 0;     // solid contacts with the deck before the take-off: the body, not the wheels
  static inline bool trace = false;  // every frame's pose and every contact on standard error

  void onTriggerEnter(Collider& other) override {
    if (other.gameObject().tag() == "LevelComplete") {
      if (armed && !finish && first == Landing::None) finishInAir = true;
      finish = finish || armed;
    } else if (other.gameObject().tag() == "Ground") {
      note(other.gameObject().layer() == Layers::Water ? Landing::Water : Landing::Ground);
    }
  }
  // A landing on the wheels makes no contact of the body's colliders: the wheels' ground counts too.
  void fixedUpdate() override {
    if (!armed || first != Landing::None) return;
    for (WheelCollider* w : getComponentsInChildren<WheelCollider>()) {
      WheelHit hit;
      if (w->getGroundHit(hit) && hit.collider && hit.collider->gameObject().tag() == "Ground") {
        wheelsFirst = true;
        note(hit.collider->gameObject().layer() == Layers::Water ? Landing::Water : Landing::Ground);
        return;
      }
    }
  }
  void onCollisionEnter(const Collision& c) override {
    if (!c.gameObject) return;
    if (trace)
      for (const ContactPoint& k : c.contacts)
        std::fprintf(stderr, "  touches %s (%s) with %s at (%.2f %.2f %.2f), normal (%.2f %.2f %.2f)\n",
                     c.gameObject->name().c_str(), c.gameObject->tag().c_str(),
                     k.thisCollider ? k.thisCollider->gameObject().name().c_str() : "?", k.point.x, k.point.y,
                     k.point.z, k.normal.x, k.normal.y, k.normal.z);
    const std::string& tag = c.gameObject->tag();
    if (tag == "Ramp" && !armed) ++scrapes;
    if (tag == "Ground") note(Landing::Ground);
    else if (tag == "Water") note(Landing::Water);
    else if (tag == "Interactable") note(Landing::Prop);
  }

 private:
  void note(Landing t) {
    if (!armed || first != Landing::None) return;
    first = t;
    firstAt = transform().position();
  }
};

enum class Policy { None, Good, Late, Wiggle };
const std::map<std::string, Policy> kPolicies{
    {"none", Policy::None}, {"good", Policy::Good}, {"late", Policy::Late}, {"wiggle", Policy::Wiggle}};

struct Setup {
  std::string vehicle;
  int level = 1;
  float pull = 1.f;  // fraction of the backward limit; 1 or more is a full pull
  float aim = 0.f;   // m of sideways pointer travel at the release
  std::string policy = "good";
};

struct Result {
  bool armed = false, released = false, tookOff = false;
  float launchSpeed = 0, rampTime = 0, lipSpeed = 0, airTime = 0, apex = 0, distance = 0, lateral = 0;
  float rest = 0;  // distance from the lip where the vehicle came to rest (or stood at the end of the watch)
  float stopZ = 0;  // distance to the launcher where a vehicle that never took off came to rest
  int scrapes = 0;  // body contacts with the deck on the way down
  float jolt = 0;   // m/s, the most speed lost in one frame on the way down: a knock, not a graze
  Landing touch = Landing::None;
  bool onWheels = false;  // the first touch was the wheels' alone: no contact of the body's colliders
  bool finish = false;
};

class Harness {
 public:
  explicit Harness(const std::filesystem::path& data) {
    log::logger().set_level(spdlog::level::err);
    ComponentRegistry::add<RunProbe>();
    PlayerPrefs::open(data / "prefs.db");
    // As the game starts: its services, process managers and content (the component classes,
    // sounds, templates, settings, and the scenes at their build indices).
    game::startGameServices(data);
    game::startProcessManagers();
    content::registerContent();
    Screen::set(540, 960);
    Input::reset();
    engine_.addSystem(&input_);
    physics_.emplace(&engine_);
    rig_.emplace(engine_);
  }
  ~Harness() {
    SceneManager::get().loadScene(0);
    frames(1);
    rig_.reset();
    physics_.reset();
    PlayerPrefs::close();
  }

  Result run(const Setup& s) {
    Result r;
    // A fresh install that plays this vehicle on this level.
    PlayerPrefs::deleteAll();
    PlayerPrefs::setString("ActiveCar" + std::to_string(s.level), s.vehicle);
    game::EventManager::clearAll();
    game::ReferenceManger::runState = game::RunState::Menu;
    Time::setTimeScale(1.f);
    Input::reset();
    bool jumped = false;
    game::EventManager::OnJump.add([&jumped] { jumped = true; });

    SceneManager::get().loadScene(s.level);
    frames(2);
    game::ReferenceManger* registry = game::ReferenceManger::Instance;
    game::C_GameManager* gm = game::C_GameManager::Instance();
    if (!registry || !gm || !gm->playerVehicle || !registry->uiManager) return r;
    game::C_CarController& car = *gm->playerVehicle;
    Rigidbody& body = *car.rigid;
    auto* probe = car.gameObject().addComponent<RunProbe>();
    seconds(0.5f);
    registry->uiManager->TapToStart();
    seconds(3.f);
    auto* drag = car.getComponent<game::DragAndLaunch3D>();
    r.armed = game::ReferenceManger::runState == game::RunState::Armed && drag && drag->enabled();
    if (!r.armed) return r;

    // The drag: press on the body, pull back (past the limit for a full pull) and aside, hold, let go.
    const Vec3 rest = drag->originalPosition;
    const Vec3 grab = car.transform().position() + Vec3(0, 0.8f, 0);
    Input::queuePointer(PointerAction::Down, screenOf(grab));
    frames(1);
    if (!drag->isDragging) return r;
    const float back = s.pull >= 1.f ? drag->dragLimitZ + 2.f : drag->dragLimitZ * s.pull;
    const Vec3 end = rest + Vec3(s.aim, 0, -back);
    const Vec3 start = drag->startPoint;
    for (int i = 1; i <= 30; ++i) {
      Input::queuePointer(PointerAction::Move, screenOf(start + (end - start) * (static_cast<float>(i) / 30.f)));
      frames(1);
    }
    frames(45);
    Input::queuePointer(PointerAction::Up, screenOf(end));
    frames(1);
    r.released = drag->isReleased;
    if (!r.released) return r;
    r.launchSpeed = glm::length(body.velocity());

    // Down the ramp to the lip.
    const LipPos lip = launcherOf();
    float t = 0.f;
    float before = glm::length(body.velocity());
    while (!jumped && t < kRampTimeout) {
      frames(1);
      const float now = glm::length(body.velocity());
      r.jolt = std::max(r.jolt, before - now);
      before = now;
      if (RunProbe::trace) traceState("ramp", t, car);
      t += kFrame;
    }
    r.rampTime = t;
    r.scrapes = probe->scrapes;
    if (!jumped) {
      r.stopZ = car.transform().position().z - lip.z;
      return r;
    }
    r.tookOff = true;
    r.lipSpeed = glm::length(body.velocity());
    probe->armed = true;
    const Vec3 takeOff = car.transform().position();
    const float zoneX = finishX();

    // In the air until the first touch, steering with the arrow keys.
    const Policy policy = kPolicies.at(s.policy);
    std::string held;
    t = 0.f;
    float apex = takeOff.y;
    while (probe->first == Landing::None && t < kFlightTimeout) {
      steer(policy, t, car, zoneX, held);
      frames(1);
      t += kFrame;
      apex = std::max(apex, car.transform().position().y);
      if (RunProbe::trace) traceState("air", t, car);
    }
    press("", held);
    r.airTime = t;
    r.apex = apex - lip.y;
    r.touch = probe->finishInAir ? Landing::Finish : probe->first;
    r.onWheels = !probe->finishInAir && probe->wheelsFirst;
    const Vec3 at = probe->first == Landing::None ? car.transform().position() : probe->firstAt;
    r.distance = at.z - lip.z;
    r.lateral = at.x - zoneX;
    // Tumbling on after the touch may still carry it into the finish zone.
    for (float w = 0.f; w < kSettleTime; w += kFrame) {
      frames(1);
      if (RunProbe::trace) traceState("down", w, car);
      if (w > 1.f && glm::length(body.velocity()) < 0.9f) break;
    }
    r.rest = car.transform().position().z - lip.z;
    r.finish = probe->finish;
    return r;
  }

 private:
  struct LipPos {
    float y = 0, z = 0;
  };

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.frame(kFrame);
  }
  static void traceState(const char* phase, float t, game::C_CarController& car) {
    const Vec3 p = car.transform().position(), v = car.rigid->velocity(), e = car.transform().eulerAngles();
    std::fprintf(stderr, "%s %.2f s: at (%.1f %.2f %.1f) m, (%.1f %.1f %.1f) m/s, angles (%.0f %.0f %.0f)\n", phase, t,
                 p.x, p.y, p.z, v.x, v.y, v.z, e.x, e.y, e.z);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  Vec2 screenOf(const Vec3& world) {
    Camera* cam = Camera::main();
    if (!cam) return {0, 0};
    Vec3 p = cam->worldToScreenPoint(world);
    return {p.x, p.y};
  }

  LipPos launcherOf() {
    auto* launcher = SceneManager::get().findObjectOfType<game::C_Launcher>(true);
    if (!launcher) return {};
    Vec3 p = launcher->transform().position();
    return {p.y, p.z};
  }
  float finishX() {
    GameObject* zone = SceneManager::get().findWithTag("LevelComplete");
    return zone ? zone->transform().position().x : 0.f;
  }

  // Holds one arrow key (or none) for this frame.
  void press(const std::string& key, std::string& held) {
    if (key == held) return;
    if (!held.empty()) Input::queueKey(held, false);
    if (!key.empty()) Input::queueKey(key, true);
    held = key;
  }

  // good: from 0.3 s after the take-off, steers for the finish zone's centre line as the headless
  // player does; late: the same from 1.2 s; wiggle: left and right by turns
  // every 0.6 s; none: hands off.
  void steer(Policy policy, float t, game::C_CarController& car, float zoneX, std::string& held) {
    std::string key;
    if (policy == Policy::Wiggle) {
      key = static_cast<int>(t / 0.6f) % 2 ? "Left" : "Right";
    } else if ((policy == Policy::Good && t >= game::AutoPlayer::kSteerAfter) || (policy == Policy::Late && t >= 1.2f)) {
      key = game::AutoPlayer::steerKey(car, zoneX);
    }
    press(key, held);
  }

  Engine engine_;
  InputSystem input_;
  std::optional<PhysicsWorld> physics_;
  std::optional<ScopedCameraRig> rig_;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Headless runs of the level scenes: launch, ramp and flight per vehicle and level"};
  std::vector<std::string> vehicles;
  std::vector<int> levels;
  std::vector<float> pulls{1.f}, aims{0.f};
  std::vector<std::string> policies{"good"};
  bool csv = false;
  app.add_option("--vehicles", vehicles, "vehicle templates (default: all ten)")->delimiter(',');
  app.add_option("--levels", levels, "level numbers (default: all)")->delimiter(',');
  app.add_option("--pulls", pulls, "pull fractions of the backward limit, 1 = full (past the limit)")->delimiter(',');
  app.add_option("--aims", aims, "sideways pointer travel at the release, m")->delimiter(',');
  app.add_option("--policies", policies, "steering: none, good, late, wiggle")->delimiter(',');
  app.add_flag("--csv", csv, "one comma-separated line per run");
  app.add_flag("--trace", RunProbe::trace, "every frame's pose and every contact of the vehicle on standard error");
  CLI11_PARSE(app, argc, argv);
  if (vehicles.empty())
    for (int i = 0; i < 10; ++i) vehicles.push_back(game::nameOf(static_cast<game::CarType>(i)));
  if (levels.empty())
    for (int i = 1; i <= content::kLevelScenes; ++i) levels.push_back(i);
  for (const std::string& p : policies)
    if (!kPolicies.count(p)) {
      std::fprintf(stderr, "unknown policy '%s' (none, good, late, wiggle)\n", p.c_str());
      return 2;
    }

  std::filesystem::path data = std::filesystem::temp_directory_path() / ("sling-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(data);
  int runs = 0, finishes = 0, inAir = 0;
  {
    Harness harness(data);
    if (csv) std::printf("vehicle,level,pull,aim,policy,launch,ramp_s,scrapes,jolt,lip,air_s,apex,distance,rest,lateral,touch,finish\n");
    else
      std::printf("| vehicle | lvl | pull | aim | steer | launch m/s | ramp s | scrapes | jolt m/s | lip m/s | air s | apex m | dist m | rest m | off m | touch | finish |\n"
                  "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int level : levels)
      for (const std::string& vehicle : vehicles)
        for (float pull : pulls)
          for (float aim : aims)
            for (const std::string& policy : policies) {
              Result r = harness.run({vehicle, level, pull, aim, policy});
              ++runs;
              finishes += r.finish;
              inAir += r.touch == Landing::Finish;
              std::string what = !r.armed ? "not armed" : !r.released ? "no release" : !r.tookOff ? "stalled" : touchName(r.touch);
              if (r.onWheels) what += " (wheels)";
              if (csv)
                std::printf("%s,%d,%.2f,%.2f,%s,%.2f,%.2f,%d,%.2f,%.2f,%.2f,%.2f,%.1f,%.1f,%.1f,%s,%d\n", vehicle.c_str(), level, pull,
                            aim, policy.c_str(), r.launchSpeed, r.rampTime, r.scrapes, r.jolt, r.lipSpeed, r.airTime, r.apex,
                            r.tookOff ? r.distance : r.stopZ, r.rest, r.lateral, what.c_str(), r.finish);
              else
                std::printf("| %s | %d | %.2f | %.1f | %s | %.1f | %.2f | %d | %.1f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f | %s | %s |\n",
                            vehicle.c_str(), level, pull, aim, policy.c_str(), r.launchSpeed, r.rampTime, r.scrapes, r.jolt, r.lipSpeed,
                            r.airTime, r.apex, r.tookOff ? r.distance : r.stopZ, r.rest, r.lateral, what.c_str(), r.finish ? "yes" : "no");
              std::fflush(stdout);
            }
  }
  std::filesystem::remove_all(data);
  std::printf("%s%d of %d runs entered the finish zone, %d of them in the air\n", csv ? "# " : "\n", finishes, runs, inAir);
  return 0;
}
