// Reading protocol lines from a pipe: split writes, CRLF, a last line without newline, and an
// overlong line skipped without losing the next one.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/automation/LineReader.h"

using engine::automation::LineReader;
using Status = LineReader::Status;

namespace {

// Each test gets a fresh pipe: the test writes into fds[1] and the reader under test takes fds[0].
class LineReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds), 0); }
  void TearDown() override {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  // Writing and reading share one thread, so the text must fit in the pipe's buffer or this call
  // would block.
  void write(const std::string& s) { ASSERT_EQ(::write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  void closeWriter() {
    ::close(fds[1]);
    // The -1 keeps TearDown from closing the same descriptor twice.
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
  std::string line;
};

TEST_F(LineReaderTest, JoinsSplitWritesAndStripsLineEnds) {
  LineReader reader(fds[0], 100);
  write("{\"cmd\":");
  // Half a line is no line yet. The fragment must survive the timeout, since the next read joins
  // it to the rest.
  EXPECT_EQ(reader.next(line, 0), Status::Timeout);
  write("\"scene\"}\r\nsecond\n\nlast");
  EXPECT_EQ(reader.next(line, 1000), Status::Line);
  EXPECT_EQ(line, "{\"cmd\":\"scene\"}");
  EXPECT_EQ(reader.next(line, 1000), Status::Line);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(reader.next(line, 1000), Status::Line);
  EXPECT_EQ(line, "");
  closeWriter();
  // Without a newline, "last" counts as a line only once the writer has closed; End follows on the
  // next call.
  EXPECT_EQ(reader.next(line, 1000), Status::Line);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.next(line, 1000), Status::End);
}

TEST_F(LineReaderTest, SkipsAnOverlongLineAndKeepsTheNext) {
  LineReader reader(fds[0], 1000);
  std::string longLine(5000, 'x');
  write(longLine.substr(0, 3000));
  write(longLine.substr(3000) + "\nnext\n");
  // All 5000 characters give a single TooLong, though they came in two writes and exceed the limit
  // of 1000 several times over.
  EXPECT_EQ(reader.next(line, 1000), Status::TooLong);
  EXPECT_EQ(reader.next(line, 1000), Status::Line);
  EXPECT_EQ(line, "next");
  write(std::string(3000, 'y'));
  closeWriter();
  EXPECT_EQ(reader.next(line, 1000), Status::TooLong);
  EXPECT_EQ(reader.next(line, 1000), Status::End);
}

}  // namespace
