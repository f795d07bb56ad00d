/*
 * Gives the prefs and URL tests their tools: temporary directories, direct file and SQLite access,
 * log counting and a forked child. The SQL helpers open a connection of their own per call, so
 * they observe the database file independently of the store being tested. Failures are mostly
 * returned as text or -1, leaving the calling test to assert on them.
 */
#include "PrefsTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine::test {

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, which then
  // holds the real path.
  std::string tmpl = (std::filesystem::path(testing::TempDir()) / "prefs-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Gives the owner full access again, as removal fails in a directory that a test made read-only.
  // The error_code overloads keep the destructor from throwing on file system errors.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Closes the handle on every return path. Statements must be finalized before this goes out of
// scope, because sqlite3_close refuses a connection with open statements.
struct Connection {
  sqlite3* db = nullptr;
  explicit Connection(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
  ~Connection() { sqlite3_close(db); }
};

}  // namespace

std::string integrityCheck(const std::filesystem::path& file) {
  Connection c(file);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &s, nullptr) != SQLITE_OK) return sqlite3_errmsg(c.db);
  std::string out;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  if (rc != SQLITE_DONE) out += sqlite3_errmsg(c.db);
  sqlite3_finalize(s);
  return out;
}

std::string execSql(const std::filesystem::path& file, const std::string& sql) {
  Connection c(file);
  char* err = nullptr;
  if (sqlite3_exec(c.db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return {};
  std::string out = err ? err : "error";
  sqlite3_free(err);
  return out;
}

int rowsWithKey(const std::filesystem::path& file, const std::string& key) {
  Connection c(file);
  sqlite3_stmt* s = nullptr;
  // A failed prepare, such as for a missing table, gives -1 and stays distinct from 0 rows.
  if (sqlite3_prepare_v2(c.db, "SELECT count(*) FROM prefs WHERE key = ?", -1, &s, nullptr) != SQLITE_OK) return -1;
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
  sqlite3_finalize(s);
  return n;
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

LogWatch::LogWatch() {
  const auto lines = log::recent();
  // If the newest line has index 41, counting starts at 42.
  since_ = lines.empty() ? 0 : lines.back().index + 1;
}

int LogWatch::count(log::Level level, std::string_view text) const {
  int n = 0;
  for (const log::Line& l : log::recent(since_))
    if (l.level == level && l.text.find(text) != std::string::npos) ++n;
  return n;
}

std::string runInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    // The leading = tells an empty answer, which means success, from a child that died before
    // writing.
    const std::string answer = std::string("=").append(body());
    const ssize_t written = write(fds[1], answer.data(), answer.size());
    // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or print twice.
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  // The read loop sees end of file only once all write ends are closed, including the parent's own
  // copy.
  close(fds[1]);
  std::string answer;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waits after draining the pipe; the other way round, a child with an answer larger than the
  // pipe buffer would block forever.
  waitpid(pid, &status, 0);
  if (answer.empty() || answer[0] != '=')
    return "child ended without answering, status " + std::to_string(status);
  return answer.substr(1);
}

}  // namespace engine::test
