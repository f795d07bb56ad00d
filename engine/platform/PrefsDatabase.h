#pragma once
// The SQLite file behind the key-value store: one table (key TEXT PRIMARY KEY, type INTEGER, value).
// WAL journal with synchronous=FULL: a committed batch survives a crash and a power cut, and a kill at
// any moment leaves the file whole (the unfinished batch is simply absent). Flushes are rare (every
// few seconds), so the one fsync per commit costs nothing that matters.
#include "engine/platform/PrefsSettings.h"
#include "engine/platform/PrefsValue.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// One change to write; a null value means the key was deleted.
struct PrefChange {
  std::string_view key;
  const PrefValue* value = nullptr;
};

struct PrefsOpenResult {
  bool writable = false;  // false: the rows that could be read were loaded, nothing will be written
  std::string error;      // why it is not writable
  std::filesystem::path file;  // the file used: the one asked for, or its fallback name
  bool retry = true;  // false when trying again cannot help (a bad file that cannot be moved aside)
};

class PrefsDatabase {
 public:
  explicit PrefsDatabase(const PrefsSettings& settings);
  ~PrefsDatabase();
  PrefsDatabase(const PrefsDatabase&) = delete;
  PrefsDatabase& operator=(const PrefsDatabase&) = delete;

  // Opens or creates `file` and loads its rows into `out` (emptied first). A file that is not a
  // database, fails the integrity check or has a foreign schema is logged, moved aside under a
  // timestamped name and replaced by an empty one. Rows of the wrong kind are logged and skipped.
  // A file that cannot be written is read if possible and left untouched. A directory or a
  // symbolic link to nothing in the file's place is moved aside the same way; when it cannot be
  // moved, the store uses <stem>.fallback<ext> beside it (and says so in the log).
  PrefsOpenResult open(const std::filesystem::path& file, PrefsMap& out);
  void close();
  bool isOpen() const { return db_ != nullptr; }

  // Writes the changes in one transaction, emptying the table first if clearFirst. On failure the
  // transaction is rolled back (the file keeps the previous batch) and `error` says why.
  bool write(bool clearFirst, const std::vector<PrefChange>& changes, std::string& error);

 private:
  struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const;
  };
  using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;
  enum class Outcome { Ok, Corrupt, Failed };

  Outcome openWritable(const std::filesystem::path& file, PrefsMap& out, std::string& error);
  Outcome prepareStatements(std::string& error);
  void loadReadOnly(const std::filesystem::path& file, PrefsMap& out, std::string& error);

  PrefsSettings settings_;
  sqlite3* db_ = nullptr;
  Stmt begin_, commit_, rollback_, upsert_, erase_, clear_;
};

}  // namespace engine
