// The URL opener: which addresses it lets out, what it remembers, and a launcher that fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrefsTestUtil.h"
#include "engine/platform/UrlOpener.h"

namespace engine {
namespace {

using test::LogWatch;

// The launcher and the history outlive a single test, so both are reset. The launcher in
// particular may capture locals of a test body that has already ended.
class UrlOpenerTest : public testing::Test {
 protected:
  void SetUp() override { UrlOpener::clearHistory(); }
  void TearDown() override {
    UrlOpener::setLauncher(nullptr);
    UrlOpener::clearHistory();
  }
};

TEST_F(UrlOpenerTest, OnlyWebAndStoreAddressesOfPrintableCharactersGoOut) {
  std::vector<std::string> launched;
  UrlOpener::setLauncher([&](const std::string& url) {
    launched.push_back(url);
    return true;
  });
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"market://details?id=com.example", true},
      {"https://", false},                       // a scheme and nothing else
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},                         // would be an option of the opener
      {"https://example.com/a b", false},
      {"https://example.com/\n--x", false},
      {"https://example.com/\x7f", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A new watch per case starts the count afresh, so errors from earlier rows are not included.
    LogWatch log;
    EXPECT_EQ(UrlOpener::open(c.url), c.accepted);
    // A refusal must log exactly one error, and an accepted address none.
    EXPECT_EQ(log.count(log::Level::Error), c.accepted ? 0 : 1);
  }
  // The launcher receives the three accepted addresses unchanged and in order, and none of the
  // refused ones.
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/privacy", "http://example.com",
                                                "market://details?id=com.example"}));
  EXPECT_EQ(UrlOpener::history().size(), 3u);
}

TEST_F(UrlOpenerTest, WithoutADesktopARequestIsOnlyRememberedAndAFailedLaunchIsReported) {
  // No launcher is installed here, yet the request must still report success.
  EXPECT_TRUE(UrlOpener::open("https://example.com/1"));
  // Makes more requests than the history can hold, so the oldest are dropped. The last i is
  // kHistorySize + 2, which is the address expected at the back.
  for (std::size_t i = 0; i < UrlOpener::kHistorySize + 3; ++i) UrlOpener::open("https://example.com/" + std::to_string(i));
  EXPECT_EQ(UrlOpener::history().size(), UrlOpener::kHistorySize);
  EXPECT_EQ(UrlOpener::history().back(), "https://example.com/" + std::to_string(UrlOpener::kHistorySize + 2));

  UrlOpener::setLauncher([](const std::string&) { return false; });
  LogWatch log;
  EXPECT_FALSE(UrlOpener::open("https://example.com/down"));
  // The error has to name the address that failed.
  EXPECT_EQ(log.count(log::Level::Error, "could not open https://example.com/down"), 1);
}

}  // namespace
}  // namespace engine
