/*
 * Encodes RGBA pixels as PNG and puts the result under the requested name in one step.
 * writePngFile checks the name and buffer size, then has the encoder pass its bytes to writeAll,
 * which sends them to the descriptor in a Sink. Flush, close and rename share that Sink's error
 * field, so the first failure is the one reported and it blocks the rename.
 */
#include "engine/render/PngFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// Collects stb's output, remembering the first failed write.
struct Sink {
  int fd = -1;
  int error = 0;
};

void writeAll(void* context, void* data, int size) {
  auto* sink = static_cast<Sink*>(context);
  const auto* bytes = static_cast<const char*>(data);
  std::size_t left = size > 0 ? static_cast<std::size_t>(size) : 0;
  // A write may take fewer bytes than asked: with 10 left and 4 taken, the loop goes round again
  // for 6. Once an error is set, further calls write nothing.
  while (sink->error == 0 && left > 0) {
    const ssize_t n = ::write(sink->fd, bytes, left);
    // Interrupted by a signal before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so it is reported as a full disk rather than looped on
      // forever.
      sink->error = n < 0 ? errno : ENOSPC;
      return;
    }
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

bool checkImageFileName(const std::filesystem::path& file, std::string& error) {
  const std::string& name = file.native();
  if (name.empty()) {
    error = "the file name is empty";
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    error = "the file name holds a NUL byte";
    return false;
  }
  if (!file.has_filename()) {
    error = "'" + name + "' names a folder, not a file";
    return false;
  }
  std::error_code ec;
  // The error_code overload does not throw. A name that does not exist yet passes, since only an
  // existing non-regular file is refused.
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = "'" + name + "' is not a regular file";
    return false;
  }
  // A bare name such as "shot.png" has no parent path, so the current directory is checked
  // instead.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the folder '" + folder.string() + "' does not exist";
    return false;
  }
  return true;
}

bool writePngFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width, int height,
                  std::string& error) {
  if (!checkImageFileName(file, error)) return false;
  // The cast makes the whole product std::size_t, so large dimensions do not overflow int. A 2 by
  // 3 image needs exactly 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    error = "no image to write";
    return false;
  }
  // The temporary file sits beside the target so that the rename cannot cross file systems.
  std::string temp = file.string() + ".tmp-XXXXXX";
  Sink sink;
  // mkstemp overwrites the X's in temp with the name it created, which rename and unlink use
  // below.
  sink.fd = ::mkstemp(temp.data());
  if (sink.fd < 0) {
    error = "cannot create a file in '" + file.parent_path().string() + "': " + std::strerror(errno);
    return false;
  }
  ::fchmod(sink.fd, 0644);
  const bool encoded = stbi_write_png_to_func(writeAll, &sink, width, height, 4, rgba.data(), width * 4) != 0;
  // Flushed before the rename, so the final name does not point at data still waiting to reach the
  // disk.
  if (sink.error == 0 && ::fsync(sink.fd) != 0) sink.error = errno;
  // Closed whatever happened before, so the descriptor does not leak; an earlier error is kept.
  if (::close(sink.fd) != 0 && sink.error == 0) sink.error = errno;
  // The encoder can fail without any write failing, which leaves no errno to report.
  if (sink.error == 0 && !encoded) sink.error = ENOMEM;
  if (sink.error == 0 && ::rename(temp.c_str(), file.c_str()) != 0) sink.error = errno;
  if (sink.error != 0) {
    ::unlink(temp.c_str());
    error = "cannot write '" + file.string() + "': " + std::strerror(sink.error);
    return false;
  }
  return true;
}

}  // namespace engine
