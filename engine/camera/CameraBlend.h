#pragma once
// Blends between virtual cameras: how a change of live camera is eased, and the running blend,
// which re-evaluates both ends every frame so it follows cameras that move.
#include <memory>
#include <string>

#include "engine/camera/CameraState.h"
#include "engine/core/Enums.h"
#include "engine/core/Object.h"
#include "engine/render/FieldCodecDecl.h"

namespace engine {

class VirtualCamera;

enum class CameraBlendStyle { Cut, EaseInOut, Linear };

// Blend weight for the fraction t in [0, 1] of the blend time: linear, or a smooth step (zero speed at
// both ends, 0.5 at the middle).
float easeCameraBlend(CameraBlendStyle style, float t);

struct CameraBlendDefinition {
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  float time = 2.f;  // s; <= 0 behaves as a cut
  bool isCut() const { return style == CameraBlendStyle::Cut || time <= 0.f; }
};

// A blend for one pair of cameras, matched by their game objects' names; an empty name matches any
// camera.
struct CustomCameraBlend {
  std::string from;
  std::string to;
  CameraBlendDefinition blend;
};

// A running blend. Its outgoing side is a live camera, or a blend that was interrupted by this one
// (evaluated and advanced as before), or, when the camera is gone, its last known state.
class CameraBlend {
 public:
  CameraBlend(VirtualCamera* to, CameraBlendDefinition definition, float duration);

  void setFromCamera(VirtualCamera* from);
  void setFromBlend(std::unique_ptr<CameraBlend> from);
  void setFromState(const CameraState& from);

  VirtualCamera* from() const;  // nullptr when blending from an interrupted blend or a fixed state
  VirtualCamera* to() const;
  const CameraBlend* fromBlend() const { return fromBlend_.get(); }
  float elapsed() const { return elapsed_; }     // s
  float duration() const { return duration_; }   // s
  float weight() const { return easeCameraBlend(definition_.style, progress()); }  // 0..1
  float progress() const { return duration_ > 0.f ? Mathf::clamp01(elapsed_ / duration_) : 1.f; }
  bool finished() const { return elapsed_ >= duration_ - 1e-5f; }
  // True when either end is this camera (also through an interrupted blend).
  bool uses(const VirtualCamera* camera) const;

  void advance(float dt);
  CameraState evaluate();

 private:
  CameraState fromState();
  CameraState toState();

  Ref<VirtualCamera> to_;
  CameraState toLast_;
  Ref<VirtualCamera> fromCamera_;
  std::unique_ptr<CameraBlend> fromBlend_;
  CameraState fromLast_;
  CameraBlendDefinition definition_;
  float duration_ = 0.f;  // s; shorter than definition_.time when a blend is reversed halfway
  float elapsed_ = 0.f;   // s
};

}  // namespace engine

// In data (defined in CameraBlend.cpp):
//   a blend definition  {"style": "EaseInOut" | "Linear" | "Cut", "time": 2}   (s; both optional)
//   a custom blend      {"from": "CamA", "to": "CamB", "style": "Linear", "time": 1}   ("" or absent: any)
ENGINE_DECLARE_FIELD_CODEC(engine::CameraBlendDefinition)
ENGINE_DECLARE_FIELD_CODEC(engine::CustomCameraBlend)
ENGINE_ENUM_NAMES(engine::CameraBlendStyle, {engine::CameraBlendStyle::Cut, "Cut"},
                  {engine::CameraBlendStyle::EaseInOut, "EaseInOut"}, {engine::CameraBlendStyle::Linear, "Linear"})
