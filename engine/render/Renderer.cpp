/*
 * Saves the last completed frame as a PNG in three stages: name check, pixel read-back, file
 * write. Whichever stage fails ends the save, leaving its reason both in the caller's string and
 * in the log. The backend takes part only through readPixels and isNull.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/PngFile.h"

namespace engine {

bool Renderer::saveScreenshot(const std::filesystem::path& pngFile) {
  std::string error;
  // For callers that need no reason; the log still gets it.
  return saveScreenshot(pngFile, error);
}

bool Renderer::saveScreenshot(const std::filesystem::path& pngFile, std::string& error) {
  // The name is checked before the frame is read back: a bad one costs nothing.
  if (!checkImageFileName(pngFile, error)) {
    log::error("saveScreenshot: {}", error);
    return false;
  }
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!readPixels(rgba, w, h)) {
    error = std::string("no frame to save (") + (isNull() ? "null" : "GL") + " renderer)";
    log::error("saveScreenshot: {}", error);
    return false;
  }
  if (!writePngFile(pngFile, rgba, w, h, error)) {
    log::error("saveScreenshot: {}", error);
    return false;
  }
  log::info("screenshot {}x{} saved to {}", w, h, pngFile.string());
  return true;
}

}  // namespace engine
