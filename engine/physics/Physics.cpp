// Physics: ray, sweep and overlap queries, and the layer collision matrix.
#include <algorithm>
#include <array>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// It also bounds the infinite default distance, since a ray needs a finite end point: with
// maxDistance INFINITY, prepareRay casts over 10000 m.
constexpr float kMaxQueryDistance = 10000.f;  // m; keeps single-precision hit fractions accurate

// One word per layer: bit b of element a says whether layers a and b collide. As a function-local
// static it is filled on first use, so calls made during static initialization of other files
// still find it ready.
std::array<LayerMaskBits, 32>& matrix() {
  static std::array<LayerMaskBits, 32> m = [] {
    std::array<LayerMaskBits, 32> a;
    a.fill(Layers::Everything);
    return a;
  }();
  return m;
}
// Goes up by one for each ignoreLayerCollision call that passes its range check, so a caller can
// compare it with a stored value instead of comparing the matrix.
std::uint64_t revision = 1;

bool hitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::UseGlobal ? Physics::queriesHitTriggers : q == QueryTriggerInteraction::Collide;
}

// Leaves ignoreBody null and matrixLayer at -1, so the public queries skip no body and do not
// consult the collision matrix. UseGlobal is resolved here, once per query.
PhysicsWorld::QueryFilter filterFor(LayerMaskBits mask, QueryTriggerInteraction q) {
  PhysicsWorld::QueryFilter f;
  f.mask = mask;
  f.hitTriggers = hitTriggers(q);
  return f;
}

// Bullet casts rays at boxes with GJK, whose tolerance grows with the box: a long road slab then
// misses rays near its surface. Boxes without a body are intersected exactly here instead.
bool rayBox(const btCollisionObject* obj, const btVector3& from, const btVector3& to, float& fraction, btVector3& normal) {
  const auto* box = static_cast<const btBoxShape*>(obj->getCollisionShape());
  const btTransform& t = obj->getWorldTransform();
  btVector3 a = t.invXform(from), b = t.invXform(to), d = b - a;
  btVector3 half = box->getHalfExtentsWithMargin();
  btScalar enter = 0, exit = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: dividing by d[i] would blow up. Such a ray either misses
    // because it lies outside the slab, or the axis puts no limit on it.
    if (btFabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -half[i] || a[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
    // The normal sign of the face entered first. Travelling towards +i the ray enters by the
    // negative face (-1); travelling the other way t0 and t1 come out reversed, and the swap makes
    // it the positive face (+1).
    btScalar s = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    // The latest entry over the axes is the real one, and its axis gives the normal. `enter`
    // begins at 0, so a face behind the start never sets `axis`.
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    exit = std::min(exit, t1);
    // Also rejects boxes wholly behind the start (exit below 0) or beyond the end (enter above 1),
    // as the two begin at 0 and 1.
    if (enter > exit) return false;
  }
  if (axis < 0) return false;  // starts inside: not a hit, as for every other convex shape
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = t.getBasis() * n;
  fraction = float(enter);
  return true;
}

// Only objects whose link is not a body qualify: for these colliderOf needs no child index, which
// is why passToBullet can give it -1.
bool isStaticBox(const btCollisionObject* obj) {
  PhysicsLink* l = linkOf(obj);
  return l && l->kind != PhysicsLink::Kind::Body && obj->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// What both ray callbacks share: the filter, the exact test of static boxes, and turning Bullet's
// results into query hits.
struct RayQuery : btCollisionWorld::RayResultCallback {
  // Held by reference, so the filter must outlive the callback.
  const PhysicsWorld::QueryFilter& filter;
  btVector3 from, to;
  RayQuery(const PhysicsWorld::QueryFilter& f, const btVector3& a, const btVector3& b) : filter(f), from(a), to(b) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // robust against large boxes
  }
  // Whether Bullet should test `obj`; a static box is tested here instead, its hit put in `box`.
  bool passToBullet(const btCollisionObject* obj, std::optional<QueryHit>& box) const {
    if (!filter.mayAccept(obj)) return false;
    if (!isStaticBox(obj)) return true;
    float f;
    btVector3 n;
    // On a miss `box` stays empty, and the object is still kept from Bullet by the return below.
    if (rayBox(obj, from, to, f, n)) box = QueryHit{colliderOf(obj, -1), from.lerp(to, f), n, f};
    return false;
  }
  static Collider* colliderHit(const btCollisionWorld::LocalRayResult& r) {
    // For a compound shape Bullet reports the child's index in m_triangleIndex; without shape info
    // there is no child, and -1 is passed.
    return colliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
  }
  QueryHit hitOf(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace, Collider* c) const {
    QueryHit h;
    h.collider = c;
    h.fraction = float(r.m_hitFraction);
    h.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    h.point = from.lerp(to, r.m_hitFraction);
    return h;
  }
};

// Keeps the nearest hit from two sources, the exact box test in needsCollision and Bullet's own
// results in addSingleResult. Both compare against and lower m_closestHitFraction, so the order in
// which objects arrive does not matter except for ties, where the later one wins.
struct ClosestRay : RayQuery {
  QueryHit hit;
  using RayQuery::RayQuery;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    std::optional<QueryHit> box;
    if (passToBullet(obj, box)) return true;
    if (box && box->fraction <= m_closestHitFraction) {
      // Bullet declares needsCollision const, yet the box hit has to be recorded here because the
      // object is never passed on. Lowering m_closestHitFraction also lets Bullet drop later hits
      // that lie farther away.
      auto* self = const_cast<ClosestRay*>(this);
      self->m_closestHitFraction = box->fraction;
      self->m_collisionObject = obj;
      self->hit = *box;
    }
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = colliderHit(r);
    // The filter must be applied again per collider: for a body, mayAccept checked only the body
    // itself. Returning the unchanged fraction keeps a rejected collider from hiding those behind
    // it.
    if (!filter.accepts(c) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = hitOf(r, normalInWorldSpace, c);
    return r.m_hitFraction;
  }
};

// Collects hits without order and possibly several per collider; raycastAll sorts and thins them.
// m_closestHitFraction is never lowered, so a near hit does not cut off the farther ones.
struct AllRay : RayQuery {
  std::vector<QueryHit>& hits;
  AllRay(const PhysicsWorld::QueryFilter& f, const btVector3& a, const btVector3& b, std::vector<QueryHit>& out)
      : RayQuery(f, a, b), hits(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    std::optional<QueryHit> box;
    if (passToBullet(static_cast<btCollisionObject*>(proxy->m_clientObject), box)) return true;
    if (box) hits.push_back(*box);
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = colliderHit(r);
    if (!filter.accepts(c)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    hits.push_back(hitOf(r, normalInWorldSpace, c));
    return m_closestHitFraction;
  }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorld::QueryFilter& filter;
  QueryHit hit;
  explicit ClosestSweep(const PhysicsWorld::QueryFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.mayAccept(static_cast<btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    Collider* c = colliderOf(r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    // Colliders overlapping the start are not hits.
    if (!filter.accepts(c) || r.m_hitFraction <= 0 || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    hit.collider = c;
    hit.fraction = float(r.m_hitFraction);
    hit.normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hit.point = r.m_hitPointLocal;  // world space for sweeps
    return r.m_hitFraction;
  }
};

struct Overlap : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  const PhysicsWorld::QueryFilter& filter;
  std::vector<Collider*>& out;
  Overlap(const btCollisionObject* s, const PhysicsWorld::QueryFilter& f, std::vector<Collider*>& o) : self(s), filter(f), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    return obj != self && filter.mayAccept(obj);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    // Bullet may hand over the probe as either object of the pair, so the other side and its child
    // index have to be picked to match.
    bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
    // The shape's user pointer is tried first as it names the collider directly; the object and
    // child index are the fallback.
    auto* c = static_cast<Collider*>(other->getCollisionShape()->getUserPointer());
    if (!c) c = colliderOf(other->getCollisionObject(), selfFirst ? i1 : i0);
    // One collider can yield several contact points, hence the search before adding.
    if (filter.accepts(c) && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return 0;
  }
};

// The public queries get their world here so that syncStructure has run before the cast. The
// functions in Queries do not call it themselves.
PhysicsWorld* syncedWorld() {
  PhysicsWorld* w = PhysicsWorld::current();
  if (w) w->syncStructure();
  return w;
}

// Normalizes the direction, so hit fractions convert to metres whatever its length: direction (0,
// 0, 2) with maxDistance 5 ends 5 m away, and fraction 0.4 means 2 m. `length` is the clamped
// distance and must be the one given to toRaycastHit.
bool prepareRay(const Ray& ray, float maxDistance, btVector3& from, btVector3& to, float& length) {
  float dl = glm::length(ray.direction);
  length = std::min(maxDistance, kMaxQueryDistance);
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(dl > 0) || !(length > 0)) return false;
  from = bt::vec(ray.origin);
  to = bt::vec(ray.origin + ray.direction / dl * length);
  return true;
}

// The nearest hit of `cast` (a ray or a sweep along the ray) in the current world.
template <typename Cast>
bool nearestHit(const Ray& ray, float maxDistance, LayerMaskBits layerMask, QueryTriggerInteraction triggers,
                RaycastHit& hit, Cast cast) {
  PhysicsWorld* w = syncedWorld();
  btVector3 from, to;
  float length;
  if (!w || !prepareRay(ray, maxDistance, from, to, length)) return false;
  QueryHit h;
  // The temporary filter lives until the end of this full expression, which covers the callback
  // that refers to it. On a miss the caller's `hit` is left untouched.
  if (!cast(*w, from, to, filterFor(layerMask, triggers), h)) return false;
  hit = PhysicsWorld::Queries::toRaycastHit(h, length);
  return true;
}

}  // namespace

// Read when a query builds its filter, so a change affects later queries only.
bool Physics::queriesHitTriggers = true;

// Filters.

bool PhysicsWorld::QueryFilter::accepts(const Collider* c) const {
  if (!c) return false;
  if (c->isTrigger() && !hitTriggers) return false;
  // owner_ is the body a collider belongs to; the null check on ignoreBody matters, as otherwise
  // colliders without a body would match it.
  if (ignoreBody && c->owner_ == ignoreBody) return false;
  int layer = c->gameObject().layer() & 31;
  if (!((mask >> layer) & 1u)) return false;
  if (matrixLayer >= 0 && !Physics::layersCollide(matrixLayer, layer)) return false;
  return true;
}

// For a collider standing alone this is the complete test. A body may mix layers and triggers
// among its children, so it passes here unless it is the ignored one, and the callbacks call
// accepts() on each child hit.
bool PhysicsWorld::QueryFilter::mayAccept(const btCollisionObject* object) const {
  PhysicsLink* l = linkOf(object);
  if (!l) return false;
  if (l->kind != PhysicsLink::Kind::Body) return accepts(l->collider);
  return !(ignoreBody && l->body == ignoreBody);  // its children are tested one by one
}

// Raw queries.

bool PhysicsWorld::Queries::closestRay(PhysicsWorld& w, const btVector3& from, const btVector3& to, const PhysicsWorld::QueryFilter& f,
                                QueryHit& hit) {
  ClosestRay cb(f, from, to);
  w.impl_->world.rayTest(from, to, cb);
  // `hit.collider` is set only for an accepted hit, so it doubles as the success flag.
  if (!cb.hit.collider) return false;
  hit = cb.hit;
  return true;
}

void PhysicsWorld::Queries::allRay(PhysicsWorld& w, const btVector3& from, const btVector3& to, const PhysicsWorld::QueryFilter& f,
                            std::vector<QueryHit>& hits) {
  AllRay cb(f, from, to, hits);
  w.impl_->world.rayTest(from, to, cb);
}

bool PhysicsWorld::Queries::closestSphereSweep(PhysicsWorld& w, float radius, const btVector3& from, const btVector3& to,
                                        const PhysicsWorld::QueryFilter& f, QueryHit& hit) {
  // The floor keeps the shape from degenerating: radius 0 sweeps a sphere of 0.1 mm. The hit
  // fraction measures the path of the sphere's centre, not of its surface.
  btSphereShape sphere(std::max(radius, 1e-4f));
  ClosestSweep cb(f);
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
  w.impl_->world.convexSweepTest(&sphere, a, b, cb, 0);
  if (!cb.hit.collider) return false;
  hit = cb.hit;
  return true;
}

void PhysicsWorld::Queries::overlapSphere(PhysicsWorld& w, const btVector3& center, float radius, const PhysicsWorld::QueryFilter& f,
                                   std::vector<Collider*>& out) {
  btSphereShape sphere(std::max(radius, 1e-4f));
  // A stack object that is never added to the world; contactTest needs only its shape and
  // transform. It is also the `self` by which Overlap tells the two sides apart.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
  Overlap cb(&probe, f, out);
  w.impl_->world.contactTest(&probe, cb);
}

RaycastHit PhysicsWorld::Queries::toRaycastHit(const QueryHit& h, float length) {
  RaycastHit r;
  r.point = bt::vec(h.point);
  btVector3 n = h.normal;
  // A zero normal is passed through as it is, since normalizing it would divide by zero.
  if (n.length2() > 0) n.normalize();
  r.normal = bt::vec(n);
  r.distance = h.fraction * length;
  r.collider = h.collider;
  r.rigidbody = h.collider ? h.collider->owner_ : nullptr;
  return r;
}

// Public API.

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::current();
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

// Without a current world the value is dropped, and gravity() goes on returning its default.
void Physics::setGravity(const Vec3& g) {
  if (PhysicsWorld* w = PhysicsWorld::current()) w->setGravity(g);
}

bool Physics::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMaskBits layerMask,
                      QueryTriggerInteraction triggers) {
  return nearestHit(ray, maxDistance, layerMask, triggers, hit, PhysicsWorld::Queries::closestRay);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMaskBits layerMask, QueryTriggerInteraction triggers) {
  return raycast(Ray{origin, direction}, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance, LayerMaskBits layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  PhysicsWorld* w = syncedWorld();
  btVector3 from, to;
  float length;
  if (!w || !prepareRay(ray, maxDistance, from, to, length)) return out;
  PhysicsWorld::QueryFilter f = filterFor(layerMask, triggers);
  std::vector<QueryHit> hits;
  PhysicsWorld::Queries::allRay(*w, from, to, f, hits);
  // Must come before the loop below, which keeps the first hit of each collider: for A at 0.6, B
  // at 0.4 and A at 0.2 the result is A at 0.2, then B.
  std::stable_sort(hits.begin(), hits.end(), [](const QueryHit& a, const QueryHit& b) { return a.fraction < b.fraction; });
  for (const QueryHit& h : hits) {
    bool seen = std::any_of(out.begin(), out.end(), [&](const RaycastHit& r) { return r.collider == h.collider; });
    if (!seen) out.push_back(PhysicsWorld::Queries::toRaycastHit(h, length));
  }
  return out;
}

bool Physics::sphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, LayerMaskBits layerMask,
                         QueryTriggerInteraction triggers) {
  auto sweep = [radius](PhysicsWorld& w, const btVector3& from, const btVector3& to, const PhysicsWorld::QueryFilter& f,
                        QueryHit& h) { return PhysicsWorld::Queries::closestSphereSweep(w, radius, from, to, f, h); };
  return nearestHit(ray, maxDistance, layerMask, triggers, hit, sweep);
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, LayerMaskBits layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  PhysicsWorld* w = syncedWorld();
  // Refuses negative and NaN radii; zero is allowed and is raised to the minimum in
  // Queries::overlapSphere.
  if (!w || !(radius >= 0)) return out;
  PhysicsWorld::QueryFilter f = filterFor(layerMask, triggers);
  PhysicsWorld::Queries::overlapSphere(*w, bt::vec(center), radius, f, out);
  return out;
}

// Gathers the whole list of colliders and tests it for emptiness, so it costs as much as
// overlapSphere.
bool Physics::checkSphere(const Vec3& center, float radius, LayerMaskBits layerMask, QueryTriggerInteraction triggers) {
  return !overlapSphere(center, radius, layerMask, triggers).empty();
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  // Checked before any use: an index outside 0..31 would leave the array, and shifting a 32-bit
  // value by 32 or more is undefined.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::error("ignoreLayerCollision: layers {} and {} must be in 0..31", a, b);
    return;
  }
  auto& m = matrix();
  if (ignore) {
    // Both directions are written to keep the matrix symmetric, so layersCollide may be asked in
    // either order. Ignoring 3 and 5 clears bit 5 of m[3] and bit 3 of m[5].
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
  // Counted even if the bits already had these values, so a new revision does not prove that the
  // matrix differs.
  ++revision;
}

bool Physics::getIgnoreLayerCollision(int a, int b) { return !layersCollide(a, b); }

// Wraps the layer instead of rejecting it, unlike ignoreLayerCollision: layer 33 reads the mask of
// layer 1.
LayerMaskBits Physics::collisionMask(int layer) { return matrix()[std::size_t(layer & 31)]; }

std::uint64_t Physics::matrixRevision() { return revision; }

}  // namespace engine
