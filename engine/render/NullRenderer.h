#pragma once
// The renderer of headless runs: keeps texture ids and sizes, raises the overlays so the UI builds its
// draw lists as usual, counts what it was given, and never touches GL or a window.
#include <unordered_map>

#include "engine/render/Renderer.h"

namespace engine {

class NullRenderer final : public Renderer {
 public:
  bool isNull() const override { return true; }

  TextureId createTexture(int width, int height, TextureFormat format, const std::uint8_t* pixels,
                          bool linearFilter = true, bool repeat = false) override;
  void updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels) override;
  void destroyTexture(TextureId id) override;
  void renderFrame(int width, int height) override;
  void drawUi(const UiDrawList& list) override;
  TextureId renderThumbnail(GameObject& root, int width, int height, const Vec3& viewDirection) override;
  bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;

  struct Stats {
    std::uint64_t frames = 0;
    std::size_t uiCommands = 0;   // of the last frame
    std::size_t uiVertices = 0;   // of the last frame
    std::size_t visibleRenderers = 0;  // for the main camera, last frame
  };
  const Stats& stats() const { return stats_; }
  bool hasTexture(TextureId id) const { return textures_.count(id) != 0; }
  int textureCount() const { return static_cast<int>(textures_.size()); }

 private:
  struct Tex {
    int width, height;
    TextureFormat format;
  };
  std::unordered_map<TextureId, Tex> textures_;
  TextureId next_ = 1;
  bool inOverlay_ = false;
  Stats stats_;
};

}  // namespace engine
