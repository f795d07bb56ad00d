/*
 * Keeps a Bullet dynamics world in step with the engine's colliders, bodies, wheels and joints.
 * Registering a component mostly just records it and marks it dirty; syncStructure later builds
 * the Bullet objects from those marks at the start of a fixed step. A step then runs in a set
 * order: structure, velocities and moves, wheels, Bullet itself, poses back to the transforms,
 * joint breaks, contact events and break notices. Transform version numbers carry the dialogue
 * between the two sides: a version that differs from the recorded one means that something outside
 * the simulation moved the object. Components outlive a world by returning to the registry's
 * waiting list, where the next world picks them up.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {

// Drops every entry equal to p and keeps the order of the rest; a pointer that is not in the list
// changes nothing.
template <typename T>
void eraseValue(std::vector<T*>& v, const void* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// Walks the set bits of a from layer 0 upwards and stops once none are left. With a = 0b101, only
// the masks of layers 0 and 2 are tested against b. An empty set on either side collides with
// nothing.
bool layerSetsCollide(std::uint32_t a, std::uint32_t b) {
  for (int i = 0; i < 32 && a; ++i, a >>= 1)
    if ((a & 1u) && (Physics::collisionMask(i) & b)) return true;
  return false;
}

// Narrow-phase refinement per compound child: the layers of the two colliders themselves.
bool childPairCallback(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ca = static_cast<const Collider*>(a->getUserPointer());
  auto* cb = static_cast<const Collider*>(b->getUserPointer());
  // A shape that carries no collider cannot be judged by layer, so its pair goes through.
  if (!ca || !cb) return true;
  return Physics::layersCollide(ca->gameObject().layer(), cb->gameObject().layer());
}

const Collider* colliderOfWrapper(const btCollisionObjectWrapper* w, int index) {
  // The shape's own collider is the most exact answer, since it names the child that was hit; the
  // index is only needed for shapes without one.
  if (auto* c = static_cast<const Collider*>(w->getCollisionShape()->getUserPointer())) return c;
  return colliderOf(w->getCollisionObject(), index);
}

// Surface materials: the average of both sides.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int p0, int i0,
                  const btCollisionObjectWrapper* w1, int p1, int i1) {
  // A contact with a triangle of a mesh takes the mesh's smooth normal across its inner edges
  // (the shape records them, MeshCollider.cpp); meshes may be wound either way.
  constexpr int kEitherSide = BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED;
  // The adjustment wants the triangle's side first, so the wrappers and their part and index
  // numbers swap places together when the triangle is on side 0.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, p1, i1, kEitherSide);
  else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w0, w1, p0, i0, kEitherSide);
  const Collider* c0 = colliderOfWrapper(w0, i0);
  const Collider* c1 = colliderOfWrapper(w1, i1);
  // A side without a known collider counts with the default material rather than dropping out of
  // the average.
  PhysicMaterial m0 = c0 ? c0->material() : PhysicMaterial{}, m1 = c1 ? c1->material() : PhysicMaterial{};
  // These values replace the ones Bullet combined by itself: frictions of 0.2 and 0.6 give 0.4.
  cp.m_combinedFriction = 0.5f * (m0.friction + m1.friction);
  cp.m_combinedRestitution = 0.5f * (m0.bounciness + m1.bounciness);
  return true;
}

Quat frameRotation(const btMatrix3x3& m) {
  btQuaternion q;
  m.getRotation(q);
  return glm::normalize(bt::quat(q));
}

}  // namespace

// Filter and link helpers shared with the other files.

Collider* PhysicsWorld::Queries::colliderOf(const btCollisionObject* object, int index) {
  // Static colliders and triggers have an object each, so the link names the collider and the
  // index plays no part. For a body, the index is the compound child, which equals the position in
  // solids_ because rebuildBody adds the children in that order. Without a usable index the answer
  // is only clear when the body has a single solid; otherwise it is null.
  PhysicsLink* l = linkOf(object);
  if (!l) return nullptr;
  if (l->kind != PhysicsLink::Kind::Body) return l->collider;
  const auto& solids = l->body->solids_;
  if (index >= 0 && index < int(solids.size())) return solids[std::size_t(index)];
  return solids.size() == 1 ? solids[0] : nullptr;
}

// Layer set of what a collision object stands for.
std::uint32_t PhysicsWorld::PairFilter::layersOf(const PhysicsLink* l) {
  // A body answers with the union of its solids' layers, cached by rebuildBody and refreshed in
  // syncStructure. childPairCallback then sorts out the single children, so this test may let
  // through more than finally touches.
  if (l->kind == PhysicsLink::Kind::Body) return l->body->solidLayers_;
  // Masking with 31 keeps the shift inside the 32-bit set: layer 33 would count as layer 1.
  return 1u << (l->collider->gameObject().layer() & 31);
}

// Cheap rejections come first, the layer sets last. An object without a link never collides, and
// neither do the parts of one body, such as a solid and a trigger riding on it.
bool PhysicsWorld::PairFilter::objectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) {
  PhysicsLink* la = linkOf(a);
  PhysicsLink* lb = linkOf(b);
  if (!la || !lb) return false;
  if (la->body && la->body == lb->body) return false;
  if (la->body && lb->body && la->body->ignoresCollisionsWith(*lb->body)) return false;
  if (!la->body && !lb->body) return false;  // two static colliders
  // A body without solids only has the placeholder shape, which must not touch anything.
  if (la->kind == PhysicsLink::Kind::Body && la->body->solids_.empty()) return false;
  if (lb->kind == PhysicsLink::Kind::Body && lb->body->solids_.empty()) return false;
  // A trigger without a body has the Static kind, so the collider's own flag has to be asked as
  // well.
  bool trigA = la->kind == PhysicsLink::Kind::Trigger || (la->kind == PhysicsLink::Kind::Static && la->collider->isTrigger());
  bool trigB = lb->kind == PhysicsLink::Kind::Trigger || (lb->kind == PhysicsLink::Kind::Static && lb->collider->isTrigger());
  bool dynA = la->kind == PhysicsLink::Kind::Body && !la->body->isKinematic();
  bool dynB = lb->kind == PhysicsLink::Kind::Body && !lb->body->isKinematic();
  // A pair needs a trigger or a dynamic body on at least one side. A kinematic platform therefore
  // ignores a static floor, yet still meets a static trigger.
  if (!trigA && !trigB && !dynA && !dynB) return false;  // kinematic and static solids pass through
  return layerSetsCollide(layersOf(la), layersOf(lb));
}

// Bullet asks this when two bounding boxes start to overlap. Pairs already accepted stay in the
// cache, which is why refilterPairs exists for rules that change later.
bool PhysicsWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return objectsMayCollide(static_cast<btCollisionObject*>(a->m_clientObject),
                           static_cast<btCollisionObject*>(b->m_clientObject));
}

// World.

PhysicsWorld::PhysicsWorld(Engine* engine)
    : impl_(std::make_unique<Impl>()),
      system_(engine),
      registry_((engine ? *engine : Engine::current()).service<PhysicsRegistry>()) {
  contacts_ = std::make_unique<Contacts>();
  btDiscreteDynamicsWorld& w = impl_->world;
  w.setGravity(btVector3(0, 0, 0));  // gravity is integrated per body (useGravity)
  w.getPairCache()->setOverlapFilterCallback(&impl_->filter);
  w.setForceUpdateAllAabbs(false);  // static colliders are refreshed when they move
  w.getSolverInfo().m_numIterations = 10;
  // These callbacks and the deactivation time are globals of Bullet, shared by all worlds in the
  // process, so a change here reaches worlds that already exist.
  gCompoundChildShapePairCallback = childPairCallback;
  gCompoundCompoundChildShapePairCallback = childPairCallback;
  gContactAddedCallback = contactAdded;
  gDeactivationTime = 0.5f;  // s below the sleep thresholds before a body sleeps
  matrixRevision_ = Physics::matrixRevision();

  registry_.worlds.push_back(this);
  // Without an engine the world is not registered as a system, and whoever owns it has to step it.
  // The registry then comes from the current engine.
  if (system_) system_->addSystem(this);

  // Bodies first, so that colliders find the bodies they belong to.
  std::vector<PhysicsComponent*> adopt = std::move(registry_.waiting);
  // A moved-from vector is only promised to be valid, not empty, so it is cleared explicitly.
  registry_.waiting.clear();
  for (PhysicsComponent::Kind kind : {PhysicsComponent::Kind::Body, PhysicsComponent::Kind::Collider,
                                      PhysicsComponent::Kind::Wheel, PhysicsComponent::Kind::Joint})
    for (PhysicsComponent* c : adopt)
      if (c->kind_ == kind) add(c);
}

// Tears down in order of dependence: constraints refer to bodies, so joints go first, then
// collider objects, then bodies. The components themselves are not destroyed but handed to the
// waiting list with their world pointer cleared.
PhysicsWorld::~PhysicsWorld() {
  if (system_) system_->removeSystem(this);
  eraseValue(registry_.worlds, this);
  btDiscreteDynamicsWorld& w = impl_->world;
  std::vector<PhysicsComponent*>& waiting = registry_.waiting;
  for (ConfigurableJoint* j : joints_) {
    destroyConstraint(j);
    j->world_ = nullptr;
    // A broken joint is not handed on, as it has nothing left to build in another world.
    if (!j->broken_) waiting.push_back(j);
  }
  for (Collider* c : colliders_) {
    if (c->objectInWorld_) w.removeCollisionObject(c->object_.get());
    c->objectInWorld_ = false;
    c->owner_ = nullptr;
    c->world_ = nullptr;
    // Marked dirty so that the next world attaches the collider from scratch instead of trusting
    // links made here.
    c->structureDirty_ = true;
    waiting.push_back(c);
  }
  for (Rigidbody* b : bodies_) {
    if (b->inWorld_) w.removeRigidBody(b->body_.get());
    b->inWorld_ = false;
    // The next world fills these lists again as it attaches the colliders; entries left over would
    // appear twice.
    b->solids_.clear();
    b->triggers_.clear();
    b->rebuildDirty_ = true;
    b->world_ = nullptr;
    waiting.push_back(b);
  }
  for (WheelCollider* wc : wheels_) {
    wc->world_ = nullptr;
    waiting.push_back(wc);
  }
}

// Returns null when there is no engine or no registry yet. It looks the registry up without
// creating the need for one.
PhysicsWorld* PhysicsWorld::current() {
  if (!Engine::exists()) return nullptr;
  PhysicsRegistry* registry = Engine::current().findService<PhysicsRegistry>();
  return registry ? registry->current() : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bulletWorld() { return impl_->world; }

void PhysicsWorld::setGravity(const Vec3& g) {
  gravity_ = g;
  // preStep applies gravity only to active bodies, so a sleeping one would hang in place under the
  // new gravity if it were not woken.
  for (Rigidbody* b : bodies_) b->wakeIfSimulated();
}

// Registration.

void PhysicsWorld::add(PhysicsComponent* c) {
  // The casts are unchecked: kind_ must match the component's real type.
  switch (c->kind_) {
    case PhysicsComponent::Kind::Collider: addCollider(static_cast<Collider*>(c)); break;
    case PhysicsComponent::Kind::Body: addBody(static_cast<Rigidbody*>(c)); break;
    case PhysicsComponent::Kind::Wheel: addWheel(static_cast<WheelCollider*>(c)); break;
    case PhysicsComponent::Kind::Joint: addJoint(static_cast<ConfigurableJoint*>(c)); break;
  }
}

void PhysicsWorld::remove(PhysicsComponent* c) {
  switch (c->kind_) {
    case PhysicsComponent::Kind::Collider: removeCollider(static_cast<Collider*>(c)); break;
    case PhysicsComponent::Kind::Body: removeBody(static_cast<Rigidbody*>(c)); break;
    case PhysicsComponent::Kind::Wheel: removeWheel(static_cast<WheelCollider*>(c)); break;
    case PhysicsComponent::Kind::Joint: removeJoint(static_cast<ConfigurableJoint*>(c)); break;
  }
}

void PhysicsWorld::addCollider(Collider* c) {
  // Adding twice is harmless to the list because the world pointer serves as the membership mark.
  // Nothing is given to Bullet here, since the owning body is only looked up in syncStructure.
  if (c->world_ == this) return;
  c->world_ = this;
  c->owner_ = nullptr;
  c->structureDirty_ = true;
  colliders_.push_back(c);
}

void PhysicsWorld::removeCollider(Collider* c) {
  if (c->world_ != this) return;
  // Unlike adding, removal acts on Bullet at once, because the collider's shape and object may be
  // gone before the next step.
  detachCollider(c);
  eraseValue(colliders_, c);
  c->world_ = nullptr;
  // Ground hits are read between steps (and while time stands still): none may name a collider
  // that is about to go.
  for (WheelCollider* wc : wheels_)
    if (wc->hit_.collider == c) {
      wc->grounded_ = false;
      wc->hit_ = WheelHit{};
    }
}

void PhysicsWorld::addBody(Rigidbody* b) {
  if (b->world_ == this) return;
  b->world_ = this;
  b->rebuildDirty_ = true;
  bodies_.push_back(b);
  // Colliders below may now belong to it.
  for (Collider* c : colliders_) c->structureDirty_ = true;
}

// Releases the colliders but leaves them registered. The next syncStructure finds each a new
// owner, which may be a body further up the hierarchy, or makes it static.
void PhysicsWorld::removeBody(Rigidbody* b) {
  if (b->world_ != this) return;
  btDiscreteDynamicsWorld& w = impl_->world;
  for (Collider* c : b->triggers_) {
    if (c->objectInWorld_) w.removeCollisionObject(c->object_.get());
    c->objectInWorld_ = false;
    c->owner_ = nullptr;
    c->structureDirty_ = true;
  }
  for (Collider* c : b->solids_) {
    c->owner_ = nullptr;
    c->childIndex_ = -1;
    c->structureDirty_ = true;
  }
  b->triggers_.clear();
  b->solids_.clear();
  removeBodyFromBullet(b);
  // The body has to point at the placeholder before the old compound is freed on the next line, or
  // it would keep a dangling shape.
  b->body_->setCollisionShape(placeholderShape());
  b->compound_ = std::make_unique<btCompoundShape>(true, 0);
  b->rebuildDirty_ = true;
  eraseValue(bodies_, b);
  b->world_ = nullptr;
  for (ConfigurableJoint* j : joints_)
    if (j->builtA_ == b || j->builtB_ == b) j->dirty_ = true;
}

void PhysicsWorld::addWheel(WheelCollider* wc) {
  if (wc->world_ == this) return;
  wc->world_ = this;
  wheels_.push_back(wc);
}

void PhysicsWorld::removeWheel(WheelCollider* wc) {
  if (wc->world_ != this) return;
  eraseValue(wheels_, wc);
  wc->world_ = nullptr;
}

void PhysicsWorld::addJoint(ConfigurableJoint* j) {
  if (j->world_ == this) return;
  j->world_ = this;
  j->dirty_ = true;
  joints_.push_back(j);
}

void PhysicsWorld::removeJoint(ConfigurableJoint* j) {
  if (j->world_ != this) return;
  // The constraint leaves Bullet before the joint is forgotten, as the joint owns it.
  destroyConstraint(j);
  eraseValue(joints_, j);
  // A joint that broke in this step may still wait for its notice; it must not be reached through
  // that list after removal.
  eraseValue(brokenJoints_, j);
  j->world_ = nullptr;
}

// Structure.

Rigidbody* PhysicsWorld::findOwner(const Collider* c) const {
  // The nearest body wins, starting with the collider's own object and going up through the
  // parents. Bodies that do not belong to this world are passed over, so one that has been removed
  // no longer counts.
  for (const GameObject* g = &c->gameObject(); g; g = g->parent())
    for (const auto& comp : g->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->world_ == this) return rb;
  return nullptr;
}

void PhysicsWorld::detachCollider(Collider* c) {
  btDiscreteDynamicsWorld& w = impl_->world;
  if (c->objectInWorld_) w.removeCollisionObject(c->object_.get());
  c->objectInWorld_ = false;
  if (Rigidbody* b = c->owner_) {
    // Uses the role recorded when the collider was attached, not isTrigger(), which may have
    // changed since; the collider has to leave the list it was really put in.
    if (c->ownerAsTrigger_) {
      eraseValue(b->triggers_, c);
    } else {
      eraseValue(b->solids_, c);
      // Rebuild now: the compound must not keep a shape that may be destroyed with the collider.
      rebuildBody(b);
    }
  }
  c->owner_ = nullptr;
  c->childIndex_ = -1;
}

void PhysicsWorld::attachCollider(Collider* c, Rigidbody* owner) {
  btDiscreteDynamicsWorld& w = impl_->world;
  if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
    // Bullet cannot simulate a moving concave mesh as a dynamic shape, so such a collider falls
    // back to its convex hull. Triggers, kinematic bodies and static meshes keep the exact mesh.
    bool forced = owner && !owner->isKinematic() && !c->isTrigger() && !mesh->convex();
    // Comparing with the stored flag reports the switch once instead of at each attachment.
    if (forced && !mesh->hullForced_)
      log::error("MeshCollider on '{}': a non-convex mesh cannot move with a dynamic body; using its convex hull",
                 c->gameObject().name());
    if (forced != mesh->hullForced_) {
      mesh->hullForced_ = forced;
      // The stored shape is of the other sort now and has to be made anew by ensureShape.
      c->shapeDirty_ = true;
    }
  }
  c->owner_ = owner;
  c->ownerAsTrigger_ = owner && c->isTrigger();
  // A solid gets no object of its own. It only joins the body's list here, and rebuildBody turns
  // it into a compound child later in the same sync.
  if (owner && !c->isTrigger()) {
    owner->solids_.push_back(c);
    owner->rebuildDirty_ = true;
    return;
  }
  // An object of its own: static, or a trigger riding on a body.
  if (!c->object_) c->object_ = std::make_unique<btCollisionObject>();
  btCollisionObject* obj = c->object_.get();
  obj->setCollisionShape(c->ensureShape());
  // Without this flag Bullet would not call contactAdded for the object, and its contacts would
  // miss the averaged material and the corrected normals.
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (c->isTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  Vec3 p;
  Quat q;
  c->shapePose(p, q);
  obj->setWorldTransform(bt::pose(p, q));
  obj->setInterpolationWorldTransform(obj->getWorldTransform());
  if (owner) {
    c->link_ = PhysicsLink{PhysicsLink::Kind::Trigger, c, owner};
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    Vec3 bp;
    Quat bq;
    owner->objectPose(bp, bq);
    Quat inv = glm::inverse(bq);
    // The trigger's pose in the body's frame, from which fixedStep finds the world pose again.
    // With the body at (1, 0, 0) turned 90 degrees about Y and the trigger at (1, 0, -2), the
    // offset (0, 0, -2) turns back into a local (2, 0, 0).
    c->localPosition_ = inv * (p - bp);
    c->localRotation_ = glm::normalize(inv * q);
    owner->triggers_.push_back(c);
  } else {
    c->link_ = PhysicsLink{PhysicsLink::Kind::Static, c, nullptr};
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  obj->setCollisionFlags(flags);
  obj->setUserPointer(&c->link_);
  obj->setFriction(c->friction());
  obj->setRestitution(c->bounciness());
  w.addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Static objects never sleep-test; triggers on bodies are moved every step.
  obj->forceActivationState(owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  c->objectInWorld_ = true;
}

void PhysicsWorld::addBodyToBullet(Rigidbody* b) {
  if (b->inWorld_) return;
  // Mass and inertia have to be set before the body enters the world, because Bullet sorts bodies
  // by whether they can move when they are added.
  b->applyMassProperties();
  impl_->world.addRigidBody(b->body_.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // addRigidBody hands the world's gravity to the body; zeroing it keeps preStep the one place
  // where gravity acts.
  b->body_->setGravity(btVector3(0, 0, 0));
  b->inWorld_ = true;
  b->builtKinematic_ = b->isKinematic();
  // A kinematic body must stay awake so that its moves are noticed. One that has turned dynamic
  // has to lose that state again, or it could never fall asleep.
  if (b->isKinematic())
    b->body_->forceActivationState(DISABLE_DEACTIVATION);
  else if (b->body_->getActivationState() == DISABLE_DEACTIVATION)
    b->body_->forceActivationState(ACTIVE_TAG);
  if (b->sleepWhenAdded_) {
    b->sleepWhenAdded_ = false;
    b->sleep();
  }
}

// Constraints hold references to their bodies, so those touching b go first, even if b itself is
// not in Bullet. Their joints are marked dirty, and syncJoints builds them again once the body is
// back.
void PhysicsWorld::removeBodyFromBullet(Rigidbody* b) {
  for (ConfigurableJoint* j : joints_)
    if (j->builtA_ == b || j->builtB_ == b) {
      destroyConstraint(j);
      j->dirty_ = true;
    }
  if (!b->inWorld_) return;
  impl_->world.removeRigidBody(b->body_.get());
  b->inWorld_ = false;
}

// Takes the body out of Bullet, builds a new compound and mass frame from solids_, and puts it
// back. The activation state and the pose are read before the removal because both are needed
// afterwards.
void PhysicsWorld::rebuildBody(Rigidbody* b) {
  int state = b->body_->getActivationState();
  bool wasIn = b->inWorld_;
  Vec3 objPos;
  Quat objRot;
  if (wasIn) b->objectPose(objPos, objRot);
  // Stays asleep through a rebuild, unless it just stopped or started being kinematic.
  bool kindChanged = wasIn && b->builtKinematic_ != b->isKinematic();
  bool sleeping = wasIn && state == ISLAND_SLEEPING && !kindChanged;
  removeBodyFromBullet(b);
  // The transform decides for a body that is new here or was moved from outside; otherwise the
  // simulated pose is kept.
  if (!wasIn || b->transform().version() != b->seenVersion_) {
    objPos = b->transform().position();
    objRot = b->transform().rotation();
  }
  Quat invObj = glm::inverse(objRot);

  // Children: shapes and poses in the object's rigid frame.
  struct Child {
    btCollisionShape* shape;
    Vec3 pos;
    Quat rot;
    float volume;
    Vec3 centroid;
  };
  std::vector<Child> children;
  children.reserve(b->solids_.size());
  float totalVolume = 0;
  std::uint32_t layers = 0;
  for (std::size_t i = 0; i < b->solids_.size(); ++i) {
    Collider* c = b->solids_[i];
    Vec3 p;
    Quat q;
    c->shapePose(p, q);
    c->localPosition_ = invObj * (p - objPos);
    c->localRotation_ = glm::normalize(invObj * q);
    // Has to stay equal to the child's place in the compound, since colliderOf uses that index on
    // solids_.
    c->childIndex_ = int(i);
    Vec3 scale = c->worldScale();
    // The floor of 1e-9 keeps totalVolume above zero, so that flat or empty shapes do not cause a
    // division by zero below.
    Child ch{c->ensureShape(), c->localPosition_, c->localRotation_, std::max(c->volume(scale), 1e-9f),
             c->localPosition_ + c->localRotation_ * c->centroidInShape(scale)};
    totalVolume += ch.volume;
    layers |= 1u << (c->gameObject().layer() & 31);
    children.push_back(ch);
  }
  b->solidLayers_ = layers;

  // Mass properties: mass spread by volume, centre of mass, inertia tensor and its principal axes.
  float m = b->mass_;
  Vec3 com(0.f);
  // An average weighted by volume, assuming equal density: volumes 1 and 3 with centroids at x = 0
  // and x = 4 put the centre at x = 3.
  for (const Child& ch : children) com += ch.centroid * (ch.volume / totalVolume);
  // A centre set by the user replaces the computed one. It is given in unscaled local units, hence
  // the scale; the inertia below is then taken about that point.
  if (b->centerOfMassSet_) com = b->userCenterOfMass_ * b->transform().lossyScale();
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (const Child& ch : children) {
    float mi = m * ch.volume / totalVolume;
    btVector3 local;
    ch.shape->calculateLocalInertia(mi, local);
    btMatrix3x3 r(bt::quat(ch.rot));
    btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    // Turns the child's inertia from its own axes into the body's axes.
    tensor = tensor + r * diag * r.transpose();
    btVector3 d = bt::vec(ch.centroid - com);
    btScalar d2 = d.length2();
    // The parallel axis theorem moves the child's inertia to the common centre. A mass of 2 at d =
    // (0, 3, 0) adds 2 * 9 = 18 about x and z and nothing about y.
    tensor = tensor + btMatrix3x3(mi * (d2 - d.x() * d.x()), -mi * d.x() * d.y(), -mi * d.x() * d.z(),
                                  -mi * d.y() * d.x(), mi * (d2 - d.y() * d.y()), -mi * d.y() * d.z(),
                                  -mi * d.z() * d.x(), -mi * d.z() * d.y(), mi * (d2 - d.z() * d.z()));
  }
  Quat principal(1, 0, 0, 0);
  Vec3 moments(0.1f * m);  // no solid collider: a ball of 0.5 m radius
  if (!children.empty()) {
    btMatrix3x3 rot;
    rot.setIdentity();
    // Bullet takes inertia only as three moments along the body's axes. This leaves the moments on
    // the tensor's diagonal and the turn to the principal axes in rot.
    tensor.diagonalize(rot, btScalar(1e-7), 32);
    moments = Vec3(float(tensor[0][0]), float(tensor[1][1]), float(tensor[2][2]));
    // A lower bound keeps very thin shapes from having a near-zero moment, whose inverse would
    // blow up in the solver.
    moments = glm::max(moments, Vec3(1e-6f * m));
    principal = frameRotation(rot);
  }
  b->comPosition_ = com;
  b->comRotation_ = principal;
  // Divided by the mass, so the stored value depends only on the shape; mass_ must not be zero
  // here.
  b->inertiaPerKg_ = moments / m;

  auto compound = std::make_unique<btCompoundShape>(true, int(children.size()));
  Quat invCom = glm::inverse(principal);
  for (const Child& ch : children) {
    // Bullet treats a body's origin as its centre of mass, so the children are shifted and turned
    // into that frame. With the centre at (3, 0, 0) and unturned axes, a child at (1, 0, 0) lands
    // at (-2, 0, 0).
    Vec3 p = invCom * (ch.pos - com);
    Quat q = glm::normalize(invCom * ch.rot);
    compound->addChildShape(bt::pose(p, q), ch.shape);
  }
  // The new shape is set before the assignment below frees the old compound, so the body never
  // points at a deleted shape.
  b->body_->setCollisionShape(children.empty() ? placeholderShape() : compound.get());
  b->compound_ = std::move(compound);
  b->setBodyFromObjectPose(objPos, objRot, true);
  b->seenVersion_ = b->transform().version();

  // Continuous collision for fast bodies: sweep a sphere when a step moves more than half the
  // body's thinnest extent.
  if (!children.empty()) {
    btVector3 mn, mx;
    b->compound_->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 ext = mx - mn;
    float thin = float(std::min({ext.x(), ext.y(), ext.z()}));
    // A box 0.4 thick is swept once it moves more than 0.2 in a step, with a sphere of radius 0.08
    // that fits well inside it.
    b->body_->setCcdMotionThreshold(0.5f * thin);
    b->body_->setCcdSweptSphereRadius(0.2f * thin);
  }

  b->rebuildDirty_ = false;
  if (b->world_ == this) {
    addBodyToBullet(b);
    // Applied after the body is back in the world, because adding it does not restore the state
    // saved at the top.
    if (sleeping) b->body_->forceActivationState(ISLAND_SLEEPING);
    // A body that has just become dynamic is woken, or it might stay hanging where it was held.
    if (kindChanged && !b->isKinematic()) b->body_->activate(true);
  }
}

// Colliders come first, as attaching them marks bodies for a rebuild; bodies follow, and joints
// come last because they need the final mass frames.
void PhysicsWorld::syncStructure() {
  if (Physics::matrixRevision() != matrixRevision_ || Rigidbody::ignoreRevision_ != ignoreRevision_) {
    matrixRevision_ = Physics::matrixRevision();
    ignoreRevision_ = Rigidbody::ignoreRevision_;
    refilterPairs();
  }
  btDiscreteDynamicsWorld& w = impl_->world;
  // An empty world starts over: the broadphase's tree and the solver keep traces of earlier bodies
  // (the order pairs are met in), and a scene loaded again must play as it did the first time.
  if (w.getNumCollisionObjects() == 0) {
    impl_->broadphase.resetPool(&impl_->dispatcher);
    impl_->solver.reset();
  }
  for (Collider* c : colliders_) {
    std::uint64_t version = c->transform().version();
    // Most colliders leave here: nothing was marked and their transform has not changed since it
    // was last seen.
    if (!c->structureDirty_ && !c->shapeDirty_ && version == c->seenVersion_) continue;
    Rigidbody* owner = findOwner(c);
    bool asTrigger = owner && c->isTrigger();
    bool onObject = !owner || asTrigger;
    // Owner and role decide which list and which kind of object the collider belongs to, so a
    // change in either means detaching and attaching anew, not just moving.
    bool reattach = c->structureDirty_ || owner != c->owner_ || asTrigger != c->ownerAsTrigger_ ||
                    (onObject && !c->objectInWorld_);
    if (auto* mesh = dynamic_cast<MeshCollider*>(c))
      if (mesh->hullForced_ != (owner && !owner->isKinematic() && !c->isTrigger() && !mesh->convex())) reattach = true;
    Vec3 scale = c->worldScale();
    bool reshape = c->shapeDirty_ || glm::any(glm::notEqual(scale, c->shapeScale_));
    if (reattach) {
      detachCollider(c);
      attachCollider(c, owner);
    } else if (onObject) {
      btCollisionObject* obj = c->object_.get();
      if (reshape) {
        // Leaving the world drops the object's cached pairs and contacts, which were made for the
        // old shape and must not be used with the new one.
        w.removeCollisionObject(obj);
        obj->setCollisionShape(c->ensureShape());
        w.addCollisionObject(obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        obj->forceActivationState(owner ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      }
      Vec3 p;
      Quat q;
      c->shapePose(p, q);
      // For a trigger on a body only the relative pose is stored; fixedStep places the object
      // itself just before stepping.
      if (owner) {
        Vec3 bp;
        Quat bq;
        owner->objectPose(bp, bq);
        Quat inv = glm::inverse(bq);
        c->localPosition_ = inv * (p - bp);
        c->localRotation_ = glm::normalize(inv * q);
      } else {
        obj->setWorldTransform(bt::pose(p, q));
        obj->setInterpolationWorldTransform(obj->getWorldTransform());
        // The world does not refresh the boxes of resting objects by itself, so a moved static
        // collider would go on being found at its old place.
        w.updateSingleAabb(obj);
      }
    } else {
      // A solid child of a body: rebuild the compound when its pose relative to the body changed.
      Vec3 p, bp;
      Quat q, bq;
      c->shapePose(p, q);
      owner->objectPose(bp, bq);
      // When the body's transform was moved too, Bullet does not know its new pose until preStep.
      // Comparing with the old pose would take a move of the whole object for a shift of the
      // collider and rebuild for nothing.
      if (owner->transform().version() != owner->seenVersion_) {
        bp = owner->transform().position();
        bq = owner->transform().rotation();
      }
      Quat inv = glm::inverse(bq);
      Vec3 lp = inv * (p - bp);
      Quat lq = glm::normalize(inv * q);
      // The absolute value is needed because q and -q are the same rotation. The limits, 1e-5 in
      // length and roughly a thousandth of a radian in angle, absorb rounding from the world-space
      // round trip.
      if (reshape || glm::length(lp - c->localPosition_) > 1e-5f || std::fabs(glm::dot(lq, c->localRotation_)) < 1.f - 1e-7f)
        owner->rebuildDirty_ = true;
    }
    c->structureDirty_ = false;
    c->seenVersion_ = version;
  }
  for (Rigidbody* b : bodies_) {
    if (b->rebuildDirty_) {
      rebuildBody(b);
      continue;
    }
    std::uint32_t layers = 0;  // layers may change at any time
    for (Collider* c : b->solids_) layers |= 1u << (c->gameObject().layer() & 31);
    // Bodies that were not rebuilt still need a fresh layer set, because the pair filter reads
    // this cached value.
    b->solidLayers_ = layers;
  }
  syncJoints();
}

void PhysicsWorld::refilterPairs() {
  btOverlappingPairCache* cache = impl_->broadphase.getOverlappingPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  // Collected first and removed afterwards, since removing a pair reorders the array being walked.
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> drop;
  for (int i = 0; i < pairs.size(); ++i)
    if (!PhysicsWorld::PairFilter::objectsMayCollide(static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject),
                                              static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject)))
      drop.emplace_back(pairs[i].m_pProxy0, pairs[i].m_pProxy1);
  for (auto& [a, b] : drop) cache->removeOverlappingPair(a, b, &impl_->dispatcher);
}

// Stepping.

void PhysicsWorld::preStep(float dt) {
  for (Rigidbody* b : bodies_) {
    // A body outside Bullet keeps its pending moves and accelerations until it is in.
    if (!b->inWorld_) continue;
    btRigidBody* body = b->body_.get();
    b->preStepVelocity_ = b->velocity();
    // A version other than the recorded one means the transform was written from outside since the
    // last step; postStep records its own writes, so they do not count.
    bool moved = b->transform().version() != b->seenVersion_;
    if (b->isKinematic()) {
      if (moved || b->hasMovePosition_ || b->hasMoveRotation_) {
        // Later sources override earlier ones: the body's pose, then a moved transform, then the
        // requested targets. Position and rotation are chosen separately, so a requested position
        // keeps the current rotation.
        Vec3 p = moved ? b->transform().position() : b->position();
        Quat q = moved ? b->transform().rotation() : b->rotation();
        if (b->hasMovePosition_) p = b->movePosition_;
        if (b->hasMoveRotation_) q = b->moveRotation_;
        b->setBodyFromObjectPose(p, q, false);
        // Only a requested move has to be written back by postStep; a pose that came from the
        // transform is already there.
        b->kinematicMoved_ = b->hasMovePosition_ || b->hasMoveRotation_;
        body->forceActivationState(DISABLE_DEACTIVATION);
      }
    } else {
      if (moved) {
        b->setBodyFromObjectPose(b->transform().position(), b->transform().rotation(), true);
        // A body put somewhere else must wake, or it could sleep on in mid-air.
        body->activate(true);
      }
      if (b->hasMovePosition_ || b->hasMoveRotation_) {
        Vec3 p = b->hasMovePosition_ ? b->movePosition_ : b->position();
        Quat q = b->hasMoveRotation_ ? b->moveRotation_ : b->rotation();
        b->setBodyFromObjectPose(p, q, true);
        body->activate(true);
      }
      if (body->isActive()) {
        Vec3 lf = bt::vec(body->getLinearFactor());
        Vec3 af = bt::vec(body->getAngularFactor());
        // The implicit form of damping only shrinks the velocity, however large the drag or the
        // step. With drag 2 and dt 0.02, a speed of 10 becomes 10 / 1.04, about 9.62.
        Vec3 v = b->velocity() / (1.f + b->drag_ * dt);
        Vec3 av = b->angularVelocity() / (1.f + b->angularDrag_ * dt);
        // The linear factor is zero on frozen axes, so neither gravity nor pending accelerations
        // build up speed there.
        if (b->useGravity_) v += gravity_ * dt * lf;
        v += b->pendingAcceleration_ * dt * lf;
        av += b->pendingAngularAcceleration_ * dt * af;
        // The cap holds through the step too: an impulse applied since the last step must not
        // reach the solver at full spin (a body spun into the ground would be thrown off it).
        if (float spin = glm::length(av); spin > b->maxAngularVelocity_) av *= b->maxAngularVelocity_ / spin;
        body->setLinearVelocity(bt::vec(v));
        body->setAngularVelocity(bt::vec(av));
      }
    }
    // Accelerations and move requests last for a single step, and are dropped for sleeping bodies
    // too.
    b->pendingAcceleration_ = Vec3(0.f);
    b->pendingAngularAcceleration_ = Vec3(0.f);
    b->hasMovePosition_ = b->hasMoveRotation_ = false;
    b->seenVersion_ = b->transform().version();
  }
}

void PhysicsWorld::postStep(float) {
  for (Rigidbody* b : bodies_) {
    if (!b->inWorld_) continue;
    btRigidBody* body = b->body_.get();
    if (b->isKinematic()) {
      // Nothing to write back: the body stood still or took its pose from the transform.
      if (!b->kinematicMoved_) continue;
      b->kinematicMoved_ = false;
    } else {
      // A sleeping body has not moved, so its transform is left alone and its version does not
      // change.
      if (!body->isActive()) continue;
      // Frozen axes stay exactly still; spin is capped.
      btVector3 v = body->getLinearVelocity() * body->getLinearFactor();
      btVector3 av = body->getAngularVelocity() * body->getAngularFactor();
      btScalar speed = av.length();
      if (speed > b->maxAngularVelocity_) av *= b->maxAngularVelocity_ / speed;
      body->setLinearVelocity(v);
      body->setAngularVelocity(av);
    }
    Vec3 p;
    Quat q;
    b->objectPose(p, q);
    b->transform().setPositionAndRotation(p, q);
    // Recorded after the write, or the next preStep would take this update for a move from outside
    // and teleport the body.
    b->seenVersion_ = b->transform().version();
    // Moving the body's transform also changes the versions of colliders below it. Noting them
    // lets syncStructure skip colliders that merely rode along.
    for (Collider* c : b->solids_) c->seenVersion_ = c->transform().version();
    for (Collider* c : b->triggers_) c->seenVersion_ = c->transform().version();
  }
}

void PhysicsWorld::fixedStep(float dt) {
  // A step without time does nothing at all, so changes in structure wait as well.
  if (dt <= 0) return;
  syncStructure();
  preStep(dt);
  PhysicsWorld::Wheels::run(*this, dt);
  // Triggers riding on bodies take the bodies' poses at the start of the step.
  for (Rigidbody* b : bodies_) {
    if (b->triggers_.empty() || !b->inWorld_) continue;
    Vec3 bp;
    Quat bq;
    b->objectPose(bp, bq);
    for (Collider* c : b->triggers_)
      if (c->objectInWorld_) c->object_->setWorldTransform(bt::pose(bp + bq * c->localPosition_, bq * c->localRotation_));
  }
  // With zero substeps Bullet advances by exactly dt in one go, without its own time accumulator
  // or interpolation.
  impl_->world.stepSimulation(dt, 0);
  ++steps_;
  // The transforms are up to date before the contact and break handlers run, so these see the
  // poses after the step.
  postStep(dt);
  checkJointBreaks(dt);
  contacts_->gather(impl_->dispatcher);
  contacts_->dispatch();

  // Break notices after the contacts, then the broken joints go.
  std::vector<ConfigurableJoint*> broken;
  // The list is swapped out so that handlers work against an empty brokenJoints_. The joints are
  // held by Ref and looked up again, because an earlier handler may have destroyed a later one.
  broken.swap(brokenJoints_);
  std::vector<Ref<ConfigurableJoint>> refs(broken.begin(), broken.end());
  for (Ref<ConfigurableJoint>& ref : refs) {
    ConfigurableJoint* j = ref.get();
    if (!j) continue;
    // Listeners get the joint's limit, not the measured load, also when it was the torque that
    // broke it.
    float force = j->breakForce_;
    j->jointBroken.raise(force);
    // Gathered before the first call, since a listener may add or remove components on the object
    // while it runs.
    std::vector<Ref<Component>> listeners;
    for (const auto& comp : j->gameObject().components())
      if (dynamic_cast<IJointBreakListener*>(comp.get())) listeners.emplace_back(comp.get());
    for (Ref<Component>& l : listeners)
      if (Component* c = l.get()) dynamic_cast<IJointBreakListener*>(c)->onJointBreak(force);
    if (ConfigurableJoint* still = ref.get()) GameObject::destroy(still);
  }
}

// Joints.

void PhysicsWorld::destroyConstraint(ConfigurableJoint* j) {
  if (!j->constraint_) return;
  // Bullet only holds a raw pointer, so the constraint leaves the world before it is freed.
  impl_->world.removeConstraint(j->constraint_.get());
  j->constraint_.reset();
  j->builtA_ = j->builtB_ = nullptr;
}

void PhysicsWorld::syncJoints() {
  for (ConfigurableJoint* j : joints_) {
    if (j->broken_) continue;
    Rigidbody* a = j->getComponent<Rigidbody>();
    // A body that Bullet does not hold yet cannot carry a constraint.
    if (a && (a->world_ != this || !a->inWorld_)) a = nullptr;
    Rigidbody* bRef = j->connectedBody_.get();
    Rigidbody* b = bRef && bRef->world_ == this && bRef->inWorld_ ? bRef : nullptr;
    // A connected body that is enabled but not yet in the world is waited for. Without this the
    // joint would be tied to the world instead, which is what happens when no body is connected or
    // the connected one is disabled.
    bool waitForB = bRef && !b && bRef->isActiveAndEnabled();
    // Needs an existing constraint, so a joint that could not be built is tried again at each
    // sync.
    if (!j->dirty_ && j->constraint_ && j->builtA_ == a && j->builtB_ == b) continue;
    destroyConstraint(j);
    j->dirty_ = false;
    if (!a || waitForB || a == b) {
      if (!a && !j->getComponent<Rigidbody>())
        log::error("ConfigurableJoint on '{}' needs a Rigidbody on its object", j->gameObject().name());
      continue;
    }
    // The joint frame in world space now; each body keeps it in its own frame.
    const Transform& t = j->transform();
    Vec3 x = glm::normalize(j->axis_);
    // Removes the part of the second axis that lies along the first: x = (1, 0, 0) and (1, 1, 0)
    // leave (0, 1, 0).
    Vec3 y = j->secondaryAxis_ - x * glm::dot(x, j->secondaryAxis_);
    // Parallel axes leave nothing to work with, so world up stands in, or world X when the first
    // axis itself points nearly up or down.
    if (glm::length(y) < 1e-6f) y = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    y = glm::normalize(y - x * glm::dot(x, y));
    Vec3 z = glm::cross(x, y);
    Quat axes = glm::quat_cast(Mat3(x, y, z));
    btTransform world = bt::pose(t.transformPoint(j->anchor_), glm::normalize(t.rotation() * axes));
    // Relative to the centre of mass, not the object's origin, because that is the frame of a
    // Bullet body. A rebuild may shift it, which is why rebuilding a body discards its
    // constraints.
    btTransform inA = a->body_->getCenterOfMassTransform().inverse() * world;
    if (b) {
      btTransform inB = b->body_->getCenterOfMassTransform().inverse() * world;
      j->constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body_, *b->body_, inA, inB, RO_XYZ);
    } else {
      j->constraint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*a->body_, inA, RO_XYZ);
    }
    j->builtA_ = a;
    j->builtB_ = b;
    // The solver writes the loads into this buffer, from which checkJointBreaks reads them after
    // the step.
    j->constraint_->setJointFeedback(j->feedback_.get());
    j->constraint_->enableFeedback(true);
    j->applyLimits();
    // The last argument turns off collisions between the two joined bodies.
    impl_->world.addConstraint(j->constraint_.get(), true);
  }
}

void PhysicsWorld::checkJointBreaks(float) {
  for (ConfigurableJoint* j : joints_) {
    if (!j->constraint_ || j->broken_) continue;
    Rigidbody* a = j->builtA_;
    const btJointFeedback& fb = *j->feedback_;
    // With one body the constraint holds it as its second body against the world.
    bool single = j->builtB_ == nullptr;
    Vec3 f = bt::vec(single ? fb.m_appliedForceBodyB : fb.m_appliedForceBodyA);
    Vec3 tc = bt::vec(single ? fb.m_appliedTorqueBodyB : fb.m_appliedTorqueBodyA);
    Vec3 anchor = j->transform().transformPoint(j->anchor_);
    Vec3 r = anchor - bt::vec(a->body_->getCenterOfMassPosition());
    j->currentForce_ = f;
    // The reported torque is about the centre of mass; taking away the force's lever arm gives the
    // torque at the anchor. With f = (0, 10, 0) and r = (2, 0, 0), a torque of (0, 0, 20) comes
    // only from the force and leaves zero.
    j->currentTorque_ = tc - glm::cross(r, f);
    // A load equal to the limit still holds.
    if (glm::length(j->currentForce_) > j->breakForce_ || glm::length(j->currentTorque_) > j->breakTorque_) {
      // The constraint goes at once so that the bodies are free in the next step, while the joint
      // itself stays until fixedStep has sent the notices. The broken_ mark keeps syncJoints from
      // building it again.
      destroyConstraint(j);
      j->broken_ = true;
      brokenJoints_.push_back(j);
    }
  }
}

}  // namespace engine
