#include "engine/platform/PlayerPrefs.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

PrefsStore& makeStore() {
  // The logger is built first so that it outlives the store, whose destructor flushes and may log.
  log::logger();
  static PrefsStore store;
  return store;
}

}  // namespace

PrefsStore& PlayerPrefs::store() {
  static PrefsStore& store = makeStore();
  return store;
}

bool PlayerPrefs::open(const std::filesystem::path& file) { return store().open(file); }

void PlayerPrefs::close() { store().close(); }

}  // namespace engine
