#pragma once
// Events holding comparable delegates. A delegate is either an object + member function (removed by
// naming the same pair) or a free callable identified by the token `add` returned. Removing removes
// exactly one matching subscription (the latest); raising iterates a snapshot, so handlers may add or
// remove subscriptions while the event is being raised (one removed mid-raise is not called, one
// added is called from the next raise); raising an empty event does nothing.
//
// Subscriptions are lifetime-safe for engine objects: a member delegate of an Object-derived
// subscriber, and a callable given an owner Object, are skipped once that object is destroyed
// and dropped from the list (by the next add, remove, contains, count or raise), never called. A
// subscriber that is not an Object must remove itself before it dies.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

using SubscriptionToken = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  // Member-function delegate; duplicates are allowed (each add needs its own remove).
  template <typename C>
  void add(C* object, void (C::*method)(Args...)) {
    prune();
    Key key = makeKey(object, method);
    entries_.push_back(Entry{key, 0, nextToken(), lifeOf(object), tracked(object),
                             [object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }});
  }
  template <typename C>
  bool remove(C* object, void (C::*method)(Args...)) {
    prune();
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
    prune();
    Key key = makeKey(object, method);
    for (const Entry& e : entries_)
      if (e.token == 0 && e.key == key) return true;
    return false;
  }

  // Callable delegate: keep the token to remove it. With an `owner`, the callable is dropped
  // (never called) once the owner is destroyed, so it may capture the owner freely.
  SubscriptionToken add(Fn fn, const Object* owner = nullptr) {
    prune();
    SubscriptionToken t = nextToken();
    entries_.push_back(Entry{Key{}, t, t, lifeOf(owner), owner != nullptr, std::move(fn)});
    return t;
  }
  bool remove(SubscriptionToken token) {
    prune();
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

  // Live subscriptions (those of destroyed subscribers are dropped first).
  std::size_t count() const {
    prune();
    return entries_.size();
  }
  bool empty() const { return count() == 0; }

  void raise(Args... args) const {
    if (entries_.empty()) return;
    std::vector<Entry> snapshot = entries_;
    if (!alive_.token) alive_.token = std::make_shared<int>(0);
    std::weak_ptr<int> self = alive_.token;
    bool sawDead = false;
    for (const Entry& e : snapshot) {
      if (self.expired()) return;  // a handler destroyed the event's owner
      if (!e.live()) {
        sawDead = true;
        continue;
      }
      if (subscribed(e.serial)) e.fn(args...);
    }
    if (sawDead && !self.expired()) prune();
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
    std::weak_ptr<int> life;   // the subscriber's liveness when tracked
    bool tracked;
    Fn fn;
    bool live() const { return !tracked || !life.expired(); }
  };

  template <typename C>
  static constexpr bool isObject = std::is_base_of_v<Object, std::remove_cv_t<C>>;
  template <typename C>
  static std::weak_ptr<int> lifeOf(C* object) {
    if constexpr (isObject<C>)
      if (object) return static_cast<const Object*>(object)->alive_;
    return {};
  }
  template <typename C>
  static bool tracked(C* object) {
    if constexpr (isObject<C>) return object != nullptr;
    return false;
  }

  // Drops the subscriptions of destroyed subscribers; a new object at a freed address must not
  // match (or be called through) an old member delegate.
  void prune() const {
    std::erase_if(entries_, [](const Entry& e) { return !e.live(); });
  }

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

  mutable std::vector<Entry> entries_;  // pruning of dead subscribers happens in const readers too
  mutable Liveness alive_;
};

}  // namespace engine
