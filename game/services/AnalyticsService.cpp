/*
 * Keeps the game's events and remote values in one process-wide object. The data directory has to
 * be set before start, which checks the keys and reads the remote values from that directory. Each
 * recorded event gets a running index, goes to the log file if one is open, and then joins a
 * bounded queue that events() reads. Remote values are replaced as a whole, and remoteReady_ tells
 * callers whether the lookup or their own default applies.
 */
#include "game/services/AnalyticsService.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/automation/AutomationServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace game {

using nlohmann::json;

namespace {

// The unsigned char parameter matters: isxdigit is undefined for negative char values.
bool isHex(const std::string& s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Remote values are texts; plain numbers and booleans in the file read as their text.
bool remoteText(const json& v, std::string& out) {
  // A number 5 becomes "5" and true becomes "true"; null, arrays and objects are refused, and the
  // caller logs them.
  if (v.is_string()) out = v.get<std::string>();
  else if (v.is_boolean()) out = v.get<bool>() ? "true" : "false";
  else if (v.is_number_integer()) out = std::to_string(v.get<long long>());
  else if (v.is_number()) out = v.dump();
  else return false;
  return true;
}

}  // namespace

AnalyticsService& AnalyticsService::get() {
  static AnalyticsService service;
  return service;
}

void AnalyticsService::setDataDirectory(const std::filesystem::path& dir) {
  dir_ = dir;
  // Opening a stream that is already open fails, so the previous log is closed first.
  file_.close();
  fileFailed_ = false;
  file_.open(dir / "analytics.jsonl", std::ios::app);
  if (!file_) {
    fileFailed_ = true;
    engine::log::error("analytics: cannot open {}; events are kept in memory only", (dir / "analytics.jsonl").string());
  }
}

void AnalyticsService::start() {
  if (started_) return;
  started_ = true;
  // Searching from the back picks the last Android entry, the same one that GAManager::Init_GA
  // fills with keys.
  auto android = std::find_if(platforms.rbegin(), platforms.rend(), [](const Platform& p) { return p.name == "Android"; });
  if (android == platforms.rend()) {
    engine::log::error("analytics: no Android entry in the settings; starting without keys");
  } else {
    if (!isHex(android->gameKey, 32)) engine::log::error("analytics: the game key is not 32 hexadecimal characters");
    if (!isHex(android->secretKey, 40)) engine::log::error("analytics: the secret key is not 40 hexadecimal characters");
  }
  loadRemoteConfigs();
}

void AnalyticsService::record(const std::string& kind, json fields) {
  // The index also counts events recorded before start, and the time is 0 while no Engine exists.
  // Fields are merged afterwards and replace entries of the same name, so they must not use "i",
  // which events() reads as a number.
  json event = {{"i", next_++}, {"t", engine::Engine::exists() ? engine::Time::unscaledTime() : 0.0}, {"kind", kind}};
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) event[it.key()] = std::move(it.value());
  if (file_.is_open()) {
    // Invalid UTF-8 is written as a replacement character; the default handler would throw.
    file_ << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    file_.flush();  // a crash must not take the last events with it
    // fileFailed_ limits this error to one log line per opened file.
    if (!file_ && !fileFailed_) {
      fileFailed_ = true;
      engine::log::error("analytics: writing the event log failed; events are kept in memory only");
    }
  }
  kept_.push_back(std::move(event));
  while (kept_.size() > kMaxKept) kept_.pop_front();
}

void AnalyticsService::design(const std::string& message) { record("design", {{"message", message}}); }

std::vector<json> AnalyticsService::events(std::uint64_t since) const {
  std::vector<json> out;
  // Compares the stored index, not the queue position, since old events drop off the front: once
  // 500 are gone, since = 0 starts at index 500.
  for (const json& e : kept_)
    if (e["i"].get<std::uint64_t>() >= since) out.push_back(e);
  return out;
}

std::string AnalyticsService::remoteConfigValue(const std::string& key, const std::string& def) const {
  if (!remoteReady_) return def;
  auto it = remote_.find(key);
  return it == remote_.end() ? def : it->second;
}

void AnalyticsService::loadRemoteConfigs() {
  // The old values go first, so a reload that fails falls back to defaults instead of keeping
  // stale values.
  remoteReady_ = false;
  remote_.clear();
  if (dir_.empty()) return;
  std::filesystem::path file = dir_ / "remote_config.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // as without a network: defaults
  std::ifstream in(file);
  // Exceptions are off, so malformed text gives a discarded value, which is tested below.
  json doc = json::parse(in, nullptr, false);
  if (!in.good() && !in.eof()) {
    engine::log::error("remote config: cannot read {}; using defaults", file.string());
    return;
  }
  if (doc.is_discarded() || !doc.is_object()) {
    engine::log::error("remote config: {} is not a JSON object of key/value texts; using defaults", file.string());
    return;
  }
  // One unusable entry is skipped and the others still count; an empty object also makes the
  // values ready.
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    std::string text;
    if (remoteText(it.value(), text))
      remote_[it.key()] = text;
    else
      engine::log::error("remote config: '{}' in {} holds {}, not a text; using its default", it.key(), file.string(),
                         it.value().type_name());
  }
  remoteReady_ = true;
}

// Only this path raises the event. start() reads the values silently, so its caller has to fetch
// them itself.
void AnalyticsService::reloadRemoteConfigs() {
  loadRemoteConfigs();
  if (remoteReady_) remoteConfigsUpdated.raise();
}

void AnalyticsService::reset() {
  file_.close();
  dir_.clear();
  fileFailed_ = false;
  started_ = false;
  kept_.clear();
  // Indexes start again at 0, so a `since` value from before the reset no longer fits.
  next_ = 0;
  remoteReady_ = false;
  remote_.clear();
  remoteConfigsUpdated.clear();
  platforms = {{"Android", "", ""}};
}

void registerAnalyticsCommands() {
  using engine::automation::Request;
  engine::automation::AutomationServer::registerCommand("events", [](Request& r, json& answer) {
    auto since = r.integer("since", 0, std::int64_t{1} << 53, 0);
    if (r.failed()) return;
    json list = json::array();
    for (json& e : AnalyticsService::get().events(static_cast<std::uint64_t>(*since))) list.push_back(std::move(e));
    answer["events"] = std::move(list);
  });
}

}  // namespace game
