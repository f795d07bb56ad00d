#pragma once
// Whether the services see a network connection. A desktop has one unless a test or the automation
// `network` command says otherwise.
#include <atomic>

namespace engine {

class Reachability {
 public:
  static bool online() { return online_.load(std::memory_order_relaxed); }
  static void setOnline(bool online) { online_.store(online, std::memory_order_relaxed); }

 private:
  static inline std::atomic<bool> online_{true};
};

}  // namespace engine
