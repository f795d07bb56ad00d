#pragma once
// Shared by the prefs tests: a scratch directory, raw SQLite access to the file, log counting and a
// forked child whose failures come back to the parent as text.
#include "engine/core/Log.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine::test {

// A fresh directory under the test temp dir, removed (with everything in it) at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Result of PRAGMA integrity_check on the file ("ok" when sound), through its own connection.
std::string integrityCheck(const std::filesystem::path& file);
// Runs SQL on the file through its own connection; returns the SQLite error text, empty on success.
std::string execSql(const std::filesystem::path& file, const std::string& sql);
// Number of rows of the prefs table whose key is `key` (0 or 1), read straight from the file.
int rowsWithKey(const std::filesystem::path& file, const std::string& key);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Counts log lines of exactly `level` since construction, optionally containing `text`.
class LogWatch {
 public:
  LogWatch();
  int count(log::Level level, std::string_view text = {}) const;

 private:
  std::uint64_t since_ = 0;
};

// Runs `body` in a forked child. The child's returned text (empty = all good) comes back here;
// a child that dies or exits without answering yields a description of how it ended.
std::string runInChild(const std::function<std::string()>& body);

}  // namespace engine::test
