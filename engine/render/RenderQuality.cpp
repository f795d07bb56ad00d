/*
 * Holds one process-wide State and derives the active quality level from it. Requests, device
 * memory and the rasterizer flag are stored as inputs, and State::update then works out the level
 * again, so they may arrive in any order. Profiles and the multisampling override leave the level
 * alone and only raise the version, by which readers can notice a change.
 */
#include "engine/render/RenderQuality.h"

#include <charconv>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct State {
  // Indexed by the numeric value of QualityLevel, so the order here has to match the enum's.
  std::array<QualityProfile, RenderQuality::kLevels> profiles{RenderQuality::defaults(QualityLevel::Low),
                                                              RenderQuality::defaults(QualityLevel::Medium),
                                                              RenderQuality::defaults(QualityLevel::High)};
  std::optional<QualityLevel> requested;
  std::int64_t memoryMb = 0;
  bool software = false;
  int msaaOverride = -1;
  // Equals what pick gives for the initial inputs, unknown memory and no software rasterizer.
  QualityLevel level = QualityLevel::High;
  std::uint64_t version = 1;

  void update() {
    // An explicit request wins even over the software rasterizer's cap, which is applied only
    // inside pick.
    const QualityLevel next = requested ? *requested : RenderQuality::pick(memoryMb, software);
    if (next != level) log::info("render quality: {}", RenderQuality::name(next));
    level = next;
    // Raised even when the level stays the same; the log line above appears only on a real change.
    ++version;
  }
};

State& state() {
  // Built on first use, so callers do not depend on the initialization order of globals.
  static State s;
  return s;
}

int index(QualityLevel level) { return static_cast<int>(level); }

}  // namespace

// Starts from the member initializers of QualityProfile, which are the High values; the lower
// levels overwrite only what differs. A field added to the struct therefore keeps its High value
// on Low and Medium until it is set here, as waterShadows does on Medium.
QualityProfile RenderQuality::defaults(QualityLevel level) {
  QualityProfile p;
  switch (level) {
    case QualityLevel::Low:
      // What a software rasterizer or a small phone affords: the 3D scene at half the width and
      // height (a quarter of the shading), smoothed by FXAA on its own target before it is scaled up.
      p.renderScale = 0.5f;
      p.shadowMapSize = 512;
      p.softShadows = false;
      p.msaaSamples = 0;
      p.fxaa = true;
      p.particleBudget = 0.4f;
      p.trailBudget = 0.5f;
      p.waterDetail = 0.5f;
      p.waterShadows = false;
      p.fogPerPixel = false;
      p.drawDistance = QualityProfile::filled(0.6f);
      break;
    case QualityLevel::Medium:
      p.renderScale = 0.75f;
      p.shadowMapSize = 1024;
      p.softShadows = false;
      p.msaaSamples = 0;
      p.fxaa = true;
      p.particleBudget = 0.7f;
      p.trailBudget = 0.75f;
      p.waterDetail = 0.75f;
      p.fogPerPixel = false;
      p.drawDistance = QualityProfile::filled(0.8f);
      break;
    case QualityLevel::High: break;
  }
  return p;
}

// The rasterizer is tested first, so plenty of memory cannot lift it above Low. The limits are
// exclusive: 3071 MB gives Low, 3072 gives Medium and 6144 gives High.
QualityLevel RenderQuality::pick(std::int64_t deviceMemoryMb, bool softwareRasterizer) {
  if (softwareRasterizer) return QualityLevel::Low;
  if (deviceMemoryMb <= 0) return QualityLevel::High;
  if (deviceMemoryMb < 3 * 1024) return QualityLevel::Low;
  if (deviceMemoryMb < 6 * 1024) return QualityLevel::Medium;
  return QualityLevel::High;
}

QualityLevel RenderQuality::level() { return state().level; }
// The reference points into the shared state: setProfile on that level changes what a holder sees,
// while a switch of level leaves it on the old profile.
const QualityProfile& RenderQuality::active() { return state().profiles[static_cast<std::size_t>(index(state().level))]; }
std::uint64_t RenderQuality::version() { return state().version; }

void RenderQuality::setProfile(QualityLevel level, const QualityProfile& profile) {
  state().profiles[static_cast<std::size_t>(index(level))] = profile;
  ++state().version;
}

// Passing nullopt drops the choice, and the level is picked again from the memory and rasterizer
// stored so far.
void RenderQuality::request(std::optional<QualityLevel> level) {
  state().requested = level;
  state().update();
}

std::optional<QualityLevel> RenderQuality::requested() { return state().requested; }

void RenderQuality::setDeviceMemory(std::int64_t megabytes) {
  state().memoryMb = megabytes;
  state().update();
}

void RenderQuality::setSoftwareRasterizer(bool software) {
  state().software = software;
  state().update();
}

// Names match exactly, so "Low" is refused.
std::optional<QualityLevel> RenderQuality::parse(std::string_view text) {
  for (int i = 0; i < kLevels; ++i)
    if (text == name(static_cast<QualityLevel>(i))) return static_cast<QualityLevel>(i);
  int n = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be the number: "1" gives Medium, "1x" stops before the end and "3" is
  // out of range.
  if (ec == std::errc{} && end == text.data() + text.size() && n >= 0 && n < kLevels) return static_cast<QualityLevel>(n);
  return std::nullopt;
}

const char* RenderQuality::name(QualityLevel level) {
  switch (level) {
    case QualityLevel::Low: return "low";
    case QualityLevel::Medium: return "medium";
    case QualityLevel::High: return "high";
  }
  return "high";
}

void RenderQuality::setMsaaOverride(int samples) {
  // Every negative count is stored as -1, the single value that leaves the choice to the profiles.
  state().msaaOverride = samples < 0 ? -1 : samples;
  ++state().version;
}
int RenderQuality::msaaOverride() { return state().msaaOverride; }

void RenderQuality::reset() {
  state() = State{};
}

}  // namespace engine
