#pragma once
// Writing a PNG file so that a failure is never taken for success: the image goes to a temporary
// file in the same folder, every write and the close are checked, and only a complete file is
// renamed into place. What was there before stays untouched when anything fails.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Refuses names that cannot be a file to write: empty, holding a NUL byte, naming a folder or
// something that is not a regular file (a device such as /dev/full), or inside a folder that does
// not exist (folders are never created). False with the reason.
bool checkImageFileName(const std::filesystem::path& file, std::string& error);

// `rgba`: rows top to bottom, width * height * 4 bytes. False with the reason (the disk is full, the
// folder is not writable, ...); no partial file is left behind.
bool writePngFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width, int height,
                  std::string& error);

}  // namespace engine
