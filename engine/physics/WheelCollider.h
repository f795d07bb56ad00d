#pragma once
// A ray-cast wheel: every fixed step it casts along its object's −up from its centre, then pushes
// the parent body with a spring-damper suspension and slip-based tyre forces, spinning a wheel of its
// own inertia under motor and brake torque. It has no Bullet shape of its own.
#include <cstdint>

#include "engine/physics/PhysicsComponent.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Rigidbody;

// Tyre grip against slip: the grip factor rises to `extremumValue`, which it holds up to
// `extremumSlip`, then falls smoothly to `asymptoteValue` at `asymptoteSlip` and stays there.
// Force = grip factor × stiffness × wheel load.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip ratio (forward) or slip angle in rad (sideways)
  float extremumValue = 1.f;    // grip factor at the extremum
  float asymptoteSlip = 0.8f;   // slip where the curve flattens
  float asymptoteValue = 0.5f;  // grip factor when sliding
  float stiffness = 1.f;        // multiplier of the whole curve
  // Grip factor at |slip| (stiffness excluded).
  float evaluate(float slip) const;
};

struct JointSpring {
  float spring = 35000.f;       // N/m
  float damper = 4500.f;        // N·s/m
  float targetPosition = 0.5f;  // rest point along the travel: 0 fully compressed, 1 fully extended
};

struct WheelHit {
  Vec3 point{0.f};           // ground contact, world, m
  Vec3 normal{0, 1, 0};      // ground normal
  Vec3 forwardDir{0, 0, 1};  // rolling direction on the ground
  Vec3 sidewaysDir{1, 0, 0};
  Collider* collider = nullptr;
  float force = 0;         // N, suspension force (the tyre's load)
  float forwardSlip = 0;   // slip ratio: positive braking, negative accelerating
  float sidewaysSlip = 0;  // slip angle, rad: positive when the contact slides to the wheel's right
};

class WheelCollider final : public PhysicsComponent {
  ENGINE_COMPONENT(WheelCollider)
 public:
  WheelCollider();
  ~WheelCollider() override;

  // Settings, read every step.
  Vec3 center{0.f};                  // object-local top of the suspension travel, m
  float radius = 0.5f;               // m
  float mass = 20.f;                 // kg, gives the wheel's spin inertia ½ m r²
  float suspensionDistance = 0.3f;   // m of travel below `center`
  JointSpring suspensionSpring;
  float forceAppPointDistance = 0;   // m above the contact where the forces act
  float wheelDampingRate = 0.25f;    // N·m·s/rad, rolling loss of the wheel's spin
  WheelFrictionCurve forwardFriction{0.4f, 1.f, 0.8f, 0.5f, 1.f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.f, 0.5f, 0.75f, 1.f};
  float motorTorque = 0;  // N·m, positive drives forward
  float brakeTorque = 0;  // N·m, >= 0
  float steerAngle = 0;   // deg about the object's up, positive turns right

  // Sub-steps of the tyre model per fixed step: `stepsBelow` under `speedThreshold` (m/s), else
  // `stepsAbove`. The body's wheels use the largest count any of them asks for.
  void configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);

  // Run-time state.
  float rpm() const;                 // spin of the wheel, revolutions per minute
  float angularVelocity() const { return omega_; }  // rad/s
  bool isGrounded() const { return grounded_; }
  bool getGroundHit(WheelHit& hit) const;  // false (hit untouched) when not grounded
  float sprungMass() const { return sprungMass_; }  // kg carried by this wheel
  // Pose of the visible wheel: centre after suspension, rotation with steering and spin.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  Rigidbody* attachedRigidbody() const;

  static void describe(Fields& f);

 protected:
  void onDisable() override;

 private:
  friend class PhysicsWorld;

  int substepsFor(float speed) const;

  float substepThreshold_ = 5.f;  // m/s
  int stepsBelow_ = 5, stepsAbove_ = 1;

  float omega_ = 0;         // rad/s
  float spinAngle_ = 0;     // deg, accumulated
  bool grounded_ = false;
  float hitDistance_ = 0;   // m along the cast from the top of travel
  WheelHit hit_;
  float sprungMass_ = 0;    // kg
  float lastBrake_ = 0, lastSteer_ = 0;  // inputs seen at the last step
  float loadImpulse_ = 0, loadTime_ = 0;  // N·s and s of suspension push in this step
};

}  // namespace engine
