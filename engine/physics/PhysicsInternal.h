#pragma once
// Pieces shared by the physics implementation files; not part of the API.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class PhysicsComponent;
class PhysicsWorld;
class Rigidbody;
class WheelCollider;

// The physics state an engine holds (Engine::service): its live worlds, the newest current, and the
// components enabled while it had none.
struct PhysicsRegistry {
  std::vector<PhysicsWorld*> worlds;
  std::vector<PhysicsComponent*> waiting;
  std::uint32_t colliderSerial = 0;  // creation order of colliders; orders contact events
  PhysicsWorld* current() const { return worlds.empty() ? nullptr : worlds.back(); }
};

// Working memory of the wheel solver, kept by the world so that steps allocate nothing.
struct WheelScratch {
  struct Group {
    Rigidbody* body;
    std::vector<WheelCollider*> wheels;
  };
  // Impulses of one sub-step, applied together once every wheel has been solved.
  struct Push {
    btRigidBody* body;
    btVector3 impulse;
    btVector3 rel;
  };
  std::vector<Group> groups;
  std::vector<Push> pushes;
  std::vector<btVector3> positions;
};

// Keeps pairs apart that must never interact: colliders of one body, two static colliders, two
// non-dynamic solids, and layers the collision matrix separates.
struct PhysicsWorld::PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  static bool objectsMayCollide(const btCollisionObject* a, const btCollisionObject* b);
  static std::uint32_t layersOf(const PhysicsLink* l);
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  WheelScratch wheels;
};

// Shape of a body without solid colliders; the pair filter keeps it out of every pair.
btCollisionShape* placeholderShape();

inline PhysicsLink* linkOf(const btCollisionObject* object) {
  return object ? static_cast<PhysicsLink*>(object->getUserPointer()) : nullptr;
}

struct PhysicsWorld::QueryFilter {
  LayerMaskBits mask = Layers::Everything;
  bool hitTriggers = true;
  const Rigidbody* ignoreBody = nullptr;  // skip this body's colliders
  int matrixLayer = -1;                   // also honour the collision matrix against this layer
  bool accepts(const Collider* c) const;
  bool mayAccept(const btCollisionObject* object) const;  // cheap per-object pre-test
};

struct QueryHit {
  Collider* collider = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  float fraction = 1;
};

class PhysicsWorld::Queries {
 public:
  // The collider behind a point of contact or query hit: `index` is the compound child for a body.
  static Collider* colliderOf(const btCollisionObject* object, int index);
  static bool closestRay(PhysicsWorld& w, const btVector3& from, const btVector3& to, const QueryFilter& f,
                         QueryHit& hit);
  static void allRay(PhysicsWorld& w, const btVector3& from, const btVector3& to, const QueryFilter& f,
                     std::vector<QueryHit>& hits);
  static bool closestSphereSweep(PhysicsWorld& w, float radius, const btVector3& from, const btVector3& to,
                                 const QueryFilter& f, QueryHit& hit);
  static void overlapSphere(PhysicsWorld& w, const btVector3& center, float radius, const QueryFilter& f,
                            std::vector<Collider*>& out);
  static RaycastHit toRaycastHit(const QueryHit& h, float length);
};

inline Collider* colliderOf(const btCollisionObject* object, int index) {
  return PhysicsWorld::Queries::colliderOf(object, index);
}

// Suspension and tyre forces of every wheel, run by the world before each Bullet step.
class PhysicsWorld::Wheels {
 public:
  static void run(PhysicsWorld& w, float dt);

 private:
  class Step;  // one wheel's cast and solve
};

// Turns Bullet's manifolds into enter/exit events and delivers them.
class PhysicsWorld::Contacts {
 public:
  void gather(btDispatcher& dispatcher);
  void dispatch();
  void clear();

 private:
  struct PointData {
    Vec3 point;
    Vec3 normal;  // towards the first collider
    float separation;
  };
  struct Pair {
    std::uint64_t key = 0;
    Ref<Collider> first, second;  // first has the lower serial
    bool trigger = false;
    bool touching = false;
    std::vector<PointData> points;
    Vec3 impulse{0.f};  // on the first
  };
  enum class Kind { TriggerEnter, CollisionEnter, TriggerExit, CollisionExit };
  struct Event {
    Kind kind;
    Pair pair;
    Vec3 relativeVelocity{0.f};  // first minus second
  };
  void deliver(const Event& e, bool firstSide);
  static Vec3 velocityOf(const Collider* c);

  std::vector<Pair> previous_;  // touching pairs after the last step, sorted by key
  std::vector<Pair> current_;
  std::vector<Event> events_;
  struct RawPoint {
    std::uint64_t key;
    Collider* first;
    Collider* second;
    bool flip;  // Bullet's body 0 is the second collider
    const btManifoldPoint* pt;
  };
  std::vector<RawPoint> raw_;
};

}  // namespace engine
