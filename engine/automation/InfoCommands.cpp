// logs, screenshot.
#include <filesystem>

#include "engine/automation/Commands.h"
#include "engine/core/Log.h"
#include "engine/render/PngFile.h"

namespace engine::automation {

void addInfoCommands(CommandTable& table, AutomationHost& host) {
  table["logs"] = [](Request& r, json& answer) {
    // 2^53 is the limit up to which a JSON number read as a double is still an exact integer.
    auto since = r.integer("since", 0, std::int64_t{1} << 53, 0);
    auto levelName = r.choice("level", {"debug", "info", "warn", "error"}, "debug");
    if (r.failed()) return;
    log::Level level = log::Level::Debug;
    log::parseLevel(*levelName, level);
    // Stays an array when no line matches, so the client gets [] and not null.
    json lines = json::array();
    for (const log::Line& l : log::recent(static_cast<std::uint64_t>(*since), level))
      lines.push_back(json{{"i", l.index}, {"level", log::toString(l.level)}, {"text", l.text}});
    answer["logs"] = std::move(lines);
  };

  table["screenshot"] = [&host](Request& r, json& answer) {
    auto file = r.text("file", 4096);
    if (!file) return;
    std::string error;
    // A bad name is refused as such, with or without a renderer; folders are never created.
    if (!checkImageFileName(*file, error)) return r.fail(error);
    if (!host.hasRenderer()) return r.fail("no renderer");
    std::error_code ec;
    // The answer gives the absolute path, so a client with another working directory can find the
    // file. The error_code form reports a failure without throwing.
    std::filesystem::path path = std::filesystem::absolute(*file, ec);
    if (ec) return r.fail("bad file name '" + *file + "'");
    // The host's reason is passed on, with a general one when it left error empty.
    if (!host.screenshot(path, error)) return r.fail(error.empty() ? "screenshot failed" : error);
    answer["file"] = path.string();
  };
}

}  // namespace engine::automation
