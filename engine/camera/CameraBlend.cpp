/*
 * Converts blend settings to and from JSON and runs a blend between two camera views. A
 * CameraBlend is built with its target and then given one of three kinds of start: a camera, an
 * interrupted blend or a fixed state. advance() moves time on, and evaluate() mixes the current
 * views of both ends by the eased weight. The last state of each end is kept, so the blend can go
 * on when a camera disappears.
 */
#include "engine/camera/CameraBlend.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"
#include "engine/render/ObjectReader.h"

namespace engine {

nlohmann::json FieldCodec<CameraBlendDefinition, void>::write(const CameraBlendDefinition& v) {
  return {{"style", FieldCodec<CameraBlendStyle>::write(v.style)}, {"time", FieldCodec<float>::write(v.time)}};
}

bool FieldCodec<CameraBlendDefinition, void>::read(const nlohmann::json& v, CameraBlendDefinition& out,
                                                   FieldReadContext& ctx) {
  if (!expectObject(v, ctx)) return false;
  ObjectReader r(v, ctx);
  // Starting from the current value lets absent keys keep what `out` already holds. `out` is
  // assigned only after everything was read, so a failed read leaves it unchanged.
  CameraBlendDefinition d = out;
  if (!r.optional("style", d.style) || !r.optional("time", d.time) || !r.finish()) return false;
  out = d;
  return true;
}

nlohmann::json FieldCodec<CustomCameraBlend, void>::write(const CustomCameraBlend& v) {
  // Style and time sit beside "from" and "to" in one flat object, the layout read() expects.
  nlohmann::json j = FieldCodec<CameraBlendDefinition>::write(v.blend);
  j["from"] = v.from;
  j["to"] = v.to;
  return j;
}

bool FieldCodec<CustomCameraBlend, void>::read(const nlohmann::json& v, CustomCameraBlend& out, FieldReadContext& ctx) {
  if (!expectObject(v, ctx)) return false;
  ObjectReader r(v, ctx);
  // Unlike the plain definition, this starts from defaults, so an absent key does not keep the old
  // value of `out`.
  CustomCameraBlend c;
  if (!r.optional("from", c.from) || !r.optional("to", c.to) || !r.optional("style", c.blend.style) ||
      !r.optional("time", c.blend.time) || !r.finish())
    return false;
  out = std::move(c);
  return true;
}

float easeCameraBlend(CameraBlendStyle style, float t) {
  t = Mathf::clamp01(t);
  switch (style) {
    case CameraBlendStyle::Cut: return 1.f;
    case CameraBlendStyle::Linear: return t;
    // Slow at both ends: t = 0.25 gives 0.0625 * 2.5 = 0.15625, and t = 0.5 gives 0.5.
    case CameraBlendStyle::EaseInOut: return t * t * (3.f - 2.f * t);
  }
  return t;
}

CameraBlend::CameraBlend(VirtualCamera* to, CameraBlendDefinition definition, float duration)
    : to_(to), definition_(definition), duration_(std::max(0.f, duration)) {
  if (to) toLast_ = to->state();
}

void CameraBlend::setFromCamera(VirtualCamera* from) {
  fromCamera_ = from;
  fromBlend_.reset();
  if (from) fromLast_ = from->state();
}

// `from` must not be null. Its view is taken before the move, which leaves the parameter empty.
void CameraBlend::setFromBlend(std::unique_ptr<CameraBlend> from) {
  fromCamera_ = nullptr;
  fromLast_ = from->evaluate();
  fromBlend_ = std::move(from);
}

void CameraBlend::setFromState(const CameraState& from) {
  fromCamera_ = nullptr;
  fromBlend_.reset();
  fromLast_ = from;
}

VirtualCamera* CameraBlend::from() const { return fromCamera_.get(); }
VirtualCamera* CameraBlend::to() const { return to_.get(); }

bool CameraBlend::uses(const VirtualCamera* camera) const {
  if (!camera) return false;
  if (to_ == camera || fromCamera_ == camera) return true;
  return fromBlend_ && fromBlend_->uses(camera);
}

void CameraBlend::advance(float dt) {
  // Time neither runs backwards nor passes the end: with a duration of 2, elapsed 1.9 and dt 0.3
  // give 2.
  elapsed_ = std::min(duration_, elapsed_ + std::max(0.f, dt));
  if (!fromBlend_) return;
  // The interrupted blend keeps running under this one, so the outgoing view goes on moving
  // instead of freezing.
  fromBlend_->advance(dt);
  if (fromBlend_->finished()) {
    // The interrupted blend has arrived: from now on this blend starts from its camera.
    fromLast_ = fromBlend_->evaluate();
    // Must be copied before the reset below destroys the inner blend that holds it.
    fromCamera_ = fromBlend_->to_;
    fromBlend_.reset();
  }
}

// Refreshes fromLast_ from whichever source still exists; with neither, the stored state serves as
// a fixed start.
CameraState CameraBlend::fromState() {
  if (fromBlend_) fromLast_ = fromBlend_->evaluate();
  else if (VirtualCamera* c = fromCamera_.get()) fromLast_ = c->state();
  return fromLast_;
}

CameraState CameraBlend::toState() {
  if (VirtualCamera* c = to_.get()) toLast_ = c->state();
  return toLast_;
}

CameraState CameraBlend::evaluate() {
  CameraState a = fromState();
  CameraState b = toState();
  return blendStates(a, b, weight());
}

}  // namespace engine
