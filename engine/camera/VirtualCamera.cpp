#include "engine/camera/VirtualCamera.h"

#include "engine/camera/CameraRigInternal.h"
#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Fraction of the remaining gap to close this frame so that after `damping` seconds only 1% of a
// sudden gap remains, whatever the frame rate.
float dampFraction(float damping, float dt) {
  if (damping <= 0.f) return 1.f;
  if (dt <= 0.f) return 0.f;  // paused: a lagging camera stays where it is
  constexpr float kLn100 = 4.60517019f;
  return 1.f - std::exp(-kLn100 * dt / damping);
}

Quat yawOnly(const Quat& q) {
  Vec3 f = q * Vectors::forward;
  f.y = 0.f;
  if (glm::dot(f, f) < 1e-8f) {  // looking straight up or down: take the yaw from its up vector
    f = q * Vectors::up;
    f.y = 0.f;
    if (glm::dot(f, f) < 1e-8f) return Quat(1, 0, 0, 0);
  }
  return lookRotation(glm::normalize(f), Vectors::up);
}

// Destroyed this frame (itself, its object or an ancestor): no longer a candidate.
bool beingDestroyed(const VirtualCamera& c) {
  if (c.destroyRequested()) return true;
  for (const GameObject* g = &c.gameObject(); g; g = g->parent())
    if (g->destroyRequested()) return true;
  return false;
}

}  // namespace

VirtualCamera::~VirtualCamera() { std::erase(CameraRig::of(engine()).cameras, this); }

void VirtualCamera::onEnable() {
  CameraRig& rig = CameraRig::of(engine());
  activationSerial_ = ++rig.activationSerial;
  stateValid_ = false;  // place without damping when it comes back
  if (std::find(rig.cameras.begin(), rig.cameras.end(), this) == rig.cameras.end()) rig.cameras.push_back(this);
}

void VirtualCamera::onDisable() { std::erase(CameraRig::of(engine()).cameras, this); }

void VirtualCamera::prioritize() { activationSerial_ = ++CameraRig::of(engine()).activationSerial; }

const std::vector<VirtualCamera*>& VirtualCamera::enabledCameras(Engine& engine) { return CameraRig::of(engine).cameras; }

VirtualCamera* VirtualCamera::highestPriority(Engine& engine) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* c : CameraRig::of(engine).cameras) {
    if (!c->isActiveAndEnabled() || beingDestroyed(*c)) continue;
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->activationSerial_ > best->activationSerial_))
      best = c;
  }
  return best;
}

void VirtualCamera::updateAll(Engine& engine, float dt, float aspect) {
  // Index loop: an update never enables cameras, but stay safe if the list changes.
  const auto& cameras = CameraRig::of(engine).cameras;
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    VirtualCamera* c = cameras[i];
    if (c->updatedFrame_ == Time::frameCount() && c->stateValid_) continue;
    c->updateState(dt, aspect);
  }
}

void VirtualCamera::updateAllForStep(Engine& engine, float dt, float aspect) {
  const auto& cameras = CameraRig::of(engine).cameras;
  const double step = Time::fixedTime();
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    VirtualCamera* c = cameras[i];
    if (c->updatedStep_ == step) continue;
    c->updateState(dt, aspect);
    c->updatedStep_ = step;
  }
}

void VirtualCamera::updateState(float dt, float aspect) {
  const bool snap = !stateValid_;
  Transform& self = transform();
  Vec3 position = followPosition(dt, snap);
  Quat rotation = aimRotation(position, dt, aspect, snap);
  if (follow) self.setPosition(position);
  if (rotation != self.rotation()) self.setRotation(rotation);
  state_.position = position;
  state_.rotation = rotation;
  state_.fieldOfView = Mathf::clamp(fieldOfView, 1.f, 179.f);
  stateValid_ = true;
  updatedFrame_ = Time::frameCount();
}

Vec3 VirtualCamera::followPosition(float dt, bool snap) {
  Transform* target = follow.get();
  if (!target) return transform().position();
  Quat frame(1, 0, 0, 0);
  switch (bindingMode) {
    case FollowBinding::LockToTarget: frame = target->rotation(); break;
    case FollowBinding::LockToTargetWithWorldUp: frame = yawOnly(target->rotation()); break;
    case FollowBinding::WorldSpace: break;
  }
  Vec3 desired = target->position() + frame * followOffset;
  if (snap) return desired;
  // Damp the gap in the binding frame so "behind" lags differently from "beside".
  Vec3 gap = glm::inverse(frame) * (desired - state_.position);
  gap.x *= dampFraction(damping.x, dt);
  gap.y *= dampFraction(damping.y, dt);
  gap.z *= dampFraction(damping.z, dt);
  return state_.position + frame * gap;
}

Quat VirtualCamera::aimRotation(const Vec3& position, float dt, float aspect, bool snap) {
  Transform& self = transform();
  if (aimMode == AimMode::None) return self.rotation();
  if (aimMode == AimMode::SameAsFollowTarget) return follow ? follow->rotation() : self.rotation();
  Transform* target = lookAt.get();
  if (!target) return self.rotation();

  Vec3 point = target->position() + target->rotation() * lookAtOffset;
  Vec3 dir = point - position;
  if (glm::dot(dir, dir) < 1e-10f) return stateValid_ ? state_.rotation : self.rotation();
  Quat desired = lookRotation(glm::normalize(dir), Vectors::up);
  if (aimMode == AimMode::HardLookAt) return desired;

  // Composer: turn so the point shows at screenPosition rather than at the centre.
  float tanHalf = std::tan(Mathf::clamp(fieldOfView, 1.f, 179.f) * 0.5f * Mathf::Deg2Rad);
  Vec3 local((screenPosition.x - 0.5f) * 2.f * tanHalf * aspect, (0.5f - screenPosition.y) * 2.f * tanHalf, 1.f);
  if (local.x != 0.f || local.y != 0.f) {
    desired = desired * glm::inverse(lookRotation(glm::normalize(local), Vectors::up));
    desired = lookRotation(desired * Vectors::forward, Vectors::up);  // no roll, like the damped path
  }
  if (snap || (aimDamping.x <= 0.f && aimDamping.y <= 0.f)) return desired;

  // Damped: close part of the yaw and pitch error seen from the previous rotation.
  Quat previous = state_.rotation;
  Vec3 f = glm::inverse(previous) * (desired * Vectors::forward);
  float yaw = std::atan2(f.x, f.z);
  float pitch = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
  yaw *= dampFraction(aimDamping.x, dt);
  pitch *= dampFraction(aimDamping.y, dt);
  Vec3 turned(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
  return lookRotation(previous * turned, Vectors::up);
}

void VirtualCamera::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("priority", &VirtualCamera::priority);
  f.field("follow", &VirtualCamera::follow);
  f.field("lookAt", &VirtualCamera::lookAt);
  f.field("fieldOfView", &VirtualCamera::fieldOfView, "deg");
  f.field("bindingMode", &VirtualCamera::bindingMode);
  f.field("followOffset", &VirtualCamera::followOffset, "m");
  f.field("damping", &VirtualCamera::damping, "s");
  f.field("aimMode", &VirtualCamera::aimMode);
  f.field("lookAtOffset", &VirtualCamera::lookAtOffset, "m");
  f.field("screenPosition", &VirtualCamera::screenPosition);
  f.field("aimDamping", &VirtualCamera::aimDamping, "s");
}

}  // namespace engine
