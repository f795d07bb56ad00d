// Contact events: which collider pairs touch after each step, compared with the step before.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// A solid point counts as touching within this gap (m) or when the solver pushed on it.
constexpr float kTouchSlop = 0.005f;
// Caps only the points stored for handlers; touch tests and impulse sums still see every point of
// the pair.
constexpr std::size_t kMaxPointsPerPair = 16;

}  // namespace

// Reads the body's stored preStepVelocity_, not its current velocity; a collider without a body
// counts as at rest.
Vec3 PhysicsWorld::Contacts::velocityOf(const Collider* c) {
  const Rigidbody* b = c->attachedRigidbody();
  return b ? b->preStepVelocity_ : Vec3(0.f);
}

// Forgets the touching pairs without raising exits and drops undelivered events, so pairs still in
// contact at the next gather enter again.
void PhysicsWorld::Contacts::clear() {
  previous_.clear();
  current_.clear();
  events_.clear();
}

// Turns Bullet's manifolds into events in three passes: collect raw points keyed by collider pair,
// sort and fold each run of equal keys into one Pair, then merge the result with the previous
// step's list. The raw points hold pointers into the manifolds, so they are valid only until the
// dispatcher next changes them.
void PhysicsWorld::Contacts::gather(btDispatcher& dispatcher) {
  raw_.clear();
  int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* c0 = colliderOf(o0, pt.m_index0);
      Collider* c1 = colliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // Ordering by serial gives a pair the same key whichever way round Bullet reports it.
      // Serials 7 and 3 make 3 the first, with key (3 << 32) | 7.
      bool flip = c0->serial_ > c1->serial_;
      Collider* first = flip ? c1 : c0;
      Collider* second = flip ? c0 : c1;
      std::uint64_t key = (std::uint64_t(first->serial_) << 32) | second->serial_;
      raw_.push_back(RawPoint{key, first, second, flip, &pt});
    }
  }
  // Stability keeps Bullet's order within a pair, which decides which points survive the cap.
  std::stable_sort(raw_.begin(), raw_.end(), [](const RawPoint& a, const RawPoint& b) { return a.key < b.key; });

  current_.clear();
  for (std::size_t i = 0; i < raw_.size();) {
    std::size_t end = i;
    while (end < raw_.size() && raw_[end].key == raw_[i].key) ++end;
    Collider* first = raw_[i].first;
    Collider* second = raw_[i].second;
    // A pair whose layers stop colliding is left out of the current list, so if it was touching,
    // the merge below treats it as gone.
    if (Physics::layersCollide(first->gameObject().layer(), second->gameObject().layer())) {
      Pair p;
      p.key = raw_[i].key;
      p.first = first;
      p.second = second;
      p.trigger = first->isTrigger() || second->isTrigger();
      for (std::size_t k = i; k < end; ++k) {
        const btManifoldPoint& pt = *raw_[k].pt;
        float dist = float(pt.getDistance());
        // A gap of 0.003 m touches for solids but not for a trigger, which needs actual overlap; a
        // solid gap of 0.008 m counts only if the solver applied an impulse.
        bool touch = p.trigger ? dist <= 0 : (dist <= kTouchSlop || pt.getAppliedImpulse() > 0);
        p.touching = p.touching || touch;
        // Bullet's normal points from its body B towards A. Negating it for flipped pairs makes it
        // point towards `first` in both cases, so the summed impulse is the push on `first`.
        Vec3 normal = bt::vec(pt.m_normalWorldOnB) * (raw_[k].flip ? -1.f : 1.f);
        if (!p.trigger) p.impulse += normal * float(pt.getAppliedImpulse());
        if (p.points.size() < kMaxPointsPerPair)
          p.points.push_back(PointData{bt::vec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), normal, dist});
      }
      // Once touching, a pair stays so while Bullet keeps any point of it (hysteresis).
      bool was = std::binary_search(previous_.begin(), previous_.end(), p,
                                    [](const Pair& a, const Pair& b) { return a.key < b.key; });
      // The search above relies on previous_ being sorted by key, which holds because pairs are
      // appended here in key order.
      if (p.touching || was) {
        p.touching = true;
        current_.push_back(std::move(p));
      }
    }
    i = end;
  }

  // Compare with the previous step; both lists are sorted by key.
  std::vector<Event> enters[2], exits[2];  // [0] trigger, [1] collision
  // A key only in the previous list is an exit, one only in the current list an enter, and one in
  // both raises nothing. With previous {3, 5} and current {5, 8}, 3 exits and 8 enters.
  std::size_t a = 0, b = 0;
  while (a < previous_.size() || b < current_.size()) {
    if (b == current_.size() || (a < previous_.size() && previous_[a].key < current_[b].key)) {
      Pair& gone = previous_[a++];
      Collider* f = gone.first.get();
      Collider* s = gone.second.get();
      // A collider that was disabled or destroyed leaves silently.
      if (f && s && f->world_ && s->world_) {
        // The pair has separated, so its exit carries no points and a zero relative velocity.
        gone.points.clear();
        exits[gone.trigger ? 0 : 1].push_back(Event{gone.trigger ? Kind::TriggerExit : Kind::CollisionExit, gone, Vec3(0.f)});
      }
    } else if (a == previous_.size() || current_[b].key < previous_[a].key) {
      Pair& fresh = current_[b++];
      Vec3 rel = velocityOf(fresh.first.get()) - velocityOf(fresh.second.get());
      // The pair is copied, not moved, because current_ becomes the list the next step compares
      // against.
      enters[fresh.trigger ? 0 : 1].push_back(Event{fresh.trigger ? Kind::TriggerEnter : Kind::CollisionEnter, fresh, rel});
    } else {
      ++a;
      ++b;
    }
  }
  // Events not dispatched since the last gather are lost here. The new order is trigger enters,
  // collision enters, trigger exits, collision exits, each by key.
  events_.clear();
  for (auto* list : {&enters[0], &enters[1], &exits[0], &exits[1]})
    for (Event& e : *list) events_.push_back(std::move(e));
  previous_.swap(current_);
}

// Takes the queue into a local first, so a handler that leads to clear() or another gather cannot
// change the list being walked.
void PhysicsWorld::Contacts::dispatch() {
  std::vector<Event> events;
  events.swap(events_);
  for (const Event& e : events) {
    deliver(e, true);
    deliver(e, false);
  }
}

// Tells one side of the pair about the other.
void PhysicsWorld::Contacts::deliver(const Event& e, bool firstSide) {
  Collider* self = (firstSide ? e.pair.first : e.pair.second).get();
  Collider* other = (firstSide ? e.pair.second : e.pair.first).get();
  if (!self || !other) return;

  // Receivers: the collider's object and its body's object, each once; enabled or not.
  std::vector<Ref<Behaviour>> receivers;
  GameObject* own = &self->gameObject();
  Rigidbody* body = self->attachedRigidbody();
  GameObject* bodyObject = body ? &body->gameObject() : nullptr;
  for (GameObject* g : {own, bodyObject == own ? nullptr : bodyObject}) {
    if (!g) continue;
    for (Behaviour* b : g->getComponents<Behaviour>()) receivers.emplace_back(b);
  }
  if (receivers.empty()) return;

  Collision collision;
  bool isCollision = e.kind == Kind::CollisionEnter || e.kind == Kind::CollisionExit;
  if (isCollision) {
    // Pair data is stored as seen by `first`; the second side gets it negated, so a normal of (0,
    // 1, 0) becomes (0, -1, 0).
    float sign = firstSide ? 1.f : -1.f;
    collision.collider = other;
    collision.rigidbody = other->attachedRigidbody();
    collision.gameObject = &other->gameObject();
    collision.relativeVelocity = e.relativeVelocity * sign;
    collision.impulse = e.pair.impulse * sign;
    collision.contacts.reserve(e.pair.points.size());
    for (const PointData& p : e.pair.points)
      collision.contacts.push_back(ContactPoint{p.point, p.normal * sign, p.separation, self, other});
  }
  for (Ref<Behaviour>& r : receivers) {
    Behaviour* b = r.get();
    // Both colliders are looked up again before each call, since an earlier handler may have
    // destroyed one. Losing a collider ends the delivery because the arguments refer to it; losing
    // a behaviour skips just that receiver.
    self = (firstSide ? e.pair.first : e.pair.second).get();
    other = (firstSide ? e.pair.second : e.pair.first).get();
    if (!self || !other) return;
    if (!b) continue;
    switch (e.kind) {
      case Kind::TriggerEnter: b->onTriggerEnter(*other); break;
      case Kind::TriggerExit: b->onTriggerExit(*other); break;
      case Kind::CollisionEnter: b->onCollisionEnter(collision); break;
      case Kind::CollisionExit: b->onCollisionExit(collision); break;
    }
  }
}

}  // namespace engine
