#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Event.h"

using namespace engine;

namespace {
struct Listener {
  int hits = 0;
  void onJump() { ++hits; }
  void other() { hits += 100; }
};
}  // namespace

TEST(EventTest, RemovingASubscriptionRemovesExactlyThatOne) {
  Event<> onJump;
  onJump.raise();  // empty: nothing happens
  Listener a, b;
  onJump.add(&a, &Listener::onJump);
  onJump.add(&a, &Listener::other);
  onJump.add(&b, &Listener::onJump);
  int lambdaHits = 0;
  SubscriptionToken t = onJump.add([&] { ++lambdaHits; });
  onJump.raise();
  EXPECT_EQ(a.hits, 101);
  EXPECT_TRUE(onJump.remove(&a, &Listener::onJump));
  EXPECT_FALSE(onJump.remove(&a, &Listener::onJump));
  EXPECT_TRUE(onJump.remove(t));
  onJump.raise();
  EXPECT_EQ(a.hits, 201);
  EXPECT_EQ(b.hits, 2);
  EXPECT_EQ(lambdaHits, 1);
  EXPECT_EQ(onJump.count(), 2u);
}

TEST(EventTest, HandlersMayUnsubscribeWhileRaised) {
  Event<int> e;
  int sum = 0;
  SubscriptionToken self = 0;
  self = e.add([&](int v) {
    sum += v;
    e.remove(self);
  });
  e.add([&](int v) { sum += v * 10; });
  e.raise(1);
  e.raise(1);
  EXPECT_EQ(sum, 21);
}

// A handler that unsubscribes (and frees) a later one in the same raise must not see it called.
TEST(EventTest, ASubscriptionRemovedDuringARaiseIsNotCalled) {
  Event<> e;
  auto later = std::make_unique<Listener>();
  Listener* raw = later.get();
  e.add([&] {
    e.remove(raw, &Listener::onJump);
    later.reset();
  });
  e.add(raw, &Listener::onJump);
  e.raise();  // ASan: no call into the freed listener
  EXPECT_EQ(e.count(), 1u);
}

TEST(EventTest, AHandlerMayDestroyTheEvent) {
  auto e = std::make_unique<Event<>>();
  int later = 0;
  e->add([&] { e.reset(); });
  e->add([&] { ++later; });
  e->raise();
  EXPECT_EQ(later, 0);
}
