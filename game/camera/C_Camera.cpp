/*
 * Turns its transform to face a target once the game-start event has arrived, and keeps a separate
 * marker object on the target's position. The event only sets a flag, which lateUpdate checks each
 * frame along with both references.
 */
#include "game/camera/C_Camera.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/flow/C_GameManager.h"

namespace game {

void C_Camera::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("target", &C_Camera::target);
  f.observe("cam", &C_Camera::cam);
  f.observe("cameraTarget", &C_Camera::cameraTarget);
  f.observe("gameStarted", &C_Camera::gameStarted);
}

void C_Camera::onEnable() { C_GameManager::OnGameStarted.add(this, &C_Camera::onGameStarted); }

void C_Camera::onDisable() { C_GameManager::OnGameStarted.remove(this, &C_Camera::onGameStarted); }

void C_Camera::onGameStarted() { gameStarted = true; }

void C_Camera::start() {
  cam = getComponentInChildren<engine::Camera>(true);
  // A marker that is already assigned is kept, and onDestroy destroys whichever one is held.
  if (!cameraTarget) cameraTarget = engine::GameObject::create("Camera Target");
}

void C_Camera::lateUpdate() {
  engine::Transform* t = target.get();
  if (!gameStarted || !t || !cameraTarget) return;
  cameraTarget->transform().setPosition(t->position());
  engine::Vec3 toTarget = t->position() - transform().position();
  // Below about 0.1 mm (1e-8 is a squared length) there is no usable direction to normalize, so
  // the last rotation stays.
  if (glm::dot(toTarget, toTarget) > 1e-8f) transform().setRotation(engine::lookRotation(glm::normalize(toTarget)));
}

void C_Camera::onDestroy() {
  if (cameraTarget) engine::GameObject::destroy(cameraTarget.get());
}

}  // namespace game
