#pragma once
// Subscribers to fresh remote values. Adding and removing swap in a new immutable list with a
// compare-and-swap loop (read, combine, swap, repeat until nobody changed it in between), so calls
// from several threads never lose an entry; raising calls a snapshot.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace game {

using OnConfigrationUpdate = std::function<void()>;

class ConfigUpdateList {
 public:
  using Token = std::uint64_t;

  ConfigUpdateList() : list_(std::make_shared<const List>()) {}

  Token add(OnConfigrationUpdate fn);
  bool remove(Token token);  // false when the token is not subscribed
  void raise() const;
  std::size_t count() const { return list_.load()->size(); }
  void clear();

 private:
  struct Entry {
    Token token;
    OnConfigrationUpdate fn;
  };
  using List = std::vector<Entry>;
  std::atomic<std::shared_ptr<const List>> list_;
  std::atomic<Token> next_{0};
};

}  // namespace game
