// A crash (no destructor, no flush, or SIGKILL in the middle of a commit) loses at most what was not
// flushed and never leaves a damaged file.
#include "engine/platform/PrefsStore.h"

#include "PrefsTestUtil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace engine {
namespace {

using test::ScratchDir;

TEST(PrefsCrashTest, UnflushedChangesAreLostFlushedOnesKept) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  const std::string answer = test::runInChild([&]() -> std::string {
    auto* store = new PrefsStore();  // never destroyed: the process dies without its last flush
    if (!store->open(file)) return "open failed";
    store->setInt("flushed", 1);
    store->setString("flushed.text", "saved");
    store->setInt("deleted.later", 5);
    if (!store->save()) return "save failed";
    store->setInt("flushed", 2);
    store->setInt("unflushed", 3);
    store->deleteKey("deleted.later");
    return {};
  });
  ASSERT_EQ(answer, "");

  EXPECT_EQ(test::integrityCheck(file), "ok");
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("flushed"), 1);
  EXPECT_EQ(store.getString("flushed.text"), "saved");
  EXPECT_EQ(store.getInt("deleted.later"), 5);
  EXPECT_FALSE(store.hasKey("unflushed"));
}

// The child writes keys k<i> in order and flushes every kBatch of them, then reports i. Whatever
// the moment of the kill, the file must hold exactly the keys of the completed flushes: all that
// were reported, plus at most the one batch whose report the kill cut off.
constexpr int kBatch = 100;

// Built with append: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string temporaries.
std::string key(char prefix, int i) { return std::string(1, prefix).append(std::to_string(i)); }

std::string textFor(int i) { return std::string(64, static_cast<char>('a' + i % 26)) + std::to_string(i); }

[[noreturn]] void writeUntilKilled(const std::filesystem::path& file, int reportFd) {
  auto* store = new PrefsStore();
  store->open(file);
  for (int i = store->getInt("count") + 1;; ++i) {
    store->setInt(key('k', i), i);
    store->setString(key('s', i), textFor(i));
    if (i % kBatch == 0) {
      store->setInt("count", i);
      if (!store->save()) _exit(2);
      if (write(reportFd, &i, sizeof i) != sizeof i) _exit(3);
    }
  }
}

TEST(PrefsCrashTest, SigkillDuringWritesKeepsEveryFlushedBatchAndASoundFile) {
  ScratchDir dir;
  const auto file = dir / "prefs.db";
  // Several kills on the same file, each after a different number of flushes, so recovery of a
  // WAL left by one crash is exercised by the next run too.
  for (int flushesBeforeKill : {1, 7, 20}) {
    SCOPED_TRACE(flushesBeforeKill);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writeUntilKilled(file, fds[1]);
    }
    close(fds[1]);
    int reported = 0, value = 0;
    for (int n = 0; n < flushesBeforeKill && read(fds[0], &value, sizeof value) == sizeof value; ++n) reported = value;
    std::this_thread::sleep_for(std::chrono::microseconds(300 * flushesBeforeKill));  // land mid-batch
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GT(reported, 0);

    ASSERT_EQ(test::integrityCheck(file), "ok");
    PrefsStore store;
    test::LogWatch logs;
    ASSERT_TRUE(store.open(file));
    EXPECT_EQ(logs.count(log::Level::Error), 0);
    const int count = store.getInt("count");
    EXPECT_TRUE(count == reported || count == reported + kBatch) << count << " vs reported " << reported;
    for (int i = 1; i <= count + kBatch; ++i) {
      const std::string k = key('k', i);
      if (i <= count) {
        ASSERT_EQ(store.getInt(k, -1), i) << k;
        ASSERT_EQ(store.getString(key('s', i)), textFor(i)) << k;
      } else {
        ASSERT_FALSE(store.hasKey(k)) << k << " was never flushed";
      }
    }
  }
}

}  // namespace
}  // namespace engine
