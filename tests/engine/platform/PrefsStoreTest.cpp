// Values, types and durability of the key-value store through its real SQLite file.
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/PrefsStore.h"

#include "PrefsTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

using test::ScratchDir;

// The fixture is rebuilt for each test, so no test sees another's file. The directory must be
// declared before the path, because members initialise in declaration order and the path is built
// from the directory.
class PrefsStoreTest : public testing::Test {
 protected:
  ScratchDir dir;
  std::filesystem::path file = dir / "prefs.db";
};

// Compares the stored bytes, since == would accept 0.0f where -0.0f was written.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Writes through one store and reads through a second, so the values checked have to come from the
// file and not from memory.
TEST_F(PrefsStoreTest, EveryTypeRoundTripsExactlyAcrossReopen) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"int.zero", 0},
      {"int.min", INT_MIN},
      {"int.max", INT_MAX},
      {"float.third", 1.0f / 3.0f},
      {"float.negzero", -0.0f},
      {"float.tiny", std::numeric_limits<float>::denorm_min()},
      {"float.max", std::numeric_limits<float>::max()},
      {"float.inf", kInf},
      {"float.-inf", -kInf},
      {"float.nan", kNaN},
      {"string.empty", std::string()},
      {"string.utf8", std::string("h\xC3\xA9llo \xE2\x9C\x93")},
      {"string.nul", std::string("a\0b", 3)},
      {"string.long", std::string(200000, 'x')},
      {"", 7},  // the empty key is a key like any other
      {"key with spaces \xE2\x9C\x93", std::string("v")},
  };
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    for (const auto& [key, value] : cases) {
      // A variant holds one alternative at a time, so a single setter runs per case and decides
      // the stored type.
      if (auto* i = std::get_if<int>(&value)) store.setInt(key, *i);
      if (auto* f = std::get_if<float>(&value)) store.setFloat(key, *f);
      if (auto* s = std::get_if<std::string>(&value)) store.setString(key, *s);
    }
  }  // closing flushes

  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  const std::vector<PrefEntry> entries = store.entries();
  // All 16 keys must come back; a lost empty key or two merged keys would change the count.
  ASSERT_EQ(entries.size(), cases.size());
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(store.hasKey(key));
    if (auto* i = std::get_if<int>(&value)) {
      // No case stores 42, so a lookup that falls back to its default cannot pass by accident. The
      // same holds for "default" and 42.0f below.
      EXPECT_EQ(store.getInt(key, 42), *i);
    } else if (auto* s = std::get_if<std::string>(&value)) {
      EXPECT_EQ(store.getString(key, "default"), *s);
    } else if (auto* f = std::get_if<float>(&value)) {
      const float back = store.getFloat(key, 42.0f);
      // NaN compares unequal to itself and its bit pattern is not required to survive, so it is
      // checked by kind and other floats by bits.
      EXPECT_TRUE(std::isnan(*f) ? std::isnan(back) : sameBits(back, *f)) << back;
    }
    const auto e = std::find_if(entries.begin(), entries.end(), [&](const PrefEntry& x) { return x.key == key; });
    ASSERT_NE(e, entries.end());
    EXPECT_EQ(e->type, typeOf(value));
  }
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; }));
  EXPECT_STREQ(toString(PrefType::Float), "float");
}

TEST_F(PrefsStoreTest, ReadingAnotherTypeGivesTheDefaultAndASetChangesTheType) {
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  store.setInt("coins", 12);
  // The key exists as an int, yet a float read yields the caller's default: 12 is not converted to
  // 12.0f.
  EXPECT_EQ(store.getFloat("coins", 2.5f), 2.5f);
  EXPECT_EQ(store.getString("coins", "none"), "none");
  EXPECT_EQ(store.getInt("missing", -3), -3);
  EXPECT_EQ(store.getString("missing"), "");

  store.setString("coins", "many");
  // This store stays in scope, so it has to be closed by hand before the second one reads the
  // file.
  store.close();
  PrefsStore reopened;
  ASSERT_TRUE(reopened.open(file));
  EXPECT_EQ(reopened.getInt("coins", -1), -1);
  EXPECT_EQ(reopened.getString("coins"), "many");
  // One entry shows that the string replaced the int under the same key instead of being stored
  // beside it.
  ASSERT_EQ(reopened.entries().size(), 1u);
  EXPECT_EQ(reopened.entries()[0].type, PrefType::String);
}

TEST_F(PrefsStoreTest, DeleteKeyAndDeleteAllReachTheFile) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.setInt("c", 3);
    // Puts "b" into the file first, so the later delete has to remove a stored row and not merely
    // drop a pending change.
    ASSERT_TRUE(store.save());
    store.deleteKey("b");
    store.deleteKey("never-there");
    EXPECT_FALSE(store.hasKey("b"));
  }
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    EXPECT_TRUE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("b"));
    // Cleared then refilled before one flush: only the new key survives.
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_TRUE(store.entries().empty());
    store.setInt("d", 4);
  }
  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(store.getInt("d"), 4);
}

TEST_F(PrefsStoreTest, TickFlushesOnlyAfterTheIntervalOfRealTime) {
  PrefsStore store;  // default interval: 5 s
  ASSERT_TRUE(store.open(file));
  store.setInt("level", 3);
  // Adds up to 4.0 s, then 4.9 s with the next tick, still under 5 s. The 0.2 s tick further down
  // reaches 5.1 s and triggers the flush.
  for (int i = 0; i < 4; ++i) store.tick(1.0);
  store.tick(0.9);
  // Counts through a separate connection, so it sees what was written and not what the store holds
  // in memory. Zero, unlike -1, also shows that the table already exists.
  EXPECT_EQ(test::rowsWithKey(file, "level"), 0) << "flushed early";
  EXPECT_TRUE(store.dirty());
  store.tick(0.2);
  EXPECT_EQ(test::rowsWithKey(file, "level"), 1);
  EXPECT_FALSE(store.dirty());

  // Pause and quit flush at once.
  store.setInt("paused", 1);
  // No tick runs between the set and this call, so the row can come from the pause alone.
  store.onPause();
  EXPECT_EQ(test::rowsWithKey(file, "paused"), 1);
  store.setInt("quit", 1);
  store.onQuit();
  EXPECT_EQ(test::rowsWithKey(file, "quit"), 1);
}

TEST_F(PrefsStoreTest, ChangesMadeBeforeOpenWinOverTheFileAndAreWritten) {
  {
    PrefsStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("kept", 1);
    store.setInt("overwritten", 1);
    store.setInt("deleted", 1);
  }
  PrefsStore store;
  store.setInt("overwritten", 2);
  store.setString("early", "yes");
  // Set and then deleted before opening: the deletion has to be remembered, or the value 1 in the
  // file would bring the key back.
  store.setInt("deleted", 0);
  store.deleteKey("deleted");
  // A save without a file fails but must keep the pending changes, which the open below still has
  // to merge.
  EXPECT_FALSE(store.save()) << "nothing to write to yet";
  EXPECT_EQ(store.getString("early"), "yes");

  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getInt("kept"), 1);
  EXPECT_EQ(store.getInt("overwritten"), 2);
  EXPECT_FALSE(store.hasKey("deleted"));
  store.close();

  PrefsStore reopened;
  ASSERT_TRUE(reopened.open(file));
  EXPECT_EQ(reopened.getInt("overwritten"), 2);
  EXPECT_EQ(reopened.getString("early"), "yes");
  EXPECT_FALSE(reopened.hasKey("deleted"));
}

TEST_F(PrefsStoreTest, PlayerPrefsIsOneProcessWideStore) {
  const auto file = dir / "first-run" / "data" / "prefs.db";  // the directories do not exist yet
  ASSERT_TRUE(PlayerPrefs::open(file));
  // The store is shared by the whole process, so it is emptied first; otherwise leftovers could
  // upset the count of 3 entries below.
  PlayerPrefs::deleteAll();
  PlayerPrefs::setInt("coins", 250);
  PlayerPrefs::setFloat("volume", 0.75f);
  PlayerPrefs::setString("vehicle", "buggy");
  EXPECT_EQ(PlayerPrefs::store().getInt("coins"), 250);
  EXPECT_TRUE(PlayerPrefs::save());
  EXPECT_EQ(test::rowsWithKey(file, "vehicle"), 1);
  PlayerPrefs::close();

  PrefsStore store;
  ASSERT_TRUE(store.open(file));
  EXPECT_EQ(store.getFloat("volume"), 0.75f);
  EXPECT_EQ(store.entries().size(), 3u);
  // Leaves no values behind in the shared store for a later test.
  PlayerPrefs::deleteAll();
}

}  // namespace
}  // namespace engine
