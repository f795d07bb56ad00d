#pragma once
// The play vehicle in the air: the jump reward at take-off, what each contact does (ground, water,
// the finish zone, props, pickups), the flip crash, shedding loose parts, and the completion
// routine that waits for the vehicle to rest, plants the flag and opens the end-of-run panel.
// Disabled until take-off; contacts reach it before that too, and its flags keep the flight-only
// reactions from running early.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "game/flow/GameTypes.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine

namespace game {

class Breakable;
class DeAttachAbles;

class FlyHandler : public engine::Behaviour {
  ENGINE_COMPONENT(FlyHandler)
 public:
  engine::Ref<engine::Rigidbody> carRigidbody;
  engine::Ref<engine::GameObject> flag;
  std::vector<engine::Ref<engine::GameObject>> carRoofmeshDeformers;
  std::string waterSplash;  // effect template created where the vehicle enters water
  std::vector<engine::Ref<DeAttachAbles>> deAttachAbles;
  std::vector<engine::Ref<Breakable>> _breakables;
  float _breakDelay = 0.f;
  bool isCompletionRoutineCalled = false;
  bool isHighRecord = false;
  bool startedFlying = false;
  bool hitByGround = false;
  bool hitByWater = false;
  int hitcount = 0;
  engine::Vec3 _waterHit{0, 0, 0};
  bool isLevelCompleteLoaded = false;
  bool checkGround = false;
  bool isLevelCompleted = false;
  bool isFlipDone = false;
  bool notflying = false;

  void StartFly();
  void CarFly();
  // Opens the end-of-run panel once; later calls do nothing.
  void LevelCompletePannel();
  // Sheds the loose parts (at most once per 0.5 s).
  void DetachItems();

  static constexpr float kShedInterval = 0.5f;  // s between two sheddings
  static constexpr float kRestSpeed = 0.9f;     // m/s below which the vehicle has come to rest
  static constexpr float kFallFloor = -40.f;    // m: below every level's ground and water bed
  static constexpr float kFinishPanelDelay = 5.f;  // s from the finish zone to the panel
  static constexpr float kFlagWaterShift = 10.f;   // m toward −z for a flag planted in water

  // The coins paid at take-off at this slingshot level.
  static int jumpReward(int slingshotLevel) { return (slingshotLevel * 20 + 20) / 2; }

  void onTriggerEnter(engine::Collider& other) override;
  void onCollisionEnter(const engine::Collision& collision) override;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void fixedUpdate() override;

 private:
  engine::Routine PerformFlipCrash();
  engine::Routine CompleteRoutine();
  engine::Routine SinkRoutine();
  void CheckCollisionOnBreakables(const engine::Collision& collision);
  void groundTrigger(engine::Collider& other);
  void solidContact(const engine::Collision& collision);
  void finishTrigger();
  void firstGroundEffects();
  void startCrashRoutines();
  void showCrushedRoof();
  void endControl();
  void soundsOff();
  void playSound(Audios audio, float volume);
  float speed() const;
  bool isWaterSurface(const engine::Collider& c) const;
};

}  // namespace game
