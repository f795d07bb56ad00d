// Screenshot files: a failed write is reported, never left behind as a cut file, and never
// replaces a good one.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/render/PngFile.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sling-png-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }

  // Noise does not compress: the PNG is about as large as the pixels.
  static std::vector<std::uint8_t> noise(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t x = 99;
    for (auto& b : px) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return px;
  }

  fs::path dir;
};

TEST_F(PngFileTest, WritesACompletePngAndLeavesNoTemporaryFile) {
  const fs::path file = dir / "shot.png";
  std::string error;
  ASSERT_TRUE(writePngFile(file, noise(64, 32), 64, 32, error)) << error;
  const std::string bytes = read(file);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(entries(), 1);
}

// The write fails part way (the file size limit stands in for a full disk): the reason is given,
// the good file already there is untouched and nothing else is left.
TEST_F(PngFileTest, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  const fs::path file = dir / "shot.png";
  std::string error;
  ASSERT_TRUE(writePngFile(file, noise(8, 8), 8, 8, error));
  const std::string before = read(file);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string why;
    const bool ok = writePngFile(file, noise(256, 256), 256, 256, why);
    ::_exit(!ok && why.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read(file), before);
  EXPECT_EQ(entries(), 1);
}

TEST_F(PngFileTest, NamesThatCannotBeWrittenAreRefused) {
  const std::pair<fs::path, const char*> cases[] = {
      {"", "empty"},
      {std::string("a\0b.png", 7), "NUL"},
      {dir / "missing" / "shot.png", "does not exist"},
      {dir, "not a regular file"},
      {"/dev/full", "not a regular file"},
      {dir / "", "names a folder"},
  };
  for (const auto& [name, reason] : cases) {
    std::string error;
    EXPECT_FALSE(writePngFile(name, noise(4, 4), 4, 4, error)) << name;
    EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
  }
  EXPECT_FALSE(fs::exists(dir / "missing")) << "folders are never created";
  EXPECT_EQ(entries(), 0);
}

}  // namespace
