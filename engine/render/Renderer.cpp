#include "engine/render/Renderer.h"

#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace engine {

bool Renderer::saveScreenshot(const std::filesystem::path& pngFile) {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!readPixels(rgba, w, h)) {
    log::error("saveScreenshot: no frame to save ({} renderer)", isNull() ? "null" : "GL");
    return false;
  }
  std::error_code ec;
  if (pngFile.has_parent_path()) std::filesystem::create_directories(pngFile.parent_path(), ec);
  if (!stbi_write_png(pngFile.string().c_str(), w, h, 4, rgba.data(), w * 4)) {
    log::error("saveScreenshot: cannot write '{}'", pngFile.string());
    return false;
  }
  log::info("screenshot {}x{} saved to {}", w, h, pngFile.string());
  return true;
}

}  // namespace engine
