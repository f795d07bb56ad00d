#pragma once
// Persistent key-value store for settings and progress: ints, floats and texts under text keys.
// Reads are served from memory; changes are written to the SQLite file in one transaction per flush
// (every flushInterval of real time while there are changes, and on save/pause/quit), so a crash
// loses at most the changes since the last flush and never damages the file.
// Without a usable file (never opened, read-only, full disk) it keeps working on the values in
// memory, and every later flush tries the file again: unflushed values wait in memory until one
// succeeds, however many attempts that takes. Main thread only.
#include "engine/platform/PrefsDatabase.h"
#include "engine/platform/PrefsSettings.h"
#include "engine/platform/PrefsValue.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PrefsStore {
 public:
  explicit PrefsStore(const PrefsSettings& settings = {});
  ~PrefsStore();  // flushes
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // Opens or creates the file (flushing and closing any previous one) and loads it. Changes made
  // before open() are kept over the file's values. False only when the store fell back to memory.
  bool open(const std::filesystem::path& file);
  void close();  // flushes; the values stay readable, further changes live in memory only
  bool persistent() const { return db_.isOpen(); }
  const std::filesystem::path& file() const { return file_; }

  // A key holding another type reads as the default.
  int getInt(std::string_view key, int def = 0) const;
  float getFloat(std::string_view key, float def = 0.0f) const;
  std::string getString(std::string_view key, const std::string& def = "") const;
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the pending changes now. True when everything is on disk.
  bool save();
  // Called every frame with real (unscaled) seconds; flushes once flushInterval has passed.
  void tick(double realSeconds);
  void onPause() { save(); }
  void onQuit() { save(); }

  bool dirty() const { return clearAll_ || !pending_.empty(); }
  std::vector<PrefEntry> entries() const;  // sorted by key

 private:
  template <typename T>
  T get(std::string_view key, const T& def) const;
  void set(std::string_view key, PrefValue value);
  void reportWriteFailure(const std::string& error);
  // Opens file_ and merges it with what memory holds; false: memory only. A failed retry leaves
  // memory as it was.
  bool attach(bool retry);

  PrefsSettings settings_;
  PrefsDatabase db_;
  std::filesystem::path file_;
  PrefsMap values_;
  PrefKeySet pending_;         // keys changed or deleted since the last flush
  bool clearAll_ = false;      // deleteAll() since the last flush
  double sinceFlush_ = 0.0;    // s of real time since the last flush attempt
  bool failureLogged_ = false; // a storage failure is logged once, until writing works again
  bool retryOpen_ = false;     // open() fell back to memory: flushes try the file again
};

}  // namespace engine
