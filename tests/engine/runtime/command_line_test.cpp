/*
 * Runs the command-line parser in-process on made-up arguments, and checks the screen size and
 * data directory helpers beside it. The parser answers with a code: -1 to go on and start, 0 to
 * stop after printing what was asked for, 2 to stop on bad input. It fills an options object the
 * caller passes in, so each case starts with a fresh one and no value carries over. The data
 * directory test changes environment variables, which the whole process shares, and sets them back
 * at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/runtime/CommandLine.h"
#include "engine/runtime/DataDirectory.h"

using namespace engine;

namespace {

// Adds the program name that argv[0] holds in a real run. The arguments are taken by value, so the
// caller's list stays as it was.
int parse(std::vector<std::string> args, RuntimeOptions& o, std::string* errText = nullptr) {
  args.insert(args.begin(), "sling-stunts");
  std::vector<const char*> argv;
  // These pointers borrow from the strings in `args`, so `args` must not change from here until
  // the parser returns.
  for (auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  int code = parseCommandLine(static_cast<int>(argv.size()), argv.data(), o, out, err);
  if (errText) *errText = err.str();
  return code;
}

TEST(CommandLineTest, DefaultsWithoutFlags) {
  RuntimeOptions o;
  EXPECT_EQ(parse({}, o), -1);
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.automation);
  EXPECT_TRUE(o.dataDir.empty());
  // Seed and date can be absent, which keeps "not given" apart from a real value such as seed 0.
  EXPECT_FALSE(o.seed);
  EXPECT_FALSE(o.date);
  EXPECT_EQ(o.startScene, 0);
  EXPECT_EQ(o.width, 540);
  EXPECT_EQ(o.height, 960);
  EXPECT_EQ(o.frames, -1);
  EXPECT_EQ(o.logLevel, log::Level::Info);
}

TEST(CommandLineTest, EveryFlagReachesTheOptions) {
  RuntimeOptions o;
  // The seed is 2^64 - 1, the largest 64-bit unsigned value; a route through a signed or
  // floating-point number would not bring it back intact. The date leaves out its seconds, which
  // then read as 0.
  ASSERT_EQ(parse({"--headless", "--automation", "--data-dir", "/tmp/d", "--seed", "18446744073709551615", "--date",
                   "2024-05-01T08:15", "--scene", "1", "--size", "1080x1920", "--frames", "5", "--log-level", "warn"},
                  o),
            -1);
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.automation);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.date, (LocalDateTime{2024, 5, 1, 8, 15, 0}));
  EXPECT_EQ(o.startScene, 1);
  EXPECT_EQ(o.width, 1080);
  EXPECT_EQ(o.height, 1920);
  EXPECT_EQ(o.frames, 5);
  EXPECT_EQ(o.logLevel, log::Level::Warn);

  RuntimeOptions w;
  ASSERT_EQ(parse({"--screenshot", "shot.png"}, w), -1);
  EXPECT_EQ(w.screenshot, "shot.png");
}

TEST(CommandLineTest, BadInputNamesTheFlagAndAsksForExitCode2) {
  // Covers an unknown flag, malformed and out-of-range values, a day that does not exist, empty
  // values and a flag with its value missing.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--size", "540"}, {"--size", "0x100"}, {"--size", "540x960x2"}, {"--seed", "-1"},
      {"--seed", "1e3"}, {"--date", "2024-02-30"}, {"--scene", "x"}, {"--data-dir", ""}, {"--frames"},
      {"--screenshot", ""}, {"--screenshot", "/no/such/folder/shot.png"}, {"--size", "16384x16384"},
  };
  for (const auto& args : cases) {
    RuntimeOptions o;
    std::string err;
    EXPECT_EQ(parse(args, o, &err), 2) << args[0];
    // Six characters are enough to find the flag in the message: "--size" in full, "--scre" for
    // "--screenshot".
    EXPECT_NE(err.find(args[0].substr(0, 6)), std::string::npos) << err;
  }
  RuntimeOptions o;
  EXPECT_EQ(parse({"--help"}, o), 0);
  EXPECT_EQ(parse({"--version"}, o), 0);
}

TEST(CommandLineTest, ScreenSizes) {
  int w = 0, h = 0;
  EXPECT_TRUE(parseScreenSize("16x8192", w, h));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8192);
  // Exactly at the area limit: 4096 × 4096 = 2048 × 8192 = 16777216. One more column, 4097 × 4096,
  // is already refused.
  EXPECT_TRUE(parseScreenSize("4096x4096", w, h));
  EXPECT_TRUE(parseScreenSize("2048x8192", w, h));
  // Beyond what the renderer can allocate within reason: a side over 8192, or over 4096x4096 in all.
  for (const char* bad : {"15x100", "100x8193", "16384x16384", "4097x4096", "8192x8192", "x100", "100x", "100X200",
                          "-100x200", "1e2x100", " 100x200"})
    EXPECT_FALSE(parseScreenSize(bad, w, h)) << bad;
  RuntimeOptions o;
  std::string err;
  EXPECT_EQ(parse({"--size", "16384x16384"}, o, &err), 2);
  EXPECT_NE(err.find("8192"), std::string::npos) << err;
  EXPECT_NE(err.find("16777216"), std::string::npos) << err;
}

TEST(CommandLineTest, AFlagGivenTwiceIsRefusedInTheGamesWords) {
  // The last case mixes both spellings, "--seed=1" and "--seed 2", which must count as the same
  // flag.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--size", "100x100", "--size", "200x200"}, {"--headless", "--headless"},
        {"--seed=1", "--seed", "2"}}) {
    RuntimeOptions o;
    std::string err;
    EXPECT_EQ(parse(args, o, &err), 2) << args[0];
    // Cuts the argument at '='. Without one, find() gives npos and substr() keeps the whole flag.
    EXPECT_NE(err.find(args[0].substr(0, args[0].find('=')) + " is given more than once"), std::string::npos) << err;
  }
  RuntimeOptions o;
  EXPECT_EQ(parse({"--data-dir", "/tmp/a", "--frames", "3"}, o), -1);
}

TEST(CommandLineTest, HelpNamesTheAutomationProtocolDocument) {
  std::vector<const char*> argv{"sling-stunts", "--help"};
  std::ostringstream out, err;
  RuntimeOptions o;
  EXPECT_EQ(parseCommandLine(2, argv.data(), o, out, err), 0);
  EXPECT_NE(out.str().find("docs/automation.md"), std::string::npos) << out.str();
}

TEST(DataDirectoryTest, FollowsXdgDataHomeThenHome) {
  // Copied into strings before the variables are changed, as the pointer from getenv may not
  // outlive a setenv.
  std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(defaultDataDirectory("sling-stunts"), "/data/xdg/sling-stunts");
  ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(defaultDataDirectory("sling-stunts"), "/home/player/.local/share/sling-stunts");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultDataDirectory("sling-stunts"), "/home/player/.local/share/sling-stunts");
  // The variable is unset at this point, so if it was unset or empty before, it simply stays
  // unset.
  if (!oldXdg.empty()) ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
  ::setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
