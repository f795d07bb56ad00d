#pragma once
// Events holding comparable delegates. A delegate is either an object + member function (removed by
// naming the same pair) or a free callable identified by the token `add` returned. Removing removes
// exactly one matching subscription (the latest); raising iterates a snapshot, so handlers may add or
// remove subscriptions while the event is being raised (one removed mid-raise is not called, one
// added is called from the next raise); raising an empty event does nothing.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using SubscriptionToken = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  // Member-function delegate; duplicates are allowed (each add needs its own remove).
  template <typename C>
  void add(C* object, void (C::*method)(Args...)) {
    Key key = makeKey(object, method);
    entries_.push_back(
        Entry{key, 0, nextToken(), [object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }});
  }
  template <typename C>
  bool remove(C* object, void (C::*method)(Args...)) {
    Key key = makeKey(object, method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->token == 0 && it->key == key) {
        entries_.erase(std::next(it).base());
        return true;
      }
    return false;
  }
  template <typename C>
  bool contains(C* object, void (C::*method)(Args...)) const {
    Key key = makeKey(object, method);
    for (const Entry& e : entries_)
      if (e.token == 0 && e.key == key) return true;
    return false;
  }

  // Callable delegate: keep the token to remove it.
  SubscriptionToken add(Fn fn) {
    SubscriptionToken t = nextToken();
    entries_.push_back(Entry{Key{}, t, t, std::move(fn)});
    return t;
  }
  bool remove(SubscriptionToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->token == token) {
        entries_.erase(it);
        return true;
      }
    return false;
  }
  // Removes every subscription of one object (its member delegates).
  void removeAllOf(const void* object) {
    std::erase_if(entries_, [object](const Entry& e) { return e.token == 0 && e.key.object == object; });
  }
  void clear() { entries_.clear(); }

  std::size_t count() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void raise(Args... args) const {
    if (entries_.empty()) return;
    std::vector<Entry> snapshot = entries_;
    if (!alive_.token) alive_.token = std::make_shared<int>(0);
    std::weak_ptr<int> self = alive_.token;
    for (const Entry& e : snapshot) {
      if (self.expired()) return;  // a handler destroyed the event's owner
      if (subscribed(e.serial)) e.fn(args...);
    }
  }
  void operator()(Args... args) const { raise(args...); }

 private:
  struct Key {
    const void* object = nullptr;
    unsigned char method[sizeof(void (Key::*)())] = {};
    bool operator==(const Key& o) const {
      return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
  };
  struct Entry {
    Key key;
    SubscriptionToken token;   // 0 for member delegates
    std::uint64_t serial;      // unique per subscription
    Fn fn;
  };

  // A handler removed by an earlier handler of the same raise is skipped: its object may be gone.
  bool subscribed(std::uint64_t serial) const {
    for (const Entry& e : entries_)
      if (e.serial == serial) return true;
    return false;
  }

  template <typename C, typename M>
  static Key makeKey(C* object, M method) {
    static_assert(sizeof(M) <= sizeof(Key::method), "member pointer too large");
    Key k;
    k.object = object;
    std::memcpy(k.method, &method, sizeof(M));
    return k;
  }
  static SubscriptionToken nextToken() {
    static SubscriptionToken next = 0;
    return ++next;
  }

  // Expires when this event is destroyed; a copy or move starts with its own.
  struct Liveness {
    std::shared_ptr<int> token;
    Liveness() = default;
    Liveness(const Liveness&) {}
    Liveness& operator=(const Liveness&) { return *this; }
  };

  std::vector<Entry> entries_;
  mutable Liveness alive_;
};

}  // namespace engine
