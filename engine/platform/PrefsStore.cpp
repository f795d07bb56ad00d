/*
 * Keeps preferences in memory and carries their changes to a database file in batches. Each edit
 * goes into values_ and leaves its key in pending_, or sets clearAll_ for a full wipe; save()
 * turns these marks into one write and drops them only once it has succeeded. attach() works the
 * other way, laying the marked edits over what the file holds, both for open() and when save()
 * retries the file. tick() spaces the flushes by elapsed time.
 */
#include "engine/platform/PrefsStore.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

const char* toString(PrefType type) {
  switch (type) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
  }
  return "int";
}

// db_ is built from the member copy, so settings_ has to stay declared before db_ in the class.
PrefsStore::PrefsStore(const PrefsSettings& settings) : settings_(settings), db_(settings_) {}

PrefsStore::~PrefsStore() { close(); }

bool PrefsStore::open(const std::filesystem::path& file) {
  // Flushes to the previous file first. Edits that could not be written stay pending and are
  // merged into the new file by attach().
  close();
  file_ = file;
  failureLogged_ = false;
  sinceFlush_ = 0.0;
  if (!attach(false)) return false;
  log::info("prefs: {} open, {} keys", file_.string(), values_.size());
  return true;
}

bool PrefsStore::attach(bool retry) {
  PrefsMap loaded;
  const PrefsOpenResult result = db_.open(file_, loaded);
  file_ = result.file;
  if (retry && !result.writable) return false;  // memory keeps what it has; the failure was logged
  // What was changed in memory (before open, or while the file could not take it) wins over the
  // file and stays pending, so the next flush writes it.
  if (!clearAll_) {
    // Dropping the pending keys keeps deleted ones from coming back. With pending {a, b}, memory
    // {a: 1} and file {a: 5, b: 2, c: 3}, the file's part shrinks to {c: 3} and the result is {a:
    // 1, c: 3}.
    for (const std::string& key : pending_) loaded.erase(key);
    for (auto& [key, value] : values_)
      if (pending_.count(key)) loaded.insert_or_assign(key, std::move(value));
  } else {
    loaded = std::move(values_);
  }
  values_ = std::move(loaded);
  // A full disk or a lock may go away: later flushes try the file again until one succeeds.
  retryOpen_ = !result.writable && result.retry;
  if (!result.writable) reportWriteFailure(result.error);
  return result.writable;
}

void PrefsStore::close() {
  // Once this is false, save() and tick() no longer reopen the file, so later changes stay in
  // memory.
  retryOpen_ = false;
  if (!db_.isOpen()) return;
  save();
  db_.close();
}

template <typename T>
T PrefsStore::get(std::string_view key, const T& def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : def;
}

int PrefsStore::getInt(std::string_view key, int def) const { return get<int>(key, def); }
float PrefsStore::getFloat(std::string_view key, float def) const { return get<float>(key, def); }
std::string PrefsStore::getString(std::string_view key, const std::string& def) const {
  return get<std::string>(key, def);
}

void PrefsStore::set(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    // Variants of different types compare unequal, so replacing int 1 with float 1 counts as a
    // change.
    if (it->second == value) return;  // unchanged: nothing to write
    it->second = std::move(value);
  }
  if (!pending_.count(key)) pending_.insert(it->first);
}

void PrefsStore::setInt(std::string_view key, int value) { set(key, value); }
void PrefsStore::setFloat(std::string_view key, float value) { set(key, value); }
void PrefsStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::deleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  // Must come before the erase, which destroys it->first. A pending key without a value is how
  // save() recognizes a deletion.
  if (!pending_.count(key)) pending_.insert(it->first);
  values_.erase(it);
}

void PrefsStore::deleteAll() {
  values_.clear();
  pending_.clear();
  clearAll_ = true;
}

bool PrefsStore::save() {
  // Reset even if the write fails, so tick() waits a full interval before the next attempt instead
  // of trying every frame.
  sinceFlush_ = 0.0;
  if (!dirty()) return db_.isOpen();
  if (!db_.isOpen() && !(retryOpen_ && attach(true))) return false;  // memory only: logged when it began

  // Built after attach(), which replaces values_: the changes point into that map, so it must not
  // be modified until write() returns.
  std::vector<PrefChange> changes;
  changes.reserve(pending_.size());
  for (const std::string& key : pending_) {
    const auto it = values_.find(key);
    changes.push_back({key, it == values_.end() ? nullptr : &it->second});
  }
  std::string error;
  if (!db_.write(clearAll_, changes, error)) {
    reportWriteFailure(error);
    return false;
  }
  if (failureLogged_) log::info("prefs: writing to {} works again", file_.string());
  failureLogged_ = false;
  pending_.clear();
  clearAll_ = false;
  return true;
}

void PrefsStore::tick(double realSeconds) {
  // Written as a negation so that NaN is rejected too; added to the sum, it would stop every later
  // flush by time.
  if (!(realSeconds > 0.0)) return;
  sinceFlush_ += realSeconds;
  // Time also adds up while nothing is dirty, so the first change after a long quiet spell is
  // written on the next tick.
  if (sinceFlush_ >= settings_.flushInterval && dirty() && (db_.isOpen() || retryOpen_)) save();
}

void PrefsStore::reportWriteFailure(const std::string& error) {
  if (failureLogged_) return;
  failureLogged_ = true;
  log::error("prefs: cannot write {}: {}; keeping the values in memory", file_.string(), error);
}

std::vector<PrefEntry> PrefsStore::entries() const {
  std::vector<PrefEntry> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back({key, typeOf(value), value});
  std::sort(out.begin(), out.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
  return out;
}

}  // namespace engine
