#pragma once
// The renderer interface: a GL 3.3 implementation and a null one (headless). The 3D scene is drawn
// from the scenes' renderer components for every enabled camera; overlays (the UI) are drawn after it
// from 2D draw lists in screen pixels.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
using TextureId = std::uint32_t;  // 0: none

// One vertex of the 2D overlay, in screen pixels with the origin at the top left.
struct UiVertex {
  Vec2 position;
  Vec2 uv;
  Color color;
};

enum class UiShading {
  Textured,  // texture (or white when textureId is 0) × vertex colour
  SdfText,   // textureId is a single-channel signed-distance font atlas; optional outline
};

struct UiDrawCommand {
  TextureId texture = 0;
  UiShading shading = UiShading::Textured;
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  Rect clip{0, 0, 1e9f, 1e9f};  // screen pixels
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.f;  // SDF units 0..0.5
  float sdfSoftness = 0.f;   // smoothing width in SDF units; 0: automatic from screen-space derivatives
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<UiDrawCommand> commands;
  void clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

enum class TextureFormat { RGBA8, R8 };

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual bool isNull() const = 0;

  virtual TextureId createTexture(int width, int height, TextureFormat format, const std::uint8_t* pixels,
                                  bool linearFilter = true, bool repeat = false) = 0;
  virtual void updateTexture(TextureId id, int width, int height, const std::uint8_t* pixels) = 0;
  virtual void destroyTexture(TextureId id) = 0;

  // Draws the loaded scenes for every enabled camera, then the overlays, into the back buffer.
  virtual void renderFrame(int width, int height) = 0;
  // False when the last renderFrame found nothing changed and drew nothing: the window keeps
  // showing the frame before (its buffers must not be swapped).
  virtual bool drewLastFrame() const { return true; }
  // Draws nothing this frame, so that the window keeps showing the last one, when there is one to
  // keep; the next renderFrame draws whatever changed. False (and nothing done) when it cannot.
  virtual bool holdFrame() { return false; }
  virtual void drawUi(const UiDrawList& list) = 0;  // only valid while renderFrame raises `overlays`

  // Renders `root` (and its children) alone into a texture, framed to fit, seen along viewDirection.
  virtual TextureId renderThumbnail(GameObject& root, int width, int height, const Vec3& viewDirection) = 0;

  // RGBA of the last completed frame, rows top to bottom. False when there is none.
  virtual bool readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;
  // Writes the last frame as a PNG (see PngFile.h: checked writes, renamed into place). False, with
  // the reason in `error` and the log, when it cannot.
  bool saveScreenshot(const std::filesystem::path& pngFile);
  bool saveScreenshot(const std::filesystem::path& pngFile, std::string& error);

  // Raised inside renderFrame after the 3D pass; overlay owners call drawUi from it.
  Event<Renderer&> overlays;
};

}  // namespace engine
