#pragma once
// The pickups in the air: coins, boosts, magnets and hoops. Each is a trigger that the play vehicle's
// flight handler hands its contacts to (IGenericInteractable); each works once per attempt.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "game/flow/GameTypes.h"
#include "game/pickups/Interactables.h"

namespace engine {
class GameObject;
class MeshRenderer;
class Transform;
}  // namespace engine

namespace game {

// A pickup's idle motion: a spin about its local up axis and a gentle bob, on the pickup's look (a
// child of the trigger). Picking the pickup up stops it.
class PickupIdle : public engine::Behaviour {
  ENGINE_COMPONENT(PickupIdle)
 public:
  float spinSpeed = 120.f;  // deg/s about the local y axis
  float bobHeight = 0.f;    // m either side of the authored height
  float bobPeriod = 2.f;    // s

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void update() override;

 private:
  float bob_ = 0.f;  // m, the offset applied so far: anything else may move the pickup meanwhile
  float phase_ = 0.f;
};

// Common to the pickups that fly into the vehicle or shrink away.
class PickupBase : public engine::Behaviour {
 public:
  // The pickup moves from where it is to the target's current position in
  // min(distance / 10, 1) × 0.1 + 0.1 seconds, following the target as it moves.
  static float FlyDuration(float distance);

 protected:
  engine::Routine FlyToVehicle(engine::Ref<engine::Transform> target);
  // Stops the idle motion and shrinks the pickup to nothing over kShrinkTime.
  void ShrinkAway();
  static void SwitchOn(const std::vector<engine::Ref<engine::GameObject>>& objects);
  static void Feedback(Audios audio, HapticTypes haptic);

 public:
  static constexpr float kShrinkTime = 0.25f;  // s
};

class InteractionCoin final : public PickupBase, public IGenericInteractable {
  ENGINE_COMPONENT(InteractionCoin)
 public:
  static constexpr int kCoinValue = 5;
  static constexpr float kDestroyDelay = 0.5f;  // s after the coin reached the vehicle

  engine::Ref<engine::GameObject> particles;  // the collect effect, switched on at the vehicle
  engine::Ref<engine::MeshRenderer> _mesh;    // the coin's look, hidden once collected
  bool canInteract = true;

  void Interact(FlyHandler& vehicle) override;

  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  engine::Routine Collect(engine::Ref<engine::Transform> target);
};

class InteractionBoost final : public PickupBase, public IGenericInteractable {
  ENGINE_COMPONENT(InteractionBoost)
 public:
  engine::Ref<engine::GameObject> _item;  // not used
  std::vector<engine::Ref<engine::GameObject>> _particles;
  bool isInteractable = true;

  // Only the play vehicle (an object with a vehicle controller) takes the boost.
  void Interact(FlyHandler& vehicle) override;

  static void describe(engine::Fields& f);
};

class InteractionMagnet final : public PickupBase, public IGenericInteractable {
  ENGINE_COMPONENT(InteractionMagnet)
 public:
  std::vector<engine::Ref<engine::GameObject>> _particles;
  bool isInteractable = true;

  // Raises EventManager::OnMagnetCollect; the shrinking magnet then follows the vehicle in.
  void Interact(FlyHandler& vehicle) override;

  static void describe(engine::Fields& f);
};

class InteractionHoop final : public PickupBase, public IGenericInteractable {
  ENGINE_COMPONENT(InteractionHoop)
 public:
  StuntDirection stuntDirection = StuntDirection::X;
  engine::Ref<engine::GameObject> _particle;
  bool isInteractable = true;

  // Raises StuntManager::PerformStuntEvent: the vehicle turns a full circle about the axis.
  void Interact(FlyHandler& vehicle) override;

  static void describe(engine::Fields& f);
};

}  // namespace game
