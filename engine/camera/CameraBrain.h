#pragma once
// The camera brain sits on the object with the Camera. Every frame, after all game code has run
// (lateUpdate), it updates the virtual cameras, picks the live one (highest priority among enabled
// virtual cameras on active objects; ties go to the most recently activated) and, when that changes,
// blends from the previous view to the new one over the authored time. The result is written to
// its transform and to the Camera's fieldOfView.
//
// Update order: the engine's CameraRigSystem (the runtime adds one) updates every brain in its
// lateFrame, after every behaviour's lateUpdate and before rendering. An engine without one leaves
// its brains still (ScopedCameraRig adds one to an engine run without the runtime).
//
// Update methods: by default the virtual cameras and the blend advance once a frame with the frame
// time (LateUpdate). FixedUpdate advances them once per physics step instead, after the physics,
// so a camera damping toward a physics-driven target sees every step; the brain still picks the
// live camera and writes the view once a frame. The two are set separately: a game code move of an
// offset runs per frame and wants both on LateUpdate meanwhile.
//
// Time: scaled by default, so a blend and a game wait of the same length (scaled seconds) end
// together, and a paused game (time scale 0) freezes the view. Set ignoreTimeScale for a menu that
// must animate while the game is paused.
#include <memory>
#include <vector>

#include "engine/camera/CameraBlend.h"
#include "engine/camera/CameraState.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

enum class CameraUpdateMethod { LateUpdate, FixedUpdate };

class CameraBrain : public Behaviour {
  ENGINE_COMPONENT(CameraBrain)
 public:
  CameraBrain();
  ~CameraBrain() override;

  // Settings.
  CameraBlendDefinition defaultBlend{CameraBlendStyle::EaseInOut, 2.f};
  std::vector<CustomCameraBlend> customBlends;  // checked before defaultBlend
  bool ignoreTimeScale = false;  // blend and damp in real time (s) instead of scaled time
  CameraUpdateMethod updateMethod = CameraUpdateMethod::LateUpdate;       // virtual cameras
  CameraUpdateMethod blendUpdateMethod = CameraUpdateMethod::LateUpdate;  // the running blend

  // Run-time state.
  VirtualCamera* activeVirtualCamera() const { return live_.get(); }
  bool isBlending() const { return blend_ != nullptr; }
  const CameraBlend* activeBlend() const { return blend_.get(); }
  // The view written last frame.
  const CameraState& currentState() const { return output_; }
  // Raised when the live camera changes: (incoming, outgoing); either may be null.
  Event<VirtualCamera*, VirtualCamera*> cameraActivated;

  // The blend used going from `from` to `to`: the first custom blend matching both names, then
  // one from any camera to `to`, then one from `from` to any camera, else defaultBlend.
  CameraBlendDefinition blendFor(const VirtualCamera* from, const VirtualCamera* to) const;

  // One update of cameras, blend and view with `dt` seconds, whatever the update methods.
  void manualUpdate(float dt);
  // The rig system's calls: once a frame after the game's updates, and once per physics step. Each
  // advances what the update methods give it; the frame's call also switches and writes the view.
  void frameUpdate(float dt);
  void physicsStepUpdate(float dt);

  // Enabled brains of an engine on active objects.
  static const std::vector<CameraBrain*>& enabledBrains(Engine& engine);

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // cameraDt / blendDt: how far the virtual cameras and the blend advance (0: hold).
  void refresh(float cameraDt, float blendDt);
  void switchTo(VirtualCamera* incoming);
  void apply();

  Ref<VirtualCamera> live_;
  bool hasLive_ = false;     // a camera was live last frame (it may since have been destroyed)
  bool outputValid_ = false;
  std::unique_ptr<CameraBlend> blend_;
  CameraState output_;
  bool warnedNoCamera_ = false;
};

// Updates every enabled brain of the engine whose frame runs, after all lateUpdates, and on every
// physics step those that step with physics. Add one to the engine after the physics system (its
// fixedStep must follow the physics step; lateFrame runs after the behaviours' lateUpdate).
class CameraRigSystem final : public EngineSystem {
 public:
  void fixedStep(float dt) override;
  void lateFrame() override;
};

// Adds a rig system to an engine run without the runtime (tests, tools), for its own lifetime.
class ScopedCameraRig {
 public:
  explicit ScopedCameraRig(Engine& engine) : engine_(engine) { engine_.addSystem(&rig_); }
  ~ScopedCameraRig() { engine_.removeSystem(&rig_); }
  ScopedCameraRig(const ScopedCameraRig&) = delete;
  ScopedCameraRig& operator=(const ScopedCameraRig&) = delete;

 private:
  Engine& engine_;
  CameraRigSystem rig_;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::CameraUpdateMethod, {engine::CameraUpdateMethod::LateUpdate, "LateUpdate"},
                  {engine::CameraUpdateMethod::FixedUpdate, "FixedUpdate"})
