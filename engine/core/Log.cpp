/*
 * Sends log messages through one spdlog logger to two sinks: standard error for people, and a
 * bounded ring in memory that can be queried later. The logger and ring live in one function-local
 * state, built on first use, so logging works even before init(). Calling init() then only renames
 * the logger and sets the threshold of standard error. recent() copies matching lines out of the
 * ring under the sink's lock.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <deque>
#include <mutex>

namespace engine::log {
namespace {

constexpr std::size_t kRingSize = 4000;

// Critical, and any other level without a case here, is stored as Error.
Level fromSpd(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::trace:
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn: return Level::Warn;
    default: return Level::Error;
  }
}

class RingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<Line> snapshot(std::uint64_t since, Level minLevel) {
    // This is the mutex base_sink holds while it calls sink_it_, so a snapshot cannot see the
    // deque in the middle of a push or pop.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Line> out;
    for (const Line& l : lines_)
      if (l.index >= since && l.level >= minLevel) out.push_back(l);
    return out;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Indices keep counting after old lines drop out: storing index 4000 evicts index 0. A reader
    // can therefore pass its last index plus one as `since` and get only newer lines.
    lines_.push_back(Line{next_++, fromSpd(msg.level), std::string(msg.payload.begin(), msg.payload.end())});
    if (lines_.size() > kRingSize) lines_.pop_front();
  }
  void flush_() override {}

 private:
  std::deque<Line> lines_;
  std::uint64_t next_ = 0;
};

struct State {
  std::shared_ptr<RingSink> ring = std::make_shared<RingSink>();
  std::shared_ptr<spdlog::logger> logger;
  State() {
    auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    err->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    // The order matters: init() finds the standard error sink as the first of the list.
    logger = std::make_shared<spdlog::logger>("app", spdlog::sinks_init_list{err, ring});
    logger->set_level(spdlog::level::debug);
    err->set_level(spdlog::level::info);
  }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void init(Level minLevel, std::string_view name) {
  auto& s = state();
  if (!name.empty() && name != s.logger->name()) {
    // A logger's name is fixed when it is built, so renaming makes a new logger over the same
    // sinks. The ring and its numbering carry on, but references obtained earlier from logger()
    // end with the old logger.
    auto renamed = std::make_shared<spdlog::logger>(std::string(name), s.logger->sinks().begin(), s.logger->sinks().end());
    renamed->set_level(s.logger->level());
    s.logger = std::move(renamed);
  }
  // spdlog numbers trace as 0, so our levels sit one lower: Debug 0 becomes 1, Error 3 becomes 4.
  auto lvl = static_cast<spdlog::level::level_enum>(static_cast<int>(minLevel) + 1);
  // The ring always keeps debug lines; the minimum applies to standard error.
  s.logger->sinks().front()->set_level(lvl);
}

spdlog::logger& logger() { return *state().logger; }

std::vector<Line> recent(std::uint64_t since, Level minLevel) { return state().ring->snapshot(since, minLevel); }

const char* toString(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
  }
  return "info";
}

// Matches the exact lower-case names; on failure `out` keeps its old value.
bool parseLevel(const std::string& text, Level& out) {
  for (Level l : {Level::Debug, Level::Info, Level::Warn, Level::Error})
    if (text == toString(l)) {
      out = l;
      return true;
    }
  return false;
}

}  // namespace engine::log
