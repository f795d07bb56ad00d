/*
 * Picks the virtual camera with the highest priority and drives this object's transform and Camera
 * from it. CameraRigSystem calls each listed brain on physics steps and late in the frame;
 * onEnable and onDisable keep that list, which is held per engine. The late call goes through
 * refresh(): update the cameras, switch or advance the blend, then apply() the view. A physics
 * step only moves cameras and blend, so the output is written by the late call or by manualUpdate.
 */
#include "engine/camera/CameraBrain.h"

#include "engine/camera/CameraRigInternal.h"
#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

// Without a valid screen size a portrait 9:16 ratio is used, which also avoids dividing by zero.
float screenAspect() {
  int w = Screen::width(), h = Screen::height();
  return w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 9.f / 16.f;
}

float frameDelta(const CameraBrain& brain) {
  return brain.ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
}

// A missing camera matches no pattern, so after the outgoing camera is gone, entries that name a
// "from" are passed over.
bool nameMatches(const std::string& pattern, const VirtualCamera* camera) {
  return camera && pattern == camera->gameObject().name();
}

}  // namespace

CameraBrain::CameraBrain() = default;

// Erasing is harmless when onDisable has already removed the brain, and it keeps a dangling
// pointer out of the shared list.
CameraBrain::~CameraBrain() { std::erase(CameraRig::of(engine()).brains, this); }

void CameraBrain::onEnable() {
  auto& b = CameraRig::of(engine()).brains;
  // A second entry would make the systems below update this brain twice per frame.
  if (std::find(b.begin(), b.end(), this) == b.end()) b.push_back(this);
}

void CameraBrain::onDisable() { std::erase(CameraRig::of(engine()).brains, this); }

const std::vector<CameraBrain*>& CameraBrain::enabledBrains(Engine& engine) { return CameraRig::of(engine).brains; }

// The more specific entry wins regardless of list order: both names, then only "to", then only
// "from", then the default. For a change from A to B, an entry with only to = B beats one with
// only from = A. Within one pass, the first match in the list counts.
CameraBlendDefinition CameraBrain::blendFor(const VirtualCamera* from, const VirtualCamera* to) const {
  for (const CustomCameraBlend& c : customBlends)
    if (nameMatches(c.from, from) && nameMatches(c.to, to)) return c.blend;
  for (const CustomCameraBlend& c : customBlends)
    if (c.from.empty() && nameMatches(c.to, to)) return c.blend;
  for (const CustomCameraBlend& c : customBlends)
    if (nameMatches(c.from, from) && c.to.empty()) return c.blend;
  return defaultBlend;
}

void CameraBrain::manualUpdate(float dt) { refresh(dt, dt); }

void CameraBrain::frameUpdate(float dt) {
  // Cameras stepped with physics are only placed here if no step has placed them this frame; dt 0
  // keeps their damped axes still.
  refresh(updateMethod == CameraUpdateMethod::LateUpdate ? dt : 0.f,
          blendUpdateMethod == CameraUpdateMethod::LateUpdate ? dt : 0.f);
}

void CameraBrain::physicsStepUpdate(float dt) {
  if (updateMethod == CameraUpdateMethod::FixedUpdate) VirtualCamera::updateAllForStep(engine(), dt, screenAspect());
  if (blendUpdateMethod == CameraUpdateMethod::FixedUpdate && blend_) blend_->advance(dt);
}

void CameraBrain::refresh(float cameraDt, float blendDt) {
  // Cameras are updated before one is chosen, so a switch and the blend it starts work with this
  // frame's states.
  VirtualCamera::updateAll(engine(), cameraDt, screenAspect());
  VirtualCamera* best = VirtualCamera::highestPriority(engine());
  // The second condition catches a live camera that was destroyed with no successor: both pointers
  // are then null and compare equal, yet switchTo must still run to clear the blend and raise the
  // event.
  if (best != live_.get() || (hasLive_ && !live_)) {
    switchTo(best);
  } else if (blend_) {
    blend_->advance(blendDt);
  }
  // A finished blend is dropped before apply(), which then reads the live camera directly.
  if (blend_ && blend_->finished()) blend_.reset();
  apply();
}

void CameraBrain::switchTo(VirtualCamera* incoming) {
  // Taken before live_ is overwritten, since the blend lookup and the event need both cameras.
  VirtualCamera* outgoing = live_.get();
  live_ = incoming;
  if (!incoming) {
    // Nothing to show: the view stays where it is, and the next camera cuts in.
    blend_.reset();
    hasLive_ = false;
    cameraActivated.raise(nullptr, outgoing);
    return;
  }
  CameraBlendDefinition def = blendFor(outgoing, incoming);
  // With no live camera before, or no view written yet, there is nothing to blend from, so the
  // camera cuts in.
  if (!hasLive_ || !outputValid_ || def.isCut()) {
    blend_.reset();
  } else {
    // For a reversal, a 2 s definition interrupted at progress 0.25 gives 0.5 s. If the running
    // blend itself started from a blend or a fixed state, from() is null and the full time
    // applies.
    float duration = def.time;
    // Going back mid-blend takes as long as the way out took so far.
    if (blend_ && blend_->from() == incoming) duration *= blend_->progress();
    // The running blend is moved into the new one as its start, so repeated interruptions nest and
    // the view does not jump.
    auto next = std::make_unique<CameraBlend>(incoming, def, duration);
    if (blend_) next->setFromBlend(std::move(blend_));
    else if (outgoing) next->setFromCamera(outgoing);
    else next->setFromState(output_);  // the outgoing camera was destroyed: start from the last view
    blend_ = std::move(next);
  }
  hasLive_ = true;
  // Raised last, so listeners find the new live camera and blend in place.
  cameraActivated.raise(incoming, outgoing);
}

void CameraBrain::apply() {
  VirtualCamera* live = live_.get();
  if (!live && !blend_) return;  // keep the last view
  // Without a blend, live is not null here, because the check above has already returned in that
  // case.
  output_ = blend_ ? blend_->evaluate() : live->state();
  outputValid_ = true;
  transform().setPositionAndRotation(output_.position, output_.rotation);
  if (Camera* camera = getComponent<Camera>()) {
    camera->fieldOfView = output_.fieldOfView;
  } else if (!warnedNoCamera_) {
    // Set before logging so the warning appears once per brain, not every frame.
    warnedNoCamera_ = true;
    log::warn("CameraBrain on '{}' has no Camera: only its transform follows the virtual cameras",
              gameObject().name());
  }
}

void CameraBrain::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("defaultBlend", &CameraBrain::defaultBlend);
  f.field("customBlends", &CameraBrain::customBlends);
  f.field("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
  f.field("updateMethod", &CameraBrain::updateMethod);
  f.field("blendUpdateMethod", &CameraBrain::blendUpdateMethod);
  // Observed entries can be inspected but not authored, unlike the fields above.
  f.observe("activeVirtualCamera", &CameraBrain::live_);
  f.observe("isBlending", &CameraBrain::isBlending);
}

void CameraRigSystem::fixedStep(float dt) {
  auto& list = CameraRig::of(Engine::current()).brains;
  // Indexing with a fresh size check stays valid if the list grows and reallocates during an
  // update, where iterators would not.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->physicsStepUpdate(dt);
}

void CameraRigSystem::lateFrame() {
  auto& list = CameraRig::of(Engine::current()).brains;
  // The delta is taken per brain, since each one has its own ignoreTimeScale.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->frameUpdate(frameDelta(*list[i]));
}

}  // namespace engine
