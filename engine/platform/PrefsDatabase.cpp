#include "engine/platform/PrefsDatabase.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>

namespace engine {
namespace {

using Path = std::filesystem::path;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

bool isCorruption(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string describe(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return std::string(msg) + " (code " + std::to_string(rc) + ")";
}

// Runs statements that return no rows we need (PRAGMA answers are stepped over).
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Steps a one-shot query; each row goes to `row`. Returns SQLITE_DONE or the failure code.
template <typename RowFn>
int query(sqlite3* db, const char* sql, RowFn&& row) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) row(raw);
  sqlite3_finalize(raw);
  return rc;
}

std::string columnText(sqlite3_stmt* s, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

enum class Schema { Ok, Missing, Foreign };

// Is the prefs table there with our columns? A database holding other tables and not ours is
// someone else's file (or a damaged one) and is not to be written into.
int checkSchema(sqlite3* db, Schema& schema, std::string& detail) {
  std::set<std::string> tables;
  int rc = query(db, "SELECT name FROM sqlite_master WHERE type='table'",
                 [&](sqlite3_stmt* s) { tables.insert(columnText(s, 0)); });
  if (rc != SQLITE_DONE) return rc;
  if (!tables.count("prefs")) {
    bool foreign = false;
    for (const std::string& t : tables) foreign = foreign || t.rfind("sqlite_", 0) != 0;
    schema = foreign ? Schema::Foreign : Schema::Missing;
    if (foreign) detail = "it holds other tables and no prefs table";
    return SQLITE_OK;
  }
  std::vector<std::string> columns;
  std::string pk;
  rc = query(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
    columns.push_back(columnText(s, 1));
    if (sqlite3_column_int(s, 5) != 0) pk += columnText(s, 1);
  });
  if (rc != SQLITE_DONE) return rc;
  const bool ours = columns == std::vector<std::string>{"key", "type", "value"} && pk == "key";
  schema = ours ? Schema::Ok : Schema::Foreign;
  if (!ours) detail = "its prefs table has other columns";
  return SQLITE_OK;
}

// Validates one row; false (with the reason) for a value of the wrong kind.
bool readRow(sqlite3_stmt* s, std::string& key, PrefValue& value, std::string& why) {
  if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
    why = "the key is not text";
    return false;
  }
  key = columnText(s, 0);
  const sqlite3_int64 type = sqlite3_column_int64(s, 1);
  const int kind = sqlite3_column_type(s, 2);
  if (sqlite3_column_type(s, 1) != SQLITE_INTEGER || type < 0 || type > 2) {
    why = "unknown type " + columnText(s, 1);
    return false;
  }
  switch (static_cast<PrefType>(type)) {
    case PrefType::Int: {
      const sqlite3_int64 v = sqlite3_column_int64(s, 2);
      if (kind != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) break;
      value = static_cast<int>(v);
      return true;
    }
    case PrefType::Float:
      // NaN is written as NULL: SQLite has no NaN.
      if (kind == SQLITE_NULL) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
      }
      if (kind != SQLITE_FLOAT) break;
      value = static_cast<float>(sqlite3_column_double(s, 2));
      return true;
    case PrefType::String:
      if (kind != SQLITE_TEXT) break;
      value = columnText(s, 2);
      return true;
  }
  why = std::string("the value is not ") + (type == 0 ? "an int" : type == 1 ? "a float" : "text");
  return false;
}

int loadRows(sqlite3* db, const Path& file, PrefsMap& out) {
  constexpr int kLoggedRows = 20;  // a file full of bad rows should not flood the log
  int skipped = 0;
  std::string key, why;
  int rc = query(db, "SELECT key, type, value FROM prefs", [&](sqlite3_stmt* s) {
    PrefValue value;
    if (readRow(s, key, value, why)) {
      out.insert_or_assign(key, std::move(value));
    } else if (++skipped <= kLoggedRows) {
      log::warn("prefs: skipping the row '{}' of {}: {}", columnText(s, 0), file.string(), why);
    }
  });
  if (skipped > kLoggedRows) log::warn("prefs: skipped {} bad rows of {} in all", skipped, file.string());
  return rc;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the file (and its WAL or rollback journal, which belong to it: left behind they would be
// replayed into the fresh file) to <name>.corrupt-<stamp>. Returns the new name, empty on failure.
// A directory or a symbolic link in the file's place is renamed itself, not what it points to.
Path moveAside(const Path& file, std::string& error) {
  const std::string base = file.string() + ".corrupt-" + timestamp();
  std::error_code ec;
  Path aside = base;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
    aside = base + "-" + std::to_string(n);
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    error = "cannot move it aside: " + ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-journal"}) {
    const Path side = file.string() + suffix;
    if (!std::filesystem::exists(side, ec)) continue;
    // An empty log (the read-only check may leave one) holds nothing to keep.
    if (std::filesystem::file_size(side, ec) == 0 && std::filesystem::remove(side, ec)) continue;
    std::filesystem::rename(side, aside.string() + suffix, ec);
    if (ec && !std::filesystem::remove(side, ec) && std::filesystem::exists(side)) {
      error = "cannot move " + side.string() + " aside";
      return {};
    }
  }
  std::filesystem::remove(file.string() + "-shm", ec);
  return aside;
}

// Something that is not a store file stands where the file should be: a directory, a symbolic link
// to nothing or to a directory, a device or a pipe. SQLite cannot open it and would never replace it.
bool inTheWay(const Path& file, std::string& what) {
  std::error_code ec;
  const auto own = std::filesystem::symlink_status(file, ec);
  if (!std::filesystem::exists(own)) return false;
  const auto target = std::filesystem::status(file, ec);
  if (std::filesystem::is_regular_file(target)) return false;
  if (std::filesystem::is_symlink(own))
    what = std::filesystem::exists(target) ? "a symbolic link to something that is not a file" : "a dangling symbolic link";
  else
    what = std::filesystem::is_directory(own) ? "a directory" : "not a regular file";
  return true;
}

// The name used when what is in the file's place cannot be moved: prefs.db -> prefs.fallback.db.
Path fallbackName(const Path& file) {
  Path name = file.stem();
  name += ".fallback";
  name += file.extension();
  return file.parent_path() / name;
}

std::string uriPath(const Path& file) {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(file, ec).string();
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Checks an existing file through a read-only connection that never checkpoints: a WAL beside the
// file (its own, or another database's) is read but never folded into it, so a file found unusable
// is moved aside with exactly the bytes it had. Only a proven corruption answers false; anything
// else is left to the writable open, which reports it.
bool soundBeforeWriting(const Path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0) return true;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK) return !isCorruption(rc);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_extended_result_codes(db.get(), 1);
  std::vector<std::string> problems;
  rc = query(db.get(), "PRAGMA integrity_check", [&](sqlite3_stmt* s) { problems.push_back(columnText(s, 0)); });
  if (rc != SQLITE_DONE) {
    error = describe(db.get(), rc);
    return !isCorruption(rc);
  }
  if (problems.size() != 1 || problems.front() != "ok") {
    error = "integrity check: " + (problems.empty() ? std::string("no answer") : problems.front());
    return false;
  }
  Schema schema = Schema::Missing;
  rc = checkSchema(db.get(), schema, error);
  if (rc != SQLITE_OK) {
    error = describe(db.get(), rc);
    return !isCorruption(rc);
  }
  return schema != Schema::Foreign;
}

}  // namespace

void PrefsDatabase::StmtDeleter::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

PrefsDatabase::PrefsDatabase(const PrefsSettings& settings) : settings_(settings) {}

PrefsDatabase::~PrefsDatabase() { close(); }

void PrefsDatabase::close() {
  begin_.reset();
  commit_.reset();
  rollback_.reset();
  upsert_.reset();
  erase_.reset();
  clear_.reset();
  if (db_) sqlite3_close(db_);  // the last connection checkpoints the WAL into the file
  db_ = nullptr;
}

PrefsOpenResult PrefsDatabase::open(const Path& requested, PrefsMap& out) {
  close();
  out.clear();
  std::error_code ec;
  if (requested.has_parent_path()) std::filesystem::create_directories(requested.parent_path(), ec);

  Path file = requested;
  std::string error, what;
  if (inTheWay(file, what)) {
    log::error("prefs: {} is {}; moving it aside", file.string(), what);
    const Path aside = moveAside(file, error);
    if (!aside.empty()) {
      log::error("prefs: it was moved to {}", aside.string());
    } else {
      file = fallbackName(requested);
      log::error("prefs: {}; using {} instead", error, file.string());
      error.clear();
      if (inTheWay(file, what)) {
        error = file.string() + " is " + what + " too";
        return {false, error, file, false};
      }
    }
  }

  Outcome outcome = soundBeforeWriting(file, error) ? openWritable(file, out, error) : Outcome::Corrupt;
  if (outcome == Outcome::Corrupt) {
    close();
    out.clear();
    log::error("prefs: {} is unusable ({}); starting with empty prefs", file.string(), error);
    const Path aside = moveAside(file, error);
    if (aside.empty()) {
      log::error("prefs: {}", error);
      return {false, error, file, false};
    }
    log::error("prefs: the unusable file was moved to {}", aside.string());
    error.clear();
    outcome = openWritable(file, out, error);
    if (outcome == Outcome::Corrupt) outcome = Outcome::Failed;
  }
  if (outcome == Outcome::Failed) {
    close();
    out.clear();
    loadReadOnly(file, out, error);
    return {false, error, file};
  }
  return {true, {}, file};
}

PrefsDatabase::Outcome PrefsDatabase::openWritable(const Path& file, PrefsMap& out, std::string& error) {
  auto fail = [&](int rc) {
    error = describe(db_, rc);
    return isCorruption(rc) ? Outcome::Corrupt : Outcome::Failed;
  };
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, settings_.busyTimeout);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    error = "the file is read-only";
    return Outcome::Failed;
  }

  // Read-only check first: a damaged file must not be written to before it is moved aside.
  std::vector<std::string> problems;
  rc = query(db_, "PRAGMA integrity_check", [&](sqlite3_stmt* s) { problems.push_back(columnText(s, 0)); });
  if (rc != SQLITE_DONE) return fail(rc);
  if (problems.size() != 1 || problems.front() != "ok") {
    error = "integrity check: " + (problems.empty() ? std::string("no answer") : problems.front());
    return Outcome::Corrupt;
  }

  Schema schema = Schema::Missing;
  if ((rc = checkSchema(db_, schema, error)) != SQLITE_OK) return fail(rc);
  if (schema == Schema::Foreign) return Outcome::Corrupt;

  if ((rc = exec(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail(rc);
  if ((rc = exec(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail(rc);
  if (settings_.maxPageCount > 0) {
    const std::string cap = "PRAGMA max_page_count=" + std::to_string(settings_.maxPageCount);
    if ((rc = exec(db_, cap.c_str())) != SQLITE_OK) return fail(rc);
  }
  if (schema == Schema::Missing) {
    rc = exec(db_, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
    if (rc != SQLITE_OK) return fail(rc);
  }
  if ((rc = loadRows(db_, file, out)) != SQLITE_DONE) return fail(rc);
  return prepareStatements(error);
}

PrefsDatabase::Outcome PrefsDatabase::prepareStatements(std::string& error) {
  struct Item {
    Stmt* stmt;
    const char* sql;
  };
  const Item items[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&upsert_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
      {&erase_, "DELETE FROM prefs WHERE key = ?1"},
      {&clear_, "DELETE FROM prefs"},
  };
  for (const Item& item : items) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_, item.sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) {
      error = describe(db_, rc);
      return Outcome::Failed;
    }
    item.stmt->reset(raw);
  }
  return Outcome::Ok;
}

// The directory or file cannot be written: read what is there without touching it. `immutable`
// lets SQLite read a WAL-mode file without creating its shared-memory index; a WAL left behind by a
// crash is not replayed, so its last batch is not seen.
void PrefsDatabase::loadReadOnly(const Path& file, PrefsMap& out, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  sqlite3* raw = nullptr;
  const std::string uri = "file:" + uriPath(file) + "?immutable=1";
  int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  DbHandle db(raw);
  Schema schema = Schema::Missing;
  std::string detail;
  if (rc == SQLITE_OK) rc = checkSchema(db.get(), schema, detail);
  if (rc == SQLITE_OK && schema == Schema::Ok) rc = loadRows(db.get(), file, out);
  if (rc == SQLITE_OK || rc == SQLITE_DONE) return;
  out.clear();
  error += "; its values could not be read either: " + describe(db.get(), rc);
}

bool PrefsDatabase::write(bool clearFirst, const std::vector<PrefChange>& changes, std::string& error) {
  if (!db_) {
    error = "no file is open";
    return false;
  }
  auto run = [](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  };
  int rc = run(begin_.get());
  if (rc == SQLITE_OK && clearFirst) rc = run(clear_.get());
  for (std::size_t i = 0; rc == SQLITE_OK && i < changes.size(); ++i) {
    const PrefChange& c = changes[i];
    sqlite3_stmt* s = c.value ? upsert_.get() : erase_.get();
    sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
    if (c.value) {
      sqlite3_bind_int(s, 2, static_cast<int>(c.value->index()));
      if (const int* v = std::get_if<int>(c.value)) {
        sqlite3_bind_int(s, 3, *v);
      } else if (const float* f = std::get_if<float>(c.value)) {
        if (std::isnan(*f)) sqlite3_bind_null(s, 3);
        else sqlite3_bind_double(s, 3, static_cast<double>(*f));
      } else {
        const std::string& text = std::get<std::string>(*c.value);
        sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      }
    }
    rc = run(s);
    sqlite3_clear_bindings(s);
  }
  if (rc == SQLITE_OK) rc = run(commit_.get());
  if (rc == SQLITE_OK) return true;
  error = describe(db_, rc);
  if (!sqlite3_get_autocommit(db_)) run(rollback_.get());
  return false;
}

}  // namespace engine
