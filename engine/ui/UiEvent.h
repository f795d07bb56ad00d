#pragma once
// Listener lists for widgets (Button.onClick, Slider.onValueChanged), on engine::Event: a callable
// listener is removed by the token addListener returned, an object + member listener by naming the
// pair again; removeAllListeners empties the list.
#include "engine/core/Event.h"

namespace engine {

template <typename... Args>
class UiEvent {
 public:
  SubscriptionToken addListener(typename Event<Args...>::Fn fn) { return event_.add(std::move(fn)); }
  template <typename C>
  void addListener(C* object, void (C::*method)(Args...)) {
    event_.add(object, method);
  }
  bool removeListener(SubscriptionToken token) { return event_.remove(token); }
  template <typename C>
  bool removeListener(C* object, void (C::*method)(Args...)) {
    return event_.remove(object, method);
  }
  void removeAllListeners() { event_.clear(); }
  std::size_t listenerCount() const { return event_.count(); }
  void invoke(Args... args) const { event_.raise(args...); }

 private:
  Event<Args...> event_;
};

}  // namespace engine
