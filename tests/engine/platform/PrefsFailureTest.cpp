// A bad file, a read-only directory or a full disk never stops the game: the store logs, keeps its
// values in memory and leaves good data alone.
#include "engine/platform/PrefsStore.h"

#include "PrefsTestUtil.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

using test::LogWatch;
using test::ScratchDir;
using Level = log::Level;
namespace fs = std::filesystem;

std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
  return out;
}

std::string garbage(std::size_t n) {
  std::string out(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : out) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

class PrefsBadFileTest : public testing::TestWithParam<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  GetParam().make(file);
  const std::string original = test::readFile(file);

  LogWatch logs;
  {
    PrefsStore store;
    EXPECT_TRUE(store.open(file)) << "a fresh file replaces the bad one";
    EXPECT_TRUE(store.entries().empty());
    EXPECT_GE(logs.count(Level::Error, "unusable"), 1);
    store.setInt("after", 1);
  }
  const auto aside = filesStartingWith(dir.path(), "prefs.db.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::readFile(aside[0]), original) << "the bad file is kept as it was";
  EXPECT_EQ(test::integrityCheck(file), "ok");
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("after"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsBadFileTest,
    testing::Values(
        BadFile{"GarbageBytes", [](const fs::path& f) { test::writeFile(f, garbage(8192)); }},
        BadFile{"TextFile", [](const fs::path& f) { test::writeFile(f, "volume=0.5\ncoins=100\n"); }},
        BadFile{"DamagedPages",
                [](const fs::path& f) {
                  {
                    PrefsStore store;
                    store.open(f);
                    for (int i = 0; i < 500; ++i) store.setString("key" + std::to_string(i), std::string(40, 'v'));
                  }
                  std::string bytes = test::readFile(f);
                  ASSERT_GT(bytes.size(), 3 * 4096u);
                  bytes.replace(4096, 8192, garbage(8192));  // page 1 (the header) intact
                  test::writeFile(f, bytes);
                }},
        BadFile{"ForeignTables",
                [](const fs::path& f) {
                  ASSERT_EQ(test::execSql(f, "CREATE TABLE scores (id INTEGER PRIMARY KEY, points INTEGER)"), "");
                }},
        BadFile{"PrefsTableWithOtherColumns",
                [](const fs::path& f) {
                  ASSERT_EQ(test::execSql(f, "CREATE TABLE prefs (name TEXT, amount REAL)"), "");
                }}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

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
  EXPECT_EQ(logs.count(Level::Warn, "skipping"), 8);
  EXPECT_EQ(logs.count(Level::Warn, "'intTooBig'"), 1);
  EXPECT_TRUE(filesStartingWith(dir.path(), "prefs.db.corrupt-").empty()) << "bad rows are not a bad file";
}

// Makes the directory unwritable for this (child) process. Root writes anywhere, so it becomes
// nobody in a root-owned directory instead. Returns "skip: ..." when that is not possible here.
std::string loseWriteAccess(const fs::path& dir) {
  if (geteuid() == 0) {
    if (chmod(dir.c_str(), 0755) != 0) return "skip: chmod failed";
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return "skip: cannot become nobody";
  } else if (chmod(dir.c_str(), 0555) != 0) {
    return "skip: chmod failed";
  }
  const fs::path probe = dir / "probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) {
    close(fd);
    return "skip: the directory stays writable";
  }
  return {};
}

#define CHILD_EXPECT(cond) \
  if (!(cond)) return std::string("failed: ") + #cond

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
      for (int i = 0; i < 5; ++i) store.tick(6.0);
      store.onPause();
      CHILD_EXPECT(store.getInt("coins") == 11 && store.getString("name") == "ace");
      store.close();
      CHILD_EXPECT(store.getInt("coins") == 11);
      CHILD_EXPECT(logs.count(Level::Error) == 1);
      CHILD_EXPECT(logs.count(Level::Error, file.string()) == 1);
    }
    return {};
  });
  if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
  ASSERT_EQ(answer, "");
  EXPECT_EQ(test::readFile(existing), before);
  EXPECT_FALSE(fs::exists(dir / "new.db"));
}

TEST(PrefsFailureTest, FullDiskKeepsValuesInMemoryLogsOnceAndLeavesTheLastFlushIntact) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  PrefsSettings tight;
  tight.maxPageCount = 4;  // the schema and a few small rows; a large text does not fit
  {
    PrefsStore store(tight);
    ASSERT_TRUE(store.open(file));
    store.setInt("small", 1);
    ASSERT_TRUE(store.save());

    LogWatch logs;
    store.setString("big", std::string(64 * 1024, 'z'));
    store.setInt("small", 2);
    EXPECT_FALSE(store.save());
    for (int i = 0; i < 4; ++i) store.tick(5.0);  // retries fail quietly
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getString("big").size(), 64 * 1024u);
    EXPECT_EQ(store.getInt("small"), 2);
    EXPECT_EQ(logs.count(Level::Error), 1);
    EXPECT_EQ(logs.count(Level::Error, "full"), 1);
  }
  EXPECT_EQ(test::integrityCheck(file), "ok");
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("small"), 1) << "the failed batch is absent as a whole";
  EXPECT_FALSE(store.hasKey("big"));
  store.setString("big", std::string(64 * 1024, 'z'));
  EXPECT_TRUE(store.save()) << "without the cap the same batch fits";
}

}  // namespace
}  // namespace engine
