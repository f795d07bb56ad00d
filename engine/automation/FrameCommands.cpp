// step, wait, waitUntil, scene, time: the commands through which game time advances, and its state.
#include "engine/automation/Commands.h"
#include "engine/automation/ObjectQuery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine::automation {

namespace {
// 1,000,000 frames at 60 a second, about 16,666.7 s, so a time in seconds cannot ask for more
// frames than step allows.
constexpr double kMaxSeconds = static_cast<double>(AutomationServer::kMaxFrames) / kFramesPerSecond;

json frameNumber() { return Time::frameCount(); }
}  // namespace

// The handlers that advance frames hold a reference to host, so it must outlive the table.
void addFrameCommands(CommandTable& table, AutomationHost& host) {
  table["step"] = [&host](Request& r, json& answer) {
    auto frames = r.integer("frames", 0, AutomationServer::kMaxFrames);
    if (!frames) return;
    answerFrames(answer, *frames, advanceFrames(host, *frames));
  };

  table["wait"] = [&host](Request& r, json& answer) {
    auto seconds = r.number("seconds", 0, kMaxSeconds);
    if (!seconds) return;
    const std::int64_t frames = framesFor(*seconds);
    answerFrames(answer, frames, advanceFrames(host, frames));
  };

  table["waitUntil"] = [&host](Request& r, json& answer) {
    TargetRef target = readTarget(r, r.args(), true);
    auto gone = r.boolean("gone", false);
    auto active = r.boolean("active", true);
    auto timeout = r.number("timeout", 0, kMaxSeconds, 30);
    if (r.failed()) return;
    // 'active' defaults to true, so only has() can tell whether the client gave it.
    if (*gone && r.has("active")) return r.fail("give 'active' or 'gone', not both");

    auto satisfied = [&] {
      // Looked up afresh on each check, since the object may appear or be destroyed between
      // frames.
      GameObject* go = target.find();
      // A missing object does not count as inactive: "active": false waits for one that exists and
      // is inactive.
      return *gone ? go == nullptr : go != nullptr && go->activeInHierarchy() == *active;
    };
    const std::int64_t limit = framesFor(*timeout);
    std::int64_t waited = 0;
    // The condition is tested before the first frame, so one already met answers 0 seconds, and
    // once more after the last allowed frame. The default of 30 s allows 1,800 frames.
    while (!satisfied()) {
      if (waited >= limit) return r.fail("timeout");
      if (host.quitting()) return r.fail("quitting");
      host.advanceFrame();
      ++waited;
    }
    answer["seconds"] = static_cast<double>(waited) / kFramesPerSecond;
    answer["frame"] = frameNumber();
  };

  table["scene"] = [](Request&, json& answer) {
    SceneManager& scenes = SceneManager::get();
    answer["index"] = scenes.activeScene().buildIndex();
    answer["name"] = scenes.activeScene().name();
    answer["loading"] = scenes.isLoading();
  };

  table["time"] = [](Request&, json& answer) {
    answer["time"] = Time::time();
    answer["unscaledTime"] = Time::unscaledTime();
    answer["frame"] = frameNumber();
    answer["timeScale"] = Time::timeScale();
  };
}

}  // namespace engine::automation
