#pragma once
// A stand-alone glide-and-landing checker: reports smooth or crash landings of the object that
// carries it and gives it a 3 s thrust through "Jump" triggers.
#include "engine/core/Behaviour.h"
#include "engine/core/Layers.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

class PlaneController : public engine::Behaviour {
  ENGINE_COMPONENT(PlaneController)
 public:
  engine::Ref<engine::Rigidbody> rb;
  float pitchForce = 5.f;
  float thrustForce = 20.f;
  float maxSpeed = 50.f;
  float drag = 0.1f;
  float safeSpeed = 10.f;
  float safeAngle = 15.f;  // deg
  engine::Ref<engine::Transform> groundCheck;
  float groundDistance = 2.f;
  engine::LayerMaskBits groundMask = engine::Layers::DefaultRaycastLayers;
  engine::Ref<engine::ParticleSystem> boostEffect;
  engine::Ref<engine::AudioSource> boostSound, crashSound;
  bool isGrounded = false;
  bool isBoosting = false;
  bool canBoost = false;

  static constexpr float kBoostTime = 3.f;  // s

  void onTriggerEnter(engine::Collider& other) override;

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void update() override;

 private:
  engine::Routine Boost();
};

}  // namespace game
