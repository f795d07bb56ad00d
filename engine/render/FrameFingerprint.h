#pragma once
// What a frame of the 3D scene depends on, as bytes: two equal fingerprints draw the same picture,
// so the renderer may keep the last one. The cameras, the sun, the render settings and every active
// renderer's pose, mesh and materials go in; anything that moves on its own (water, live particles,
// trails, lines) makes every frame a new one. No GL here, so it is tested headless.
//
//   if (!fingerprint.update(width, height, RenderQuality::version()) && !uiChanged) return;  // same frame
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {

class FrameFingerprint {
 public:
  // Takes the current engine's state; true when it differs from the one taken last (always the
  // first time, and while something animated is in the scene). `extra` stands for whatever else
  // the caller's picture depends on (quality level, target sizes).
  bool update(int width, int height, std::uint64_t extra);
  // The next update reports a change.
  void invalidate() { previous_.clear(); }

 private:
  template <typename T>
  void put(const T& value) {
    const auto* p = reinterpret_cast<const std::byte*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
  }
  void putFloats(const float* f, std::size_t n) {
    const auto* p = reinterpret_cast<const std::byte*>(f);
    bytes_.insert(bytes_.end(), p, p + n * sizeof(float));
  }

  std::vector<std::byte> bytes_, previous_;
};

}  // namespace engine
