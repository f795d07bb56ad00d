/*
 * Runs the play vehicle from the ramp through take-off to the crash. fixedUpdate turns motorInput
 * into wheel torque and braking; update poses the wheel models and measures the slip that drives
 * the particles. Entering a launcher's trigger runs TakeOff, which enables flight and input and
 * raises OnJump; this class listens to that event itself and later cuts the throttle and changes
 * the suspension. A collision while the vehicle is not controllable leads to crash, which takes
 * input away and gives the joints back the freedom that prepareJoints saved and locked in awake.
 */
#include "game/vehicle/C_CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/SteeringWheel.h"
#include "game/economy/UserPrefs.h"
#include "game/camera/CarFollowCam.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/pickups/Interactables.h"
#include "game/vehicle/C_Launcher.h"
#include "game/vehicle/C_Settings.h"
#include "game/vehicle/CarRefrences.h"
#include "game/vehicle/FlyHandler.h"
#include "game/vehicle/InputManagerCar.h"

namespace engine {

// Only these four members are stored. A wheel's side, rotation, slip and particles are worked out
// at run time.
nlohmann::json FieldCodec<game::C_CarController::Wheel>::write(const game::C_CarController::Wheel& w) {
  return {{"wheelCollider", FieldCodec<Ref<WheelCollider>>::write(w.wheelCollider)},
          {"wheelModel", FieldCodec<Ref<Transform>>::write(w.wheelModel)},
          {"canTorque", w.canTorque},
          {"canBrake", w.canBrake}};
}

// Members absent from the object keep the value already in out. An unknown key fails the read, so
// a misspelt member is reported rather than ignored; members read before a failure stay written.
bool FieldCodec<game::C_CarController::Wheel>::read(const nlohmann::json& v, game::C_CarController::Wheel& out,
                                                    FieldReadContext& ctx) {
  if (!v.is_object()) return ctx.fail("expected a wheel object, got " + detail::jsonKind(v));
  for (const auto& [key, item] : v.items()) {
    bool ok;
    if (key == "wheelCollider") ok = FieldCodec<Ref<WheelCollider>>::read(item, out.wheelCollider, ctx);
    else if (key == "wheelModel") ok = FieldCodec<Ref<Transform>>::read(item, out.wheelModel, ctx);
    else if (key == "canTorque") ok = FieldCodec<bool>::read(item, out.canTorque, ctx);
    else if (key == "canBrake") ok = FieldCodec<bool>::read(item, out.canBrake, ctx);
    else return ctx.fail("unknown wheel member '" + key + "' (expected wheelCollider, wheelModel, canTorque, canBrake)");
    // Puts the member's name in front of the nested error, so the message tells which part of the
    // wheel was wrong.
    if (!ok) return ctx.fail(key + ": " + ctx.error);
  }
  return true;
}

// The joint motions saved by prepareJoints are left out; they are taken from the joint itself on
// each awake.
nlohmann::json FieldCodec<game::C_CarController::DetachableJoint>::write(const game::C_CarController::DetachableJoint& j) {
  return {{"joint", FieldCodec<Ref<ConfigurableJoint>>::write(j.joint)}, {"strength", j.strength}};
}

// Follows the rules of the wheel reader: absent members keep their value, unknown ones fail.
bool FieldCodec<game::C_CarController::DetachableJoint>::read(const nlohmann::json& v,
                                                              game::C_CarController::DetachableJoint& out,
                                                              FieldReadContext& ctx) {
  if (!v.is_object()) return ctx.fail("expected a joint object, got " + detail::jsonKind(v));
  for (const auto& [key, item] : v.items()) {
    bool ok;
    if (key == "joint") ok = FieldCodec<Ref<ConfigurableJoint>>::read(item, out.joint, ctx);
    else if (key == "strength") ok = FieldCodec<int>::read(item, out.strength, ctx);
    else return ctx.fail("unknown joint member '" + key + "' (expected joint, strength)");
    if (!ok) return ctx.fail(key + ": " + ctx.error);
  }
  return true;
}

}  // namespace engine

namespace game {

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kSubstepThreshold = 10.f;  // m/s
constexpr int kSubsteps = 5;
constexpr float kWheelMass = 100.f;       // kg
constexpr float kSkidLineDelay = 2.f;     // s after the first frame
constexpr float kSecondRelease = 0.15f;   // s after take-off
constexpr float kSuspensionDelay = 0.5f;  // s after OnJump
constexpr float kSuspensionTime = 0.25f;  // s

// Overwrites the layer of the root and every descendant, so a child that needs a layer of its own
// must get it afterwards.
void setLayerOfAll(engine::GameObject& root, int layer) {
  root.setLayer(layer);
  for (int i = 0; i < root.transform().childCount(); ++i) setLayerOfAll(root.transform().child(i)->gameObject(), layer);
}
}  // namespace

void C_CarController::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("carType", &C_CarController::carType);
  f.field("canPurchase", &C_CarController::canPurchase);
  f.field("COM", &C_CarController::COM);
  f.field("isControllable", &C_CarController::isControllable);
  f.field("isCrashed", &C_CarController::isCrashed);
  f.field("skidParticleLeft", &C_CarController::skidParticleLeft);
  f.field("skidParticleRight", &C_CarController::skidParticleRight);
  f.field("skidLineLeft", &C_CarController::skidLineLeft);
  f.field("skidLineRight", &C_CarController::skidLineRight);
  f.field("fullBoostTrail", &C_CarController::fullBoostTrail);
  f.field("ropeCenter", &C_CarController::ropeCenter);
  f.field("wheels", &C_CarController::wheels);
  f.field("detachableJoints", &C_CarController::detachableJoints);
  f.field("carTorqueMultiplyer", &C_CarController::carTorqueMultiplyer);
  f.field("motorTorque", &C_CarController::motorTorque, "N·m");
  f.field("boostTorque", &C_CarController::boostTorque);
  f.field("brakeTorque", &C_CarController::brakeTorque, "N·m");
  f.field("motorInput", &C_CarController::motorInput);
  f.field("speed", &C_CarController::speed, "km/h");
  f.field("totalSlip", &C_CarController::totalSlip);
  f.field("boostParticles", &C_CarController::boostParticles);
  f.field("contactParticles", &C_CarController::contactParticles);
  f.field("wheelParticles", &C_CarController::wheelParticles);
  f.field("speedingParticles", &C_CarController::speedingParticles);
  f.field("engineRev", &C_CarController::engineRev);
  f.observe("_boostRemaining", &C_CarController::_boostRemaining, "s");
  f.observe("_boostTimePU", &C_CarController::_boostTimePU, "s");
  f.computed<C_CarController>("launchBoosting", [](const C_CarController& c) { return static_cast<bool>(c._fullBoostCoroutine); });
  f.computed<C_CarController>("lateralBoosting", [](const C_CarController& c) { return static_cast<bool>(c._lateralBoost); });
  f.computed<C_CarController>("powerUpBoosting", [](const C_CarController& c) { return static_cast<bool>(c._boostRoutinePU); });
}

// Sets up the body, layers, wheels, particles and joints, and only then makes the vehicle
// controllable. A missing part is logged or skipped, and the rest is still set up.
void C_CarController::awake() {
  rigid = getComponent<engine::Rigidbody>();
  if (!rigid) engine::log::error("C_CarController: {} has no Rigidbody", gameObject().name());
  // COM is a marker placed in the scene; its world position is converted to the vehicle's local
  // space for the body.
  if (rigid && COM) rigid->setCenterOfMass(transform().inverseTransformPoint(COM->position()));

  applyLayers();

  for (Wheel& w : wheels) {
    if (!w.wheelCollider) {
      engine::log::error("C_CarController: {} has a wheel without a collider", gameObject().name());
      continue;
    }
    w.wheelCollider->configureVehicleSubsteps(kSubstepThreshold, kSubsteps, kSubsteps);
    w.wheelCollider->mass = kWheelMass;
    // The side is read from the model's yaw as placed: exactly 0 means right, anything else, such
    // as 180, means left. It must be read before placeWheelModel starts to overwrite those angles.
    if (w.wheelModel) w.isLeftWheel = w.wheelModel->localEulerAngles().y != 0.f;
  }

  if (!wheelParticles.empty()) {
    for (Wheel& w : wheels) {
      if (!w.wheelCollider) continue;
      engine::Transform& at = w.wheelCollider->transform();
      engine::GameObject* copy = engine::Resources::instantiate(wheelParticles, at.position(), at.rotation(), &at);
      if (!copy) continue;  // the loader named the missing template
      // Clears the local offset and turn, so the copy sits exactly on the wheel collider's
      // transform.
      copy->transform().setLocalPosition(engine::Vec3(0.f));
      copy->transform().setLocalRotation(engine::Quat(1, 0, 0, 0));
      w.particles = copy->getComponent<engine::ParticleSystem>();
      // Silent until update measures a slip above 0.5 on this wheel.
      if (w.particles) w.particles->emissionEnabled = false;
    }
  }

  prepareJoints();
  isControllable = true;
}

// Saves how each joint may move, then locks it so that the parts hold firm until crash restores
// the saved motions. A second call would save the locked state and leave crash nothing to release.
void C_CarController::prepareJoints() {
  for (DetachableJoint& d : detachableJoints) {
    if (!d.joint) continue;
    d.jointMotionAngularX = d.joint->angularXMotion();
    d.jointMotionAngularY = d.joint->angularYMotion();
    d.jointMotionAngularZ = d.joint->angularZMotion();
    d.jointMotionX = d.joint->xMotion();
    d.jointMotionY = d.joint->yMotion();
    d.jointMotionZ = d.joint->zMotion();
  }
  // A separate pass, so that all motions are saved before any joint is locked, even if two entries
  // name the same joint.
  for (DetachableJoint& d : detachableJoints) {
    if (!d.joint) continue;
    for (auto set : {&engine::ConfigurableJoint::setAngularXMotion, &engine::ConfigurableJoint::setAngularYMotion,
                     &engine::ConfigurableJoint::setAngularZMotion, &engine::ConfigurableJoint::setXMotion,
                     &engine::ConfigurableJoint::setYMotion, &engine::ConfigurableJoint::setZMotion})
      (d.joint.get()->*set)(engine::ConfigurableJointMotion::Locked);
    // One strength serves as both limits: 500 sets the break force and the break torque to 500.
    d.joint->setBreakForce(static_cast<float>(d.strength));
    d.joint->setBreakTorque(static_cast<float>(d.strength));
  }
}

// Puts the vehicle on the player layer and its wheel colliders on their own. Missing settings or
// an empty name leave the layers as they were, while a layer name that does not exist sends the
// whole vehicle to layer 0.
void C_CarController::applyLayers() {
  std::shared_ptr<C_Settings> settings = C_Settings::Get();
  if (!settings) return;  // logged; the vehicle keeps its layers
  if (settings->playerLayer.empty()) {
    engine::log::error("Player Layer is missing in Settings. Go to Wreckline --> Edit Settings, and set the layer of Player.");
    return;
  }
  if (settings->playerTag.empty()) {
    engine::log::error("Player Tag is missing in Settings. Go to Wreckline --> Edit Settings, and set the tag of Player.");
    return;
  }
  int player = engine::Layers::nameToLayer(settings->playerLayer);
  if (player < 0) {
    engine::log::error("C_CarController: layer '{}' does not exist; create it for the player vehicle",
                       settings->playerLayer);
    setLayerOfAll(gameObject(), 0);
    return;
  }
  setLayerOfAll(gameObject(), player);
  gameObject().setTag(settings->playerTag);

  int wheelLayer = engine::Layers::nameToLayer(settings->wheelColliderLayer);
  if (wheelLayer < 0) {
    engine::log::error("C_CarController: layer '{}' does not exist; create it for the wheel colliders",
                       settings->wheelColliderLayer);
    // Undoes the player layer set above for the whole vehicle; the tag stays.
    setLayerOfAll(gameObject(), 0);
    return;
  }
  // Must follow the call that put everything on the player layer, since that covered the wheel
  // colliders too.
  for (engine::WheelCollider* wc : getComponentsInChildren<engine::WheelCollider>(true))
    wc->gameObject().setLayer(wheelLayer);
}

void C_CarController::start() {
  ReferenceManger* registry = ReferenceManger::Instance;
  // A zero divisor leaves the multiplier as configured. With a required torque of 3000 and a
  // registry multiplier of 1.5 the result is 2000.
  if (canPurchase && registry && registry->torqueMultiplyer != 0.f)
    carTorqueMultiplyer = registry->maxRequiredTorque / registry->torqueMultiplyer;
  invoke([this] { lateSetup(); }, kSkidLineDelay);
}

// Runs 2 s after start, so code that uses the skid lines must cope with them being unset before
// then. A skid particle without a trail sets its line to null, replacing a configured one.
void C_CarController::lateSetup() {
  if (skidParticleLeft) skidLineLeft = skidParticleLeft->getComponent<engine::TrailRenderer>();
  if (skidParticleRight) skidLineRight = skidParticleRight->getComponent<engine::TrailRenderer>();
  // The band's centre is attached to ropeCenter by the vehicle's reference holder (RopeInVoke).
}

void C_CarController::onEnable() {
  // The vehicle enabled last becomes the manager's player vehicle.
  if (C_GameManager* gm = C_GameManager::Instance()) gm->playerVehicle = this;
  EventManager::OnJump.add(this, &C_CarController::onJump);
}

void C_CarController::onDisable() { EventManager::OnJump.remove(this, &C_CarController::onJump); }

// Poses the visible wheel by a ray cast down from the collider's centre, then rolls it. Both the
// collider and the model must be set; update checks this before the call.
void C_CarController::placeWheelModel(Wheel& w) {
  engine::WheelCollider& wc = *w.wheelCollider;
  engine::Transform& wt = wc.transform();
  const engine::Vec3 origin = wt.transformPoint(wc.center);
  const engine::Vec3 up = wt.up();
  const float s = transform().localScale().y;
  const float d = wc.suspensionDistance, r = wc.radius;

  engine::RaycastHit hit;
  // The ray reaches the bottom of the tyre at full droop. With a suspension of 0.2, a radius of
  // 0.35 and scale 1 it is 0.55 long; ground at 0.45 puts the wheel centre 0.35 above it, 0.1
  // below the origin, and no ground puts it 0.2 below.
  bool grounded = engine::Physics::raycast(origin, -up, hit, (d + r) * s, engine::Layers::DefaultRaycastLayers,
                                           engine::QueryTriggerInteraction::Collide);
  // The vehicle's own colliders can lie in the ray's path and do not count as ground.
  bool own = grounded && hit.collider && hit.collider->transform().isChildOf(transform());
  if (!grounded || own || (hit.collider && hit.collider->isTrigger()))
    w.wheelModel->setPosition(origin - up * (d * s));
  else
    w.wheelModel->setPosition(hit.point + up * (r * s));

  float bodySpeed = rigid ? glm::length(rigid->velocity()) : 0.f;
  // engineRev is added to the body's speed, so the wheels can spin while the vehicle stands. A
  // speed of 10 with no rev adds 0.6° in a 0.02 s frame.
  w.wheelRotation += engine::Time::deltaTime() * (bodySpeed + engineRev) * 3.f;
  // The third angle is the root rotation's z component as it stands: the wheel models were tuned with it.
  w.wheelModel->setLocalEulerAngles(engine::Vec3(w.isLeftWheel ? -w.wheelRotation : w.wheelRotation,
                                                 w.isLeftWheel ? 180.f : 0.f, transform().rotation().z));
}

void C_CarController::update() {
  // Zero input also means full braking in fixedUpdate, so a vehicle out of control does not coast.
  if (!isControllable) motorInput = 0.f;
  float slipSum = 0.f;
  for (Wheel& w : wheels) {
    if (!w.wheelCollider) continue;
    if (w.wheelModel) placeWheelModel(w);
    engine::WheelHit hit;
    // Magnitudes are added so that slips of opposite sign do not cancel: 0.3 forward and -0.4
    // sideways give 0.7, enough for the particles. A wheel in the air has slip 0 and stops
    // emitting.
    w.slip = w.wheelCollider->getGroundHit(hit)
                 ? engine::Mathf::clamp01(std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip))
                 : 0.f;
    slipSum += w.slip;
    if (w.particles) w.particles->emissionEnabled = w.slip > 0.5f;
  }
  // The mean over all wheels, including those without a collider: slips of 1, 1, 0 and 0 give 0.5.
  // An empty list would divide by zero.
  totalSlip = wheels.empty() ? 0.f : engine::Mathf::clamp01(slipSum / static_cast<float>(wheels.size()));
  // The rate grows with speed up to 200 km/h and then stays at 50: 100 km/h gives 25. The speed is
  // the one from the last physics step.
  if (speedingParticles) speedingParticles->rateOverTime = engine::Mathf::clamp01(speed / 200.f) * 50.f;
}

void C_CarController::fixedUpdate() {
  // 10 m/s reads as 36 km/h. Falling and sideways motion count too, as this is the length of the
  // whole velocity.
  if (rigid) speed = glm::length(rigid->velocity()) * kMsToKmh;
  for (Wheel& w : wheels) {
    if (!w.wheelCollider) continue;
    // An input of 0.25 with a motorTorque of 100 gives 250 on a driven wheel.
    w.wheelCollider->motorTorque = w.canTorque ? motorInput * motorTorque * 10.f : 0.f;
    // Braking is the complement of the throttle: full throttle releases the brakes, an input of
    // 0.25 leaves three quarters of brakeTorque, and no input applies all of it.
    w.wheelCollider->brakeTorque = w.canBrake ? (1.f - engine::Mathf::clamp01(motorInput)) * brakeTorque : 0.f;
  }
}

void C_CarController::onTriggerEnter(engine::Collider& other) {
  // Every collider of the vehicle reports the launcher, some in the same step: the first one wins and
  // disables it.
  if (other.enabled() && other.getComponent<C_Launcher>()) TakeOff(other);
}

// Ends the ramp phase: frees the body, adapts the camera and UI, enables flight and input, stops
// the skid effects, then tells the game manager and the OnJump listeners. The registry and UI
// parts are optional and skipped when absent.
void C_CarController::TakeOff(engine::Collider& launcher) {
  ReferenceManger* registry = ReferenceManger::Instance;
  UiManager* ui = registry ? registry->uiManager.get() : nullptr;

  if (rigid) rigid->setConstraints(engine::RigidbodyConstraints::None);
  if (ui && ui->back) ui->back->gameObject().setActive(false);
  if (CarFollowCam* cam = registry ? registry->carFollowCam.get() : nullptr) {
    engine::Ref<CarFollowCam> ref(cam);
    // The tween starts from the camera's current value. The Ref is checked on each access because
    // the camera may be gone before the delay and the change are over.
    engine::Tween::to<float>([ref] { return ref ? ref->maxCamFov : kTakeOffFov; },
                             [ref](float v) { if (ref) ref->maxCamFov = v; }, kTakeOffFov, kTakeOffFovTime)
        .setDelay(kTakeOffFovDelay)
        .setTarget(cam);
  }

  if (UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance(); prefs && prefs->IsShopTutorialCompleted() && prefs->boostCount() > 0 && ui)
    ui->ShowPowerUps();

  // Releases the body again 0.15 s later, which clears constraints applied in the meantime.
  invoke([this] {
    if (rigid) rigid->setConstraints(engine::RigidbodyConstraints::None);
  }, kSecondRelease);

  if (SoundManager* sound = SoundManager::Instance; sound && sound->carSounds && sound->carLaunch) {
    sound->carSounds->clip = sound->carLaunch;
    sound->carSounds->play();
  }

  // The vehicle's own reference holder comes first, then the shared one; a handler that neither
  // names is looked for on the vehicle itself.
  CarRefrences* refs = getComponent<CarRefrences>();
  if (!refs) refs = CarRefrences::Instance;
  FlyHandler* fly = refs && refs->flyHandler ? refs->flyHandler.get() : getComponent<FlyHandler>();
  InputManagerCar* input = refs && refs->inputManagerCar ? refs->inputManagerCar.get() : getComponent<InputManagerCar>();
  if (fly) fly->setEnabled(true);
  else engine::log::error("C_CarController: {} has no FlyHandler to hand the flight to", gameObject().name());
  // Both steps matter: crash switches off the component and its canTakeInput flag, and this turns
  // the two on.
  if (input) {
    input->setEnabled(true);
    input->canTakeInput = true;
  }

  // The lines may still be unset if take-off comes before lateSetup, hence the null checks.
  for (engine::TrailRenderer* line : {skidLineLeft.get(), skidLineRight.get()})
    if (line) line->emitting = false;
  for (engine::ParticleSystem* skid : {skidParticleLeft.get(), skidParticleRight.get()})
    if (skid) skid->stop();

  if (C_GameManager* gm = C_GameManager::Instance()) gm->Launch();

  // onTriggerEnter tests this flag, so reports from the vehicle's other colliders no longer start
  // a second take-off.
  launcher.setEnabled(false);  // once per run
  // This vehicle's own onJump is among the listeners, so its delay starts here.
  EventManager::OnJump.raise();
  StartLaunchBoost(carType);
}

// Sorts contacts into props, which handle the hit themselves, and everything else, which throws
// sparks, limits sideways speed and may count as a crash.
void C_CarController::onCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->tag() == "Interactable") {
    // The body's velocity as it met the prop: after the step the solver has already stopped it
    // against the (kinematic) prop.
    if (auto* prop = collision.gameObject->getComponent<IVehicleInteractable>())
      prop->Interact(collision.relativeVelocity + (collision.rigidbody ? collision.rigidbody->velocity() : engine::Vec3(0.f)),
                     collision.contacts.empty() ? transform().position() : collision.contacts.front().point);
    // Returning here keeps a prop from slowing the vehicle or counting as a crash.
    return;
  }
  if (!collision.contacts.empty())
    for (const auto& spark : contactParticles)
      if (spark) {
        spark->transform().setPosition(collision.contacts.front().point);
        spark->emit(5);
      }
  if (rigid) {
    engine::Vec3 v = rigid->velocity();
    // Limits the speed along the world x axis to 1 m/s either way and leaves y and z alone: 6
    // becomes 1, -3 becomes -1 and 0.4 stays.
    if (v.x >= 1.f || v.x <= -1.f) {
      v.x = v.x >= 1.f ? 1.f : -1.f;
      rigid->setVelocity(v);
    }
  }
  // A collision under control is not a crash. Once the flag is set, each later collision with
  // something other than a prop runs crash again.
  if (!isControllable) isCrashed = true;
  if (isCrashed) crash();
}

// Takes control from the player and lets the vehicle go loose: input off, steering wheel hidden,
// tyre grip changed and joints unlocked.
void C_CarController::crash() {
  CarRefrences* refs = getComponent<CarRefrences>();
  InputManagerCar* input = refs && refs->inputManagerCar ? refs->inputManagerCar.get() : getComponent<InputManagerCar>();
  if (input) {
    input->canTakeInput = false;
    input->setEnabled(false);
  }
  engine::GameObject* wheel = nullptr;
  // The vehicle's own reference to the steering wheel wins; the run UI's is used only without it.
  if (refs && refs->steeringWheel) wheel = &refs->steeringWheel->gameObject();
  else if (ReferenceManger* r = ReferenceManger::Instance; r && r->uiManager) wheel = r->uiManager->steeringWheel.get();
  if (wheel) wheel->setActive(false);
  for (Wheel& w : wheels)
    if (w.wheelCollider) {
      w.wheelCollider->forwardFriction.stiffness = kCrashedGrip;
      w.wheelCollider->sidewaysFriction.stiffness = kCrashedGrip;
    }
  // Gives back the motions saved by prepareJoints. The break limits set there remain, so a part
  // can swing in its joint and still needs a strong enough force to come off.
  for (DetachableJoint& d : detachableJoints) {
    if (!d.joint) continue;
    d.joint->setAngularXMotion(d.jointMotionAngularX);
    d.joint->setAngularYMotion(d.jointMotionAngularY);
    d.joint->setAngularZMotion(d.jointMotionAngularZ);
    d.joint->setXMotion(d.jointMotionX);
    d.joint->setYMotion(d.jointMotionY);
    d.joint->setZMotion(d.jointMotionZ);
  }
}

// Acts 0.5 s after the jump and spends another 0.25 s on the suspension, so the wheels reach their
// in-air travel 0.75 s after OnJump.
void C_CarController::onJump() {
  invoke([this] {
    // The throttle is for the ramp: clear of the lip the wheels brake, so a landing on them pulls
    // up instead of driving on across the level.
    motorInput = 0.f;
    for (Wheel& w : wheels) {
      if (!w.wheelCollider) continue;
      // Each tween keeps its own Ref, because it runs on after this loop and the wheel may be
      // destroyed before it ends.
      engine::Ref<engine::WheelCollider> wc = w.wheelCollider;
      engine::Tween::to<float>([wc] { return wc ? wc->suspensionDistance : kSuspensionInAir; },
                               [wc](float v) { if (wc) wc->suspensionDistance = v; }, kSuspensionInAir, kSuspensionTime)
          .setTarget(wc.get());
    }
  }, kSuspensionDelay);
}

// The object stays in the scene for kRemovalDelay after the call, so its components go on running
// until then.
void C_CarController::DelayedDestroy() { engine::GameObject::destroy(&gameObject(), kRemovalDelay); }

}  // namespace game
