#pragma once
// The game's persistent key-value store, Unity-style: static calls on one process-wide PrefsStore.
// Usable before open() (memory only). The main loop calls tick() every frame with real time and
// onPause()/onQuit() from the app's lifecycle events.
#include "engine/platform/PrefsStore.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  static bool open(const std::filesystem::path& file);  // false only when it fell back to memory
  static void close();                                  // flushes

  static int getInt(std::string_view key, int def = 0) { return store().getInt(key, def); }
  static float getFloat(std::string_view key, float def = 0.0f) { return store().getFloat(key, def); }
  static std::string getString(std::string_view key, const std::string& def = "") {
    return store().getString(key, def);
  }
  static void setInt(std::string_view key, int value) { store().setInt(key, value); }
  static void setFloat(std::string_view key, float value) { store().setFloat(key, value); }
  static void setString(std::string_view key, std::string_view value) { store().setString(key, value); }
  static bool hasKey(std::string_view key) { return store().hasKey(key); }
  static void deleteKey(std::string_view key) { store().deleteKey(key); }
  static void deleteAll() { store().deleteAll(); }

  static bool save() { return store().save(); }
  static void tick(double realSeconds) { store().tick(realSeconds); }
  static void onPause() { store().onPause(); }
  static void onQuit() { store().onQuit(); }
  static std::vector<PrefEntry> entries() { return store().entries(); }

  static PrefsStore& store();
};

}  // namespace engine
