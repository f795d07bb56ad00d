/*
 * Cuts a byte stream into lines and writes lines back. next() works on one buffer kept between
 * calls: it first looks for a complete line there and polls and reads more only when it finds
 * none. End of input and lasting errors set eof_ instead of returning at once, so bytes already
 * buffered are dealt with before End.
 */
#include "engine/automation/LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace engine::automation {

LineReader::LineReader(int fd, std::size_t maxLineBytes) : fd_(fd), maxLine_(maxLineBytes) {}

LineReader::Status LineReader::next(std::string& line, int timeoutMs) {
  for (;;) {
    std::size_t nl = buffer_.find('\n', scanned_);
    if (nl != std::string::npos) {
      scanned_ = 0;
      // nl counts the bytes before the newline, '\r' included: with a limit of 10, ten letters and
      // "\n" pass, but ten letters and "\r\n" give nl 11 and TooLong.
      if (discarding_ || nl > maxLine_) {
        buffer_.erase(0, nl + 1);
        discarding_ = false;
        return Status::TooLong;
      }
      line.assign(buffer_, 0, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffer_.erase(0, nl + 1);
      return Status::Line;
    }
    // The next search starts here, so a long line that arrives in pieces is not rescanned from its
    // start.
    scanned_ = buffer_.size();
    if (buffer_.size() > maxLine_) {
      discarding_ = true;
      buffer_.clear();
      scanned_ = 0;
    }
    if (eof_) {
      if (discarding_) {
        discarding_ = false;
        return Status::TooLong;
      }
      if (buffer_.empty()) return Status::End;
      line = std::move(buffer_);
      buffer_.clear();
      scanned_ = 0;
      return Status::Line;
    }

    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0) return Status::Timeout;
    if (ready < 0) {
      if (errno == EINTR) continue;
      eof_ = true;
      continue;
    }
    char chunk[65536];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      eof_ = true;
    }
  }
}

bool writeLine(int fd, const std::string& line) {
  std::string out = line;
  out.push_back('\n');
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write moves the offset on, and the next pass sends just the rest.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace engine::automation
