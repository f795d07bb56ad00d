#pragma once
// A texture for the UI: CPU pixels uploaded to the current renderer on first draw (and again when
// marked dirty), or a renderer-owned id (thumbnails). Works without a renderer: resolve() gives 0,
// which draws as plain white, so headless layout and hit testing never need GL.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class UiTexture {
 public:
  // pixels: rows top to bottom, 4 (RGBA8) or 1 (R8) bytes per pixel.
  UiTexture(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels, bool linearFilter = true);
  ~UiTexture();
  UiTexture(const UiTexture&) = delete;
  UiTexture& operator=(const UiTexture&) = delete;

  static std::shared_ptr<UiTexture> create(int width, int height, TextureFormat format,
                                           std::vector<std::uint8_t> pixels, bool linearFilter = true);
  // An id owned by the current renderer (e.g. a render-to-texture thumbnail).
  static std::shared_ptr<UiTexture> wrap(TextureId id, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  std::vector<std::uint8_t>& pixels() { return pixels_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  void markDirty() { dirty_ = true; }

  // The id in the current renderer, uploading first when needed; 0 without a renderer.
  TextureId resolve();

  // The renderer textures upload to (UiSystem sets it; nullptr detaches). One owned by a
  // RenderSystem counts only while that system is the current one, so textures outliving it (static
  // atlases at exit, objects destroyed after the systems) never call into a dead renderer.
  static void setRenderer(Renderer* renderer, bool ownedByRenderSystem = false);
  static Renderer* renderer();
  // Forgets `renderer` if it is the attached one (without calling it).
  static void detach(Renderer* renderer);

 private:
  int width_ = 0, height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA8;
  std::vector<std::uint8_t> pixels_;
  bool linear_ = true;
  bool external_ = false;
  bool dirty_ = true;
  TextureId id_ = 0;
  std::uint64_t epoch_ = 0;  // renderer attachment the id belongs to
};

// A region of a UI texture, optionally nine-sliced.
struct Sprite {
  std::shared_ptr<UiTexture> texture;  // nullptr: plain white
  Rect uv{0, 0, 1, 1};                 // texture coordinates of the region, origin top-left
  Vec2 size{0, 0};                     // pixels of the region
  Vec4 border{0, 0, 0, 0};             // nine-slice insets, pixels: left, bottom, right, top
  float pixelsPerUnit = 1.f;           // sprite pixels per canvas unit
  std::string name;                    // what data calls it (an icon, a Resources name); empty: unnamed

  explicit operator bool() const { return texture != nullptr; }
  bool operator==(const Sprite& o) const {
    return texture == o.texture && uv.x == o.uv.x && uv.y == o.uv.y && uv.width == o.uv.width &&
           uv.height == o.uv.height && border == o.border;
  }
  // The whole texture as a sprite.
  static Sprite of(std::shared_ptr<UiTexture> texture, Vec4 border = Vec4(0.f));
};

}  // namespace engine
