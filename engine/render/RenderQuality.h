#pragma once
// Rendering cost against looks, as a few levels. One level is active for the process; the renderer
// and the effects read it every frame, so a change (a settings menu, a device probe that answers
// late) shows on the next frame. Every level keeps the game's look: its colours, the shadow under
// the vehicle and the UI at the screen's full resolution.
//
// The level in use: the one asked for (a flag or a setting) when there is one; otherwise picked by
// the device's memory once it is known (High until then), capped at Low on a software rasterizer.
//
//   RenderQuality::request(RenderQuality::parse("low"));   // --quality low
//   RenderQuality::setDeviceMemory(3 * 1024);                // MB, from the start-up probe
//   float scale = RenderQuality::active().renderScale;
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class QualityLevel { Low, Medium, High };

struct QualityProfile {
  float renderScale = 1.f;      // 3D scene resolution relative to the screen; the UI is always full
  int shadowMapSize = 2048;     // px, upper bound on the sun's shadow map
  bool softShadows = true;      // four filtered taps where a light asks for soft shadows, else one
  int msaaSamples = 4;          // multisamples of the 3D scene (0: none)
  bool fxaa = false;            // edge smoothing after the 3D pass, where there is no multisampling
  float particleBudget = 1.f;   // fraction of each particle system's emission and maxParticles
  float trailBudget = 1.f;      // fraction of the points a trail keeps (they are dropped farther apart)
  float waterDetail = 1.f;      // fraction of the water grid's cells per side
  bool waterShadows = true;     // the sun's shadow on water (it is faint there: a few taps per pixel)
  bool fogPerPixel = true;      // distance fog per pixel, else per vertex (cheaper, coarser far away)
  // Scale on the cameras' draw distance per layer (a layer without its own cull distance is cut at
  // the scaled far plane when its scale is below 1).
  std::array<float, 32> drawDistance = filled(1.f);

  static constexpr std::array<float, 32> filled(float v) {
    std::array<float, 32> a{};
    for (float& x : a) x = v;
    return a;
  }
};

class RenderQuality {
 public:
  static constexpr int kLevels = 3;

  // The level in use and its profile.
  static QualityLevel level();
  static const QualityProfile& active();
  // Changes whenever the level in use or a profile changes.
  static std::uint64_t version();

  // The built-in profile of a level; setProfile replaces one (e.g. a game's own draw distances).
  static QualityProfile defaults(QualityLevel level);
  static void setProfile(QualityLevel level, const QualityProfile& profile);

  // An explicit choice; nullopt goes back to the automatic one.
  static void request(std::optional<QualityLevel> level);
  static std::optional<QualityLevel> requested();
  // Device memory in MB (the start-up probe); <= 0: unknown.
  static void setDeviceMemory(std::int64_t megabytes);
  static void setSoftwareRasterizer(bool software);
  // The automatic pick for this memory (MB, <= 0 unknown) and rasterizer.
  static QualityLevel pick(std::int64_t deviceMemoryMb, bool softwareRasterizer);

  // "low", "medium", "high" or 0..2; nullopt for anything else ("auto" included).
  static std::optional<QualityLevel> parse(std::string_view text);
  static const char* name(QualityLevel level);

  // Samples per pixel of the 3D scene on every level, whatever the profiles say (0: none, FXAA
  // where the level has it); -1: the profiles decide. The app sets it (from a setting or variable).
  static void setMsaaOverride(int samples);
  static int msaaOverride();

  // Back to the built-in profiles and the automatic choice on unknown hardware.
  static void reset();
};

}  // namespace engine
