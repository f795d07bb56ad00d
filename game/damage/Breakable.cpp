#include "game/damage/Breakable.h"

#include <functional>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Settings.h"
#include "game/vehicle/CarRefrences.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

constexpr float kThrowScale = 50.f;       // × the vehicle's velocity and spin given to a released piece
constexpr float kLooseThrowScale = 10.f;  // × the handed-over velocity given to a loose part
constexpr float kPartMass = 1.f;          // kg
constexpr float kTyreMass = 5.f;          // kg
constexpr float kCrashVolumeSpeed = 20.f;  // m/s of vehicle speed for full crash volume

// The triangles an object shows: its own mesh, or (for a model built of children, like a wheel) the
// meshes of its descendants in its own frame.
void collectMesh(const GameObject& root, std::vector<Vec3>& vertices, std::vector<std::uint32_t>& indices) {
  auto append = [&](const engine::Mesh& mesh, const engine::Mat4& toRoot) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    for (const Vec3& p : mesh.positions) vertices.push_back(Vec3(toRoot * engine::Vec4(p, 1.f)));
    for (std::uint32_t i : mesh.indices) indices.push_back(base + i);
  };
  if (auto* own = root.getComponent<engine::MeshRenderer>(); own && own->mesh) {
    append(*own->mesh, engine::Mat4(1.f));
    return;
  }
  engine::Mat4 worldToRoot = root.transform().worldToLocalMatrix();
  for (engine::MeshRenderer* r : root.getComponentsInChildren<engine::MeshRenderer>())
    if (r->mesh) append(*r->mesh, worldToRoot * r->transform().localToWorldMatrix());
}

// The object's mesh collider, added when it has none; one without triangles (added in code, or
// copied from one that was) takes the object's visible mesh.
engine::MeshCollider* takeOrAddMeshCollider(GameObject& go, bool convexWhenAdded) {
  auto* collider = go.getComponent<engine::MeshCollider>();
  if (!collider) {
    collider = go.addComponent<engine::MeshCollider>();
    collider->setConvex(convexWhenAdded);
  }
  if (collider->vertices().empty()) {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    collectMesh(go, vertices, indices);
    if (vertices.empty())
      engine::log::error("'{}' shows no mesh to build its collider from", go.path());
    else
      collider->setMesh(std::move(vertices), std::move(indices));
  }
  return collider;
}

// A copy of the spark effect under `parent`, at its origin, playing.
void playSpark(const engine::ParticleSystem* spark, engine::Transform& parent) {
  if (!spark) return;
  GameObject* copy = engine::Resources::clone(spark->gameObject(), &parent);
  if (!copy) return;
  copy->transform().setLocalPosition(Vec3(0.f));
  copy->setActive(true);
  if (auto* ps = copy->getComponent<engine::ParticleSystem>()) ps->play();
}

float speedOf(const Rigidbody* car) { return car ? glm::length(car->velocity()) : 0.f; }

void playCrash(const Rigidbody* car) {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(Audios::CarCrash, speedOf(car) / kCrashVolumeSpeed);
}

// Sends a released piece off with the vehicle's motion: over one step the force adds
// kThrowScale × v × step / mass, the vehicle's own velocity for a 1 kg part at the 0.02 s step.
void throwPiece(Rigidbody& body, Rigidbody* car, float mass) {
  body.setUseGravity(true);
  body.setIsKinematic(false);
  body.setMass(mass);
  if (!car) return;
  // The piece starts inside the vehicle's hull: contacts between the two would kick both apart.
  body.ignoreCollisionsWith(*car);
  body.addForce(car->velocity() * kThrowScale, engine::ForceMode::Force);
  body.setAngularVelocity(car->angularVelocity() * kThrowScale);
}

engine::ParticleSystem* registrySpark() {
  return ReferenceManger::Instance ? ReferenceManger::Instance->spark.get() : nullptr;
}

}  // namespace

void Breakable::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("hitsRequired", &Breakable::hitsRequired);
  f.field("_hitCount", &Breakable::_hitCount);
  f.field("isBroken", &Breakable::isBroken);
  f.field("_canDetach", &Breakable::_canDetach);
  f.field("_collider", &Breakable::_collider);
  f.field("_car", &Breakable::_car);
  f.field("_body", &Breakable::_body);
  f.field("spark", &Breakable::spark);
  f.field("lastHitTime", &Breakable::lastHitTime, "s");
  f.field("_hitDelay", &Breakable::_hitDelay, "s");
  f.field("siblings", &Breakable::siblings);
}

void Breakable::setCar(engine::Rigidbody* body) { _car = body; }

bool Breakable::CanDetach() const {
  if (!_car || _hitCount < hitsRequired - 1) return false;
  // The breaking hit obeys the hit delay too: several contacts of one collision count as one hit.
  return _hitCount == 0 || engine::Time::time() >= double(lastHitTime) + _hitDelay;
}

bool Breakable::CanAdd() {
  double now = engine::Time::time();
  if (now < double(lastHitTime) + _hitDelay) return false;
  lastHitTime = static_cast<float>(now);
  return true;
}

void Breakable::onEnable() {
  _collider = takeOrAddMeshCollider(gameObject(), true);
  _body = getComponent<Rigidbody>();
  _collider->setIsTrigger(false);
  if (!spark) spark = registrySpark();
}

void Breakable::start() {
  // The vehicle this part belongs to; the play vehicle's when it sits on none.
  CarRefrences* refs = getComponentInParent<CarRefrences>(true);
  if (!refs) refs = CarRefrences::Instance;
  if (refs && !_car) _car = refs->getComponent<Rigidbody>();
}

void Breakable::Detach() {
  if (isBroken) return;  // also ends a sibling cycle
  isBroken = true;
  for (const engine::Ref<Breakable>& s : siblings)
    if (Breakable* sibling = s.get(); sibling && sibling->gameObject().activeInHierarchy()) sibling->Detach();

  Rigidbody* body = _body ? _body.get() : gameObject().addComponent<Rigidbody>();
  _body = body;
  body->setUseGravity(true);
  body->setIsKinematic(false);
  playSpark(spark.get(), transform());
  transform().setParent(nullptr, true);
  playCrash(_car.get());
  throwPiece(*body, _car.get(), kPartMass);
}

void BreakableTyres::describe(engine::Fields& f) {
  Breakable::describe(f);
  f.field("wheelRef", &BreakableTyres::wheelRef);
  f.field("crashMagnitudeThreshold", &BreakableTyres::crashMagnitudeThreshold, "m/s");
}

void BreakableTyres::onEnable() {
  _body = getComponent<Rigidbody>();
  if (!spark) spark = registrySpark();
  EventManager::OnJump.add(this, &BreakableTyres::onJump);
}

void BreakableTyres::onDisable() { EventManager::OnJump.remove(this, &BreakableTyres::onJump); }

void BreakableTyres::onJump() {
  // Solid only once the vehicle is off the ramp, so that the tyre does not scrape the run-up.
  invoke(
      [this] {
        _collider = takeOrAddMeshCollider(gameObject(), true);
        _collider->setIsTrigger(false);
      },
      kSolidDelay);
}

void BreakableTyres::Detach() {
  if (isBroken || speedOf(_car.get()) < crashMagnitudeThreshold) return;
  isBroken = true;
  if (wheelRef) wheelRef->setActive(false);

  // The copy flies in the tyre's place; the tyre itself is switched off below, so the copy carries
  // the body and the spark.
  engine::Transform* parent = transform().parent();
  GameObject* copy = engine::Resources::clone(gameObject(), parent);
  if (!copy) return;
  copy->transform().setLocalPosition(transform().localPosition());
  copy->transform().setLocalRotation(transform().localRotation());
  copy->transform().setLocalScale(transform().localScale());
  copy->transform().setParent(nullptr, true);
  copy->setActive(true);
  if (auto* again = copy->getComponent<BreakableTyres>()) GameObject::destroy(again);
  takeOrAddMeshCollider(*copy, true)->setIsTrigger(false);

  Rigidbody* body = copy->getOrAddComponent<Rigidbody>();
  playSpark(spark.get(), copy->transform());
  playCrash(_car.get());
  throwPiece(*body, _car.get(), kTyreMass);
  dropWheel();
  gameObject().setActive(false);
}

void BreakableTyres::dropWheel() {
  // The running wheel that wore this tyre carries the vehicle no more: without it the vehicle
  // would roll on at full suspension on a wheel that is not there.
  auto* car = getComponentInParent<C_CarController>(true);
  if (!car || !wheelRef) return;
  for (C_CarController::Wheel& w : car->wheels)
    if (w.wheelCollider && w.wheelModel.get() == &wheelRef->transform()) w.wheelCollider->setEnabled(false);
}

void DeAttachAbles::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("velocity", &DeAttachAbles::velocity, "m/s");
  f.field("angularVelocity", &DeAttachAbles::angularVelocity, "rad/s");
}

void DeAttachAbles::onEnable() {
  if (!released_) invoke([this] { release(); }, kReleaseDelay);
}

void DeAttachAbles::release() {
  if (released_) return;
  released_ = true;
  engine::Transform* parent = transform().parent();
  Rigidbody* vehicle = parent ? parent->gameObject().getComponentInParent<Rigidbody>() : nullptr;
  Rigidbody* body = getOrAddComponent<Rigidbody>();
  body->setUseGravity(true);
  body->setIsKinematic(false);
  if (vehicle && vehicle != body) body->ignoreCollisionsWith(*vehicle);
  engine::MeshCollider* collider = takeOrAddMeshCollider(gameObject(), true);
  collider->setConvex(true);
  collider->setIsTrigger(false);
  transform().setParent(nullptr, true);
  body->addForce(velocity * kLooseThrowScale, engine::ForceMode::Force);
  body->setAngularVelocity(angularVelocity);
}

void ChildComponentsCollector::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rigidbodies", &ChildComponentsCollector::rigidbodies);
  f.field("characterJoints", &ChildComponentsCollector::characterJoints);
  f.field("capsuleColliders", &ChildComponentsCollector::capsuleColliders);
}

void ChildComponentsCollector::CollectComponents() {
  rigidbodies.clear();
  characterJoints.clear();
  capsuleColliders.clear();
  std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
    for (int i = 0; i < t.childCount(); ++i) {
      GameObject& go = t.child(i)->gameObject();
      rigidbodies.emplace_back(go.getOrAddComponent<Rigidbody>());
      auto* joint = go.getComponent<engine::ConfigurableJoint>();
      if (!joint) {
        using engine::ConfigurableJointMotion;
        joint = go.addComponent<engine::ConfigurableJoint>([&](engine::ConfigurableJoint& j) {
          j.setConnectedBody(t.gameObject().getComponentInParent<Rigidbody>(true));
          j.setXMotion(ConfigurableJointMotion::Locked);
          j.setYMotion(ConfigurableJointMotion::Locked);
          j.setZMotion(ConfigurableJointMotion::Locked);
          j.setAngularXMotion(ConfigurableJointMotion::Limited);
          j.setAngularYMotion(ConfigurableJointMotion::Limited);
          j.setAngularZMotion(ConfigurableJointMotion::Limited);
          j.lowAngularXLimit.limit = -20.f;  // twist
          j.highAngularXLimit.limit = 70.f;
          j.angularYLimit.limit = 40.f;  // swing
          j.angularZLimit.limit = 40.f;
        });
      }
      characterJoints.emplace_back(joint);
      capsuleColliders.emplace_back(go.getOrAddComponent<engine::CapsuleCollider>());
      walk(go.transform());
    }
  };
  walk(transform());
  engine::log::debug("Components collected and assigned to arrays.");
}

void ChildComponentsCollector::start() {
  for (const engine::Ref<Rigidbody>& rb : rigidbodies)
    if (rb) rb->gameObject().setActive(false);
}

void C_Obstable::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("isSleeping", &C_Obstable::isSleeping);
}

void C_Obstable::awake() {
  if (!isSleeping) return;
  if (auto* body = getComponentInChildren<Rigidbody>(true)) body->sleep();
}

void C_Obstable::start() {
  std::shared_ptr<C_Settings> settings = C_Settings::Get();
  const std::string layerName = settings ? settings->obstacleLayer : C_Settings{}.obstacleLayer;
  if (layerName.empty()) {
    engine::log::error(
        "Obstacle Layer is missing in Settings. Go to Wreckline --> Edit Settings, and set the layer of Obstacle.");
    return;
  }
  std::vector<GameObject*> objects;
  std::function<void(GameObject&)> gather = [&](GameObject& go) {
    objects.push_back(&go);
    for (int i = 0; i < go.transform().childCount(); ++i) gather(go.transform().child(i)->gameObject());
  };
  gather(gameObject());
  int layer = engine::Layers::nameToLayer(layerName);
  if (layer < 0) {
    engine::log::error("Layer \"{}\" does not exist. Create a layer named \"{}\" for the obstacles.", layerName,
                       layerName);
    engine::log::error(
        "From now on, ''Setting Tags and Layers'' disabled! You can enable this when you created this layer.");
    layer = engine::Layers::Default;
  }
  for (GameObject* go : objects) go->setLayer(layer);
}

void C_Fragments::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rigid", &C_Fragments::rigid);
}

void C_Fragments::awake() {
  rigid = getComponent<Rigidbody>();
  if (rigid) rigid->sleep();
}

void C_Fragments::onCollisionEnter(const engine::Collision& collision) {
  if (!rigid || glm::length(collision.relativeVelocity) < kMinWakeSpeed) return;
  // Fragments resting against each other stay put: by layer, and by component where a fragment
  // was left on another layer.
  const GameObject* other = collision.gameObject;
  if (other && other->layer() == engine::Layers::nameToLayer("Fragment")) return;
  if (other && other->getComponentInParent<C_Fragments>(true)) return;
  rigid->setIsKinematic(false);
  rigid->wakeUp();
}

}  // namespace game
