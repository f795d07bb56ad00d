#pragma once
// Tuning of the key-value store, fixed for the store's lifetime.

namespace engine {

struct PrefsSettings {
  double flushInterval = 5.0;  // s of real time between automatic flushes while there are changes
  int busyTimeout = 250;       // ms to wait for a lock held by another process before a write fails
  int maxPageCount = 0;        // cap on the file size in database pages (0: SQLite's default); past it
                               // writes fail exactly as on a full disk
};

}  // namespace engine
