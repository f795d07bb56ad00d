// A bad file, a read-only directory or a full disk never stops the game: the store logs, keeps its
// values in memory and leaves good data alone.
#include "engine/platform/PrefsStore.h"

#include "PrefsTestUtil.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

using test::LogWatch;
using test::ScratchDir;
using Level = log::Level;
namespace fs = std::filesystem;

// Lists only the direct entries of dir, in no fixed order. A dangling link or a directory counts
// too, because the iterator does not follow what it finds.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  // rfind with position 0 can match only at the very start of the name, so this is a starts-with
  // test that never searches further.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  return out;
}

// Pseudo-random bytes from a fixed seed: every run gets the same content, so a failure can be
// repeated. The 32-bit product wraps on purpose, and the top byte is taken because the low bits of
// such a generator repeat after short periods.
std::string garbage(std::size_t n) {
  std::string out(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : out) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

// Returns the text of the failed condition from the enclosing lambda, so it fits only where a
// std::string is returned. The parent process compares that answer with "" and thus reports what
// failed in the child.
#define CHILD_EXPECT(cond) \
  if (!(cond)) return std::string("failed: ") + #cond

// One way to spoil a store: make is given the path where the store will look and has to leave
// something unusable there.
struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

// googletest finds this by argument lookup and prints the case name; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class PrefsBadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  GetParam().make(file);
  // Read before open, which moves the file to another name.
  const std::string original = test::readFile(file);

  // Declared after make, so that stores used to build the bad file are not watched.
  LogWatch logs;
  {
    PrefsStore store;
    EXPECT_TRUE(store.open(file)) << "a fresh file replaces the bad one";
    EXPECT_TRUE(store.entries().empty());
    EXPECT_GE(logs.count(Level::Error, "unusable"), 1);
    // There is no save() here: the value reaches the disk when the store is destroyed at the end
    // of the block, which also proves that the fresh file takes writes.
    store.setInt("after", 1);
  }
  const auto aside = filesStartingWith(dir.path(), "prefs.db.corrupt-");
  // Fatal on purpose, since aside[0] is read next.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::readFile(aside[0]), original) << "the bad file is kept as it was";
  EXPECT_EQ(test::integrityCheck(file), "ok");
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("after"), 1);
}

// The first two cases are no database at all, the third has a good header over damaged pages, and
// the last two are sound SQLite files with the wrong tables. An ASSERT inside make leaves only
// that lambda, not the test.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsBadFileTest,
    testing::Values(
        BadFile{"GarbageBytes", [](const fs::path& f) { test::writeFile(f, garbage(8192)); }},
        BadFile{"TextFile", [](const fs::path& f) { test::writeFile(f, "volume=0.5\ncoins=100\n"); }},
        BadFile{"DamagedPages",
                [](const fs::path& f) {
                  {
                    // The inner block closes the store, so all rows are in the main file before
                    // its bytes are read. The values alone take 500 * 40 = 20000 bytes, enough to
                    // pass the size check below.
                    PrefsStore store;
                    store.open(f);
                    for (int i = 0; i < 500; ++i) store.setString("key" + std::to_string(i), std::string(40, 'v'));
                  }
                  std::string bytes = test::readFile(f);
                  ASSERT_GT(bytes.size(), 3 * 4096u);
                  // Overwrites bytes 4096 to 12287 and keeps the file length. The size check above
                  // makes sure this range lies wholly inside the file.
                  bytes.replace(4096, 8192, garbage(8192));  // page 1 (the header) intact
                  test::writeFile(f, bytes);
                }},
        BadFile{"ForeignTables",
                [](const fs::path& f) {
                  ASSERT_EQ(test::execSql(f, "CREATE TABLE scores (id INTEGER PRIMARY KEY, points INTEGER)"), "");
                }},
        BadFile{"PrefsTableWithOtherColumns",
                [](const fs::path& f) {
                  // The table name matches what the store uses but the columns do not, so checking
                  // for the name alone would not catch it.
                  ASSERT_EQ(test::execSql(f, "CREATE TABLE prefs (name TEXT, amount REAL)"), "");
                }}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Another database's write-ahead log beside a good store makes it read as that database: the store
// is moved aside, and what is moved aside must be the store's own bytes, with every key.
TEST(PrefsFailureTest, AForeignWriteAheadLogIsNeverFoldedIntoTheCopyMovedAside) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    for (int i = 0; i < 300; ++i) store.setInt("key" + std::to_string(i), i);
  }
  // With a log of its own left over, the main file might lack some keys, and the foreign log
  // written below would replace it.
  ASSERT_FALSE(fs::exists(dir / "prefs.db-wal")) << "the store checkpointed on close";
  const std::string original = test::readFile(file);

  // A foreign database in WAL mode whose log was never checkpointed.
  const auto other = dir / "other.db";
  std::string wal;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    // SQLite normally checkpoints and deletes the log when the last connection closes; this turns
    // that off.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL; CREATE TABLE scores (id INTEGER PRIMARY KEY, points INTEGER);"
                           " INSERT INTO scores VALUES (1, 10)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Read while the connection is open: so small a write stays far below the automatic
    // checkpoint, so the log still holds the table and the row.
    wal = test::readFile(dir / "other.db-wal");
    sqlite3_close(db);
  }
  ASSERT_FALSE(wal.empty());
  // SQLite pairs a log with a database by name alone, so under this name the foreign pages are
  // taken for the store's own latest changes.
  test::writeFile(dir / "prefs.db-wal", wal);

  {
    PrefsStore store;
    EXPECT_TRUE(store.open(file));
    EXPECT_TRUE(store.entries().empty());
  }
  const auto aside = filesStartingWith(dir.path(), "prefs.db.corrupt-");
  std::vector<fs::path> copies;
  // The prefix may also match a log moved along with the store; only the main copy is compared.
  for (const fs::path& p : aside)
    if (p.extension() != ".db-wal" && p.string().find("-wal") == std::string::npos) copies.push_back(p);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(test::readFile(copies[0]), original) << "the copy moved aside holds the bytes that were there";
  // The saved bytes are opened under a new name with no log beside them. This shows they hold all
  // 300 keys, without touching the copy that was moved aside.
  const auto check = dir / "check.db";
  test::writeFile(check, original);
  PrefsStore store;
  ASSERT_TRUE(store.open(check));
  EXPECT_EQ(store.entries().size(), 300u);
}

// A directory or a dangling symbolic link named like the store is moved aside, and the store
// persists again on this run and the next.
TEST(PrefsFailureTest, SomethingThatIsNotAFileInTheStoresPlaceIsMovedAside) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // The directory is not empty, so a plain rmdir could not clear it. The dangling link points into
  // a directory that does not exist, so opening through it cannot create a file either.
  const Case cases[] = {
      {"directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
      {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone" / "prefs.db", f); }},
      {"link to a directory", [](const fs::path& f) {
         fs::create_directory(f.parent_path() / "elsewhere");
         fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto file = dir / "prefs.db";
    c.make(file);
    LogWatch logs;
    {
      PrefsStore store;
      EXPECT_TRUE(store.open(file));
      // The requested name is in use again, not a fallback.
      EXPECT_EQ(store.file(), file);
      store.setInt("coins", 5);
    }
    EXPECT_GE(logs.count(Level::Error, "moved to"), 1);
    EXPECT_EQ(filesStartingWith(dir.path(), "prefs.db.corrupt-").size(), 1u);
    // symlink_status does not follow links, so a link that leads to a regular file would fail
    // here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(store.getInt("coins"), 5);
  }
}

// What cannot be moved (here a mount point) stays, and the store lives under a fallback name.
TEST(PrefsFailureTest, WhatCannotBeMovedAsideLeavesTheStoreAFallbackName) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  // Runs in a child because unshare changes the whole process; the mount disappears with the
  // child's namespace.
  const std::string answer = test::runInChild([&]() -> std::string {
    // Making every mount private keeps the tmpfs below from spreading to the namespace of the
    // host. Both calls need privileges, hence the skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: no private mount namespace here";
    fs::create_directory(file);
    // Linux refuses to rename a directory that is a mount point, which is what blocks moving it
    // aside.
    if (mount("tmpfs", file.c_str(), "tmpfs", 0, "size=64k") != 0) return "skip: cannot mount a tmpfs";
    LogWatch logs;
    {
      PrefsStore store;
      CHILD_EXPECT(store.open(file));
      CHILD_EXPECT(store.file() == dir / "prefs.fallback.db");
      store.setInt("coins", 6);
    }
    // Checked before the second open, which meets the same mount point and has to find the
    // fallback file again from the original path.
    CHILD_EXPECT(logs.count(Level::Error, "prefs.fallback.db instead") == 1);
    PrefsStore store;
    CHILD_EXPECT(store.open(file));
    CHILD_EXPECT(store.getInt("coins") == 6);
    return {};
  });
  // The "skip:" prefix separates a machine without the needed rights from a failed check; an empty
  // answer means success.
  if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "");
}

// SQLite reads a file of zero bytes as an empty database, so nothing needs to be moved aside.
TEST(PrefsFailureTest, AnEmptyFileIsANewStoreNotACorruptOne) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  test::writeFile(file, "");
  LogWatch logs;
  PrefsStore store;
  EXPECT_TRUE(store.open(file));
  EXPECT_EQ(logs.count(Level::Error), 0);
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.db.corrupt-").empty());
}

TEST(PrefsFailureTest, RowsOfTheWrongKindAreLoggedAndSkipped) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  { PrefsStore().open(file); }
  // The second column is the type: 0 for int, 1 for float, 2 for text, as the three good rows
  // show. 'intTooBig' holds 10000000000, above the 32-bit limit of 2147483647.
  ASSERT_EQ(test::execSql(file,
                          "INSERT INTO prefs VALUES"
                          " ('intAsText', 0, 'seven'), ('floatAsText', 1, 'x'), ('textAsInt', 2, 5),"
                          " ('unknownType', 9, 1), ('intTooBig', 0, 10000000000), ('intAsFloat', 0, 1.5),"
                          " ('typeAsText', 'int', 1), (x'00ff', 0, 1),"
                          " ('goodInt', 0, 3), ('goodFloat', 1, 2.5), ('goodText', 2, 'fine')"),
            "");
  LogWatch logs;
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.entries().size(), 3u);
  EXPECT_EQ(store.getInt("goodInt"), 3);
  EXPECT_EQ(store.getFloat("goodFloat"), 2.5f);
  EXPECT_EQ(store.getString("goodText"), "fine");
  // Eleven rows less three good ones leaves eight, one warning for each.
  EXPECT_EQ(logs.count(Level::Warn, "skipping"), 8);
  EXPECT_EQ(logs.count(Level::Warn, "'intTooBig'"), 1);
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.db.corrupt-").empty()) << "bad rows are not a bad file";
}

// Makes the directory unwritable for this (child) process. Root writes anywhere, so it becomes
// nobody in a root-owned directory instead. Returns "skip: ..." when that is not possible here.
std::string loseWriteAccess(const fs::path& dir) {
  // Cannot be undone for the process, so call it only in a child. The groups go first and the user
  // last, because after setuid the process may no longer change its groups.
  if (geteuid() == 0) {
    // Others may still enter and read, so the existing store stays readable after the switch to
    // nobody.
    if (chmod(dir.c_str(), 0755) != 0) return "skip: chmod failed";
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return "skip: cannot become nobody";
  } else if (chmod(dir.c_str(), 0555) != 0) {
    return "skip: chmod failed";
  }
  // Tries a real write instead of trusting the mode bits, since a process with extra capabilities
  // can ignore them.
  const fs::path probe = dir / "probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) {
    close(fd);
    return "skip: the directory stays writable";
  }
  return {};
}

TEST(PrefsFailureTest, ReadOnlyDirectoryKeepsWorkingInMemoryAndLogsOnce) {
  ScratchDir dir;
  const auto existing = dir / "prefs.db";
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(existing));
    store.setInt("coins", 10);
  }
  const std::string before = test::readFile(existing);

  const std::string answer = test::runInChild([&]() -> std::string {
    if (std::string why = loseWriteAccess(dir.path()); !why.empty()) return why;
    // Each file gets its own LogWatch and store, so the limit of one error holds for each store
    // and not for the two together.
    for (const fs::path& file : {dir / "new.db", existing}) {
      const bool isNew = file == dir / "new.db";
      LogWatch logs;
      PrefsStore store;
      CHILD_EXPECT(!store.open(file));
      CHILD_EXPECT(!store.persistent());
      CHILD_EXPECT(store.getInt("coins", -1) == (isNew ? -1 : 10));  // what was on disk is still read
      store.setInt("coins", 11);
      store.setString("name", "ace");
      CHILD_EXPECT(!store.save());
      // The ticks, the pause and the close all come after the failed save, and none of them may
      // add a second error.
      for (int i = 0; i < 5; ++i) store.tick(6.0);
      store.onPause();
      CHILD_EXPECT(store.getInt("coins") == 11 && store.getString("name") == "ace");
      store.close();
      CHILD_EXPECT(store.getInt("coins") == 11);
      CHILD_EXPECT(logs.count(Level::Error) == 1);
      // Together with the total of 1 above, this shows that the single error names the file
      // concerned.
      CHILD_EXPECT(logs.count(Level::Error, file.string()) == 1);
    }
    return {};
  });
  if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
  ASSERT_EQ(answer, "");
  // Checked by the parent after the child has ended: the old file is unchanged byte for byte and
  // the new one was never created.
  EXPECT_EQ(test::readFile(existing), before);
  EXPECT_FALSE(fs::exists(dir / "new.db"));
}

TEST(PrefsFailureTest, FullDiskKeepsValuesInMemoryLogsOnceAndLeavesTheLastFlushIntact) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  PrefsSettings tight;
  // With 4096-byte pages the cap is 16384 bytes, while the text set below takes 65536.
  tight.maxPageCount = 4;  // the schema and a few small rows; a large text does not fit
  {
    PrefsStore store(tight);
    ASSERT_TRUE(store.open(file));
    store.setInt("small", 1);
    ASSERT_TRUE(store.save());

    LogWatch logs;
    store.setString("big", std::string(64 * 1024, 'z'));
    // This change would fit by itself. It shares a batch with the large text, so finding 1 on disk
    // later proves that a failed flush writes no part of its batch.
    store.setInt("small", 2);
    EXPECT_FALSE(store.save());
    for (int i = 0; i < 4; ++i) store.tick(5.0);  // retries fail quietly
    EXPECT_FALSE(store.save());
    // The batch stays pending after the failures, so a later flush can still write it.
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getString("big").size(), 64 * 1024u);
    EXPECT_EQ(store.getInt("small"), 2);
    EXPECT_EQ(logs.count(Level::Error), 1);
    EXPECT_EQ(logs.count(Level::Error, "full"), 1);
  }
  EXPECT_EQ(test::integrityCheck(file), "ok");
  // Uses default settings, and so has no page cap.
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("small"), 1) << "the failed batch is absent as a whole";
  EXPECT_FALSE(store.hasKey("big"));
  store.setString("big", std::string(64 * 1024, 'z'));
  EXPECT_TRUE(store.save()) << "without the cap the same batch fits";
}

// A real small volume, full when the store opens, then a little freed (too little), then freed for
// good. Values set meanwhile wait in memory through every failed flush and reach the file with the
// first flush that can write it.
TEST(PrefsFailureTest, ValuesWaitInMemoryUntilAFlushToAFullVolumeSucceeds) {
  ScratchDir dir;
  const std::string answer = test::runInChild([&]() -> std::string {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip: no private mount namespace here";
    const fs::path volume = dir / "volume";
    fs::create_directory(volume);
    if (mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=64k") != 0) return "skip: cannot mount a tmpfs";
    const fs::path file = volume / "prefs.db";
    const fs::path filler = volume / "filler";
    // Appends small blocks until write returns an error or 0, so almost no room is left over.
    auto fill = [&] {
      const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY | O_APPEND, 0644);
      const std::string block(512, 'f');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
    };
    // The sizes are unsigned, so a filler shorter than the cut is clamped to 0 instead of wrapping
    // to a huge length.
    auto shrink = [&](std::uintmax_t bytes) {
      const auto size = fs::file_size(filler);
      fs::resize_file(filler, size > bytes ? size - bytes : 0);
    };

    {
      // Leaves a valid store with one key on the volume, closed by the end of the block while
      // there is still room.
      PrefsStore first;
      CHILD_EXPECT(first.open(file));
      first.setInt("before", 1);
    }
    // Full before the store opens: the file's log and index cannot even be created.
    fill();
    PrefsStore store;
    CHILD_EXPECT(!store.open(file));
    // Each value repeats its own letter: 'a' for pending0, 'b' for pending1, 'c' for pending2. A
    // mix-up would show in the final comparison.
    for (int i = 0; i < 3; ++i) store.setString("pending" + std::to_string(i), std::string(200, 'a' + i));
    CHILD_EXPECT(!store.save());
    // tmpfs hands out whole pages, so cutting 1024 bytes frees one page at most.
    shrink(1024);  // a little, not enough
    for (int i = 0; i < 6; ++i) store.tick(6.0);
    store.onPause();
    for (int i = 0; i < 3; ++i) CHILD_EXPECT(store.getString("pending" + std::to_string(i)).size() == 200u);
    fs::remove(filler);
    // No explicit save: a single tick has to retry the flush and write everything that was
    // waiting.
    store.tick(6.0);
    CHILD_EXPECT(!store.dirty());
    // A failed open is not final: the store counts as persistent again once a flush has succeeded.
    CHILD_EXPECT(store.persistent());
    store.close();

    // Reopened inside the child, because the volume is mounted only in its namespace.
    PrefsStore again;
    CHILD_EXPECT(again.open(file));
    CHILD_EXPECT(again.getInt("before") == 1);
    for (int i = 0; i < 3; ++i)
      CHILD_EXPECT(again.getString("pending" + std::to_string(i)) == std::string(200, 'a' + i));
    return {};
  });
  if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
  EXPECT_EQ(answer, "");
}

}  // namespace
}  // namespace engine
