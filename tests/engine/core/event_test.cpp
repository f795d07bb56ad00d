#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Core.h"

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

namespace {
class Subscriber final : public Behaviour {
  ENGINE_COMPONENT(Subscriber)
 public:
  int hits = 0;
  void onJump() { ++hits; }
};
}  // namespace

// A subscriber destroyed without unsubscribing is never called (ASan: no call into freed memory)
// and its subscriptions leave the list, both for member delegates and for callables it owns.
TEST(EventTest, ADestroyedSubscriberIsSkippedAndDropped) {
  Engine engine;
  Event<> e;
  GameObject* a = GameObject::create("a");
  GameObject* b = GameObject::create("b");
  Subscriber* sa = a->addComponent<Subscriber>();
  Subscriber* sb = b->addComponent<Subscriber>();
  e.add(sa, &Subscriber::onJump);
  e.add([sa] { ++sa->hits; }, sa);
  e.add(sb, &Subscriber::onJump);
  int unowned = 0;
  e.add([&unowned] { ++unowned; });
  e.raise();
  EXPECT_EQ(sa->hits, 2);
  EXPECT_EQ(e.count(), 4u);

  GameObject::destroy(a);
  engine.frame(1 / 60.f);
  e.raise();
  EXPECT_EQ(sb->hits, 2);
  EXPECT_EQ(unowned, 2);
  EXPECT_EQ(e.count(), 2u);

  // Destroyed by a handler of the same raise: the later delegate is skipped.
  Event<> chain;
  chain.add([&] {
    GameObject::destroy(b);
    engine.frame(1 / 60.f);
  });
  chain.add(sb, &Subscriber::onJump);
  chain.raise();
  EXPECT_EQ(chain.count(), 1u);
  EXPECT_FALSE(e.contains(sb, &Subscriber::onJump));
  EXPECT_EQ(e.count(), 1u);
}
