#pragma once
// The local analytics service the game reports to. Every event becomes one JSON line appended to
// analytics.jsonl in the data directory and stays in memory for automation (`events`). Remote
// values come from remote_config.json there: absent means none are ready (as without a network);
// a malformed file is logged and also leaves none ready. Main loop only.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace game {

class AnalyticsService {
 public:
  // One entry of the service's settings list of platforms.
  struct Platform {
    std::string name;
    std::string gameKey;
    std::string secretKey;
  };

  static AnalyticsService& get();

  // Where the log and the remote values live. Appends to an existing log; logs an error and keeps
  // events in memory only when the file cannot be opened.
  void setDataDirectory(const std::filesystem::path& dir);
  const std::filesystem::path& dataDirectory() const { return dir_; }

  std::vector<Platform> platforms{{"Android", "", ""}};

  // Starts the service: checks the keys of the Android entry (a malformed key is named in the log,
  // never shown) and reads the remote values. Events recorded before start are kept as well.
  void start();
  bool started() const { return started_; }

  // kind: "design", "progression", "resource", "ad", "param", "attribution"; `fields` are merged in.
  void record(const std::string& kind, nlohmann::json fields);
  void design(const std::string& message);

  // Events with index >= since, oldest first (the memory keeps the most recent kMaxKept).
  std::vector<nlohmann::json> events(std::uint64_t since = 0) const;
  std::uint64_t eventCount() const { return next_; }
  static constexpr std::size_t kMaxKept = 100000;

  bool remoteConfigsReady() const { return remoteReady_; }
  // The remote text for `key`, or `def` when there is none.
  std::string remoteConfigValue(const std::string& key, const std::string& def) const;
  // Reads remote_config.json again and, when values are ready, raises remoteConfigsUpdated.
  void reloadRemoteConfigs();
  engine::Event<> remoteConfigsUpdated;

  // Forgets events, remote values, settings and the log file (tests).
  void reset();

 private:
  void loadRemoteConfigs();

  std::filesystem::path dir_;
  std::ofstream file_;
  bool fileFailed_ = false;
  bool started_ = false;
  std::deque<nlohmann::json> kept_;
  std::uint64_t next_ = 0;
  bool remoteReady_ = false;
  std::map<std::string, std::string, std::less<>> remote_;
};

// Registers the automation `events` command over the service.
void registerAnalyticsCommands();

}  // namespace game
