#pragma once
// The ramp's slingshot rig: the band between the winch posts, held through its centre by the play
// vehicle (CarRefrences attaches it); disabled until armed, retired shortly after the release.
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {
class ParticleSystem;
class RopeSolver;
class Transform;
}  // namespace engine

namespace game {

class DirectionPointer;

class Slingshot : public engine::Behaviour {
  ENGINE_COMPONENT(Slingshot)
 public:
  static constexpr int kBandSubsteps = 15;  // a band held by a moving vehicle stays taut at this count

  // The band's look per slingshot level (index = level); levels up to the one reached show.
  std::vector<engine::Ref<engine::GameObject>> stringObjectsLeft, stringObjectsRight;
  engine::Ref<engine::Transform> center;       // the band's middle, where it holds the vehicle
  engine::Ref<engine::Transform> resetCenter;  // the band's rest point
  engine::Ref<engine::ParticleSystem> gearSparkLeft, gearSparkRight;
  engine::Ref<engine::RopeSolver> obiSolver;
  engine::Ref<engine::GameObject> secondGearLeft, secondGearRight;
  engine::Ref<engine::Transform> poolLeft, poolRight;  // winch posts
  engine::Ref<engine::Transform> target;               // aim target ahead of the rig
  engine::Ref<DirectionPointer> directionPointer;      // the rig's aiming arrow, handed to the drag

  // Hands the band back to its rest point (1 s tween).
  void ReleaseVehicle();
  void ShowSparks(bool shown);

  static void describe(engine::Fields& f);

 protected:
  void start() override;
};

}  // namespace game
