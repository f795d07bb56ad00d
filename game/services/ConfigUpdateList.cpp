/*
 * Holds callbacks in a shared immutable list that writers replace and raise() walks without a lock
 * of its own.
 */
#include "game/services/ConfigUpdateList.h"

#include <algorithm>

namespace game {

ConfigUpdateList::Token ConfigUpdateList::add(OnConfigrationUpdate fn) {
  Token token = ++next_;
  auto seen = list_.load();
  for (;;) {
    auto combined = std::make_shared<List>(*seen);
    // Copied, not moved, because a failed swap reloads `seen` and builds the list again.
    combined->push_back(Entry{token, fn});
    if (list_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(combined)))) return token;
  }
}

bool ConfigUpdateList::remove(Token token) {
  auto seen = list_.load();
  for (;;) {
    auto combined = std::make_shared<List>(*seen);
    auto it = std::find_if(combined->begin(), combined->end(), [token](const Entry& e) { return e.token == token; });
    if (it == combined->end()) return false;
    combined->erase(it);
    if (list_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(combined)))) return true;
  }
}

void ConfigUpdateList::raise() const {
  // The snapshot keeps its entries alive, so a callback may add or remove subscribers; such
  // changes take effect from the next raise.
  auto snapshot = list_.load();
  for (const Entry& e : *snapshot)
    if (e.fn) e.fn();
}

void ConfigUpdateList::clear() { list_.store(std::make_shared<const List>()); }

}  // namespace game
