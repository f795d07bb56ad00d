#pragma once
// Flips and barrel rolls from the play vehicle's spin in the air: the body's angular velocity about
// the world x axis (flips) and z axis (rolls) is summed while the vehicle is off the ground, and
// every `flipThreshold` degrees raise one stunt. A landing starts the sums afresh.
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/flow/GameTypes.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine

namespace game {

class StuntDetector : public engine::Behaviour {
  ENGINE_COMPONENT(StuntDetector)
 public:
  static constexpr float kRadToDeg = 57.29578f;
  static constexpr float kGroundProbe = 1.f;  // m below the detector that count as ground

  static inline engine::Event<StuntTypes> StuntOccurred;               // every detected or scripted stunt
  static inline engine::Event<engine::GameObject*> StuntCarReference;  // the play vehicle, once set up

  engine::Ref<engine::Rigidbody> carRigidbody;
  float cumulativeFlipRotationX = 0.f;  // deg since the last reset
  float cumulativeFlipRotationZ = 0.f;  // deg since the last reset
  float flipThreshold = 180.f;          // deg of spin that make one stunt
  bool isGrounded = true;
  // The grounded test casts from the detector's own position; riding on the vehicle keeps the
  // detector at the body's centre of mass, so that a landing is what it sees.
  bool rideOnVehicle = false;

  void SetReference(engine::GameObject* car);
  void ResetFlip() { cumulativeFlipRotationX = 0.f; }
  void ResetBarrelRoll() { cumulativeFlipRotationZ = 0.f; }
  // Ground within kGroundProbe straight below the detector (not the vehicle itself, not a trigger).
  bool Grounded() const;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
};

}  // namespace game
