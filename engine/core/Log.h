#pragma once
// Logging: spdlog to standard error, plus a bounded in-memory ring of recent lines that the
// automation protocol serves ("logs" command).
#include <spdlog/spdlog.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3 };

struct Line {
  std::uint64_t index = 0;  // monotonically increasing, 0-based
  Level level = Level::Info;
  std::string text;
};

// Sets up the process logger (stderr sink + memory ring), named after the app when `name` is given.
// Safe to call more than once; call it before other threads log.
void init(Level minLevel = Level::Info, std::string_view name = {});
spdlog::logger& logger();

// Lines with index >= since and level >= minLevel, oldest first (at most the ring size).
std::vector<Line> recent(std::uint64_t since = 0, Level minLevel = Level::Debug);
const char* toString(Level level);
bool parseLevel(const std::string& text, Level& out);  // "debug"/"info"/"warn"/"error"

template <typename... Args>
void debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().debug(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().info(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  logger().error(fmt, std::forward<Args>(args)...);
}

}  // namespace engine::log
