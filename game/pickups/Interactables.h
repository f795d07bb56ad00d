#pragma once
// What the vehicle touches: pickups react to the flight handler entering their trigger, props to
// the vehicle's body hitting them.
#include "engine/core/Math.h"

namespace game {

class FlyHandler;

// A pickup (coin, boost, magnet, hoop): called for every trigger contact of the play vehicle,
// before and after take-off. `vehicle`'s transform is the vehicle's.
class IGenericInteractable {
 public:
  virtual ~IGenericInteractable() = default;
  virtual void Interact(FlyHandler& vehicle) = 0;
};

// A prop tagged "Interactable": `force` is the vehicle body's velocity at the contact (m/s),
// `contactPoint` the first contact point, both in world axes.
class IVehicleInteractable {
 public:
  virtual ~IVehicleInteractable() = default;
  virtual void Interact(const engine::Vec3& force, const engine::Vec3& contactPoint) = 0;
};

}  // namespace game
