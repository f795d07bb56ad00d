#pragma once
// Newline-separated lines from a file descriptor, with a timeout (so a windowed app can keep its
// window alive between commands) and a bound on the line length (so one endless line cannot eat
// the memory: the rest of it is skipped and reported as TooLong).
#include <cstddef>
#include <string>

namespace engine::automation {

class LineReader {
 public:
  enum class Status { Line, TooLong, Timeout, End };

  LineReader(int fd, std::size_t maxLineBytes);

  // The next line without its "\n" (or "\r\n"). timeoutMs -1 waits as long as it takes. A last line
  // without a newline still counts as a line; End after that.
  Status next(std::string& line, int timeoutMs = -1);

 private:
  int fd_;
  std::size_t maxLine_;
  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no newline
  bool discarding_ = false;  // inside a line that was too long
  bool eof_ = false;
};

// Writes `line` and a newline, retrying short writes. False when the reader went away.
bool writeLine(int fd, const std::string& line);

}  // namespace engine::automation
