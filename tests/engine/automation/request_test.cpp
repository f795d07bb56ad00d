// Argument validation of automation commands: every malformed argument is refused with a reason
// naming it, and values at the bounds are accepted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/automation/Request.h"

using namespace engine::automation;
using ::testing::HasSubstr;

namespace {

// One argument object and its expected outcome. An accepted case leaves the reason empty, a
// refused one leaves the value 0, and the test reads just the one that applies.
struct IntCase {
  const char* args;     // JSON object
  bool accepted;
  std::int64_t value;   // when accepted
  const char* reason;   // part of the error when refused
};

class IntegerArgument : public ::testing::TestWithParam<IntCase> {};

// A refusal must carry both the kind of fault and the quoted argument name, so the two substrings
// are checked separately.
TEST_P(IntegerArgument, IsValidatedForTypeIntegralityAndRange) {
  const IntCase& c = GetParam();
  json args = json::parse(c.args);
  Request r(args);
  auto v = r.integer("frames", 0, 1000000);
  EXPECT_EQ(v.has_value(), c.accepted) << c.args;
  EXPECT_EQ(r.failed(), !c.accepted);
  if (c.accepted) {
    EXPECT_EQ(*v, c.value);
  } else {
    EXPECT_THAT(r.error(), HasSubstr(c.reason)) << c.args;
    EXPECT_THAT(r.error(), HasSubstr("'frames'"));
  }
}

// Type is judged before range. 3.0 passes because it has no fraction, while 2.5 is not an integer.
// 1e308 is whole but far too large, so it gets "between". 18446744073709551615 is 2^64 - 1, which
// a plain cast to a signed 64-bit integer would turn into -1; it must be refused for its size as
// well.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerArgument,
                         ::testing::Values(IntCase{R"({"frames":0})", true, 0, ""},
                                           IntCase{R"({"frames":1000000})", true, 1000000, ""},
                                           IntCase{R"({"frames":3.0})", true, 3, ""},
                                           IntCase{R"({})", false, 0, "missing"},
                                           IntCase{R"({"frames":null})", false, 0, "integer"},
                                           IntCase{R"({"frames":"5"})", false, 0, "integer"},
                                           IntCase{R"({"frames":true})", false, 0, "integer"},
                                           IntCase{R"({"frames":[5]})", false, 0, "integer"},
                                           IntCase{R"({"frames":2.5})", false, 0, "integer"},
                                           IntCase{R"({"frames":-1})", false, 0, "between"},
                                           IntCase{R"({"frames":1000001})", false, 0, "between"},
                                           IntCase{R"({"frames":1e308})", false, 0, "between"},
                                           IntCase{R"({"frames":-1e308})", false, 0, "between"},
                                           IntCase{R"({"frames":18446744073709551615})", false, 0, "between"},
                                           IntCase{R"({"frames":-9223372036854775808})", false, 0, "between"}));

TEST(RequestTest, OptionalArgumentsTakeTheirDefaultOnlyWhenAbsent) {
  json args = json::parse(R"({"timeout":null,"gone":1,"action":"wiggle"})");
  Request r(args);
  // Neither "seconds" nor "active" is in the object, so the defaults come back and the request is
  // not marked as failed.
  EXPECT_EQ(r.number("seconds", 0, 10, 0.5), 0.5);
  EXPECT_EQ(r.boolean("active", true), true);
  EXPECT_FALSE(r.failed());
  EXPECT_FALSE(r.number("timeout", 0, 10, 30).has_value());  // present but null is not absent
  EXPECT_THAT(r.error(), HasSubstr("'timeout' must be a number"));
}

TEST(RequestTest, KeepsTheFirstError) {
  json args = json::parse(R"({"gone":1,"action":"wiggle"})");
  Request r(args);
  EXPECT_FALSE(r.boolean("gone", false));
  // This call fails as well, because "wiggle" is not in the list, but the message about 'gone'
  // must stay.
  EXPECT_FALSE(r.choice("action", {"down", "move", "up"}));
  EXPECT_THAT(r.error(), HasSubstr("'gone' must be true or false"));
}

TEST(RequestTest, ChoicesListTheAllowedValues) {
  json args = json::parse(R"({"action":"wiggle"})");
  Request r(args);
  EXPECT_FALSE(r.choice("action", {"down", "move", "up"}));
  EXPECT_THAT(r.error(), HasSubstr("down, move, up"));
  json none = json::object();
  // A second request is needed because the first one already holds an error.
  Request d(none);
  EXPECT_EQ(d.choice("action", {"down", "press"}, "press"), "press");
}

TEST(RequestTest, TextsAreBoundedAndNonEmpty) {
  json args = json{{"a", ""}, {"b", std::string(100, 'x')}, {"c", 5}};
  // The first error sticks to a request, so each check reads the same arguments through a request
  // of its own.
  Request r1(args), r2(args), r3(args), r4(args);
  EXPECT_FALSE(r1.text("a"));
  EXPECT_THAT(r1.error(), HasSubstr("empty"));
  // The third argument permits an empty text, which the call on r1 refused.
  EXPECT_EQ(r2.text("a", 10, true), "");
  // The text has 100 characters, one more than the limit.
  EXPECT_FALSE(r3.text("b", 99));
  EXPECT_THAT(r3.error(), HasSubstr("longer"));
  EXPECT_FALSE(r4.text("c"));
  EXPECT_THAT(r4.error(), HasSubstr("string"));
}

TEST(RequestTest, PointsAreTwoFiniteNumbersInRange) {
  // In turn: too few elements, too many, a string as element, an object instead of an array, two
  // numbers out of range, and null.
  const char* bad[] = {R"({"p":[1]})", R"({"p":[1,2,3]})", R"({"p":["1",2]})", R"({"p":{"x":1,"y":2}})",
                       R"({"p":[1e300,0]})", R"({"p":[0,-2000000]})", R"({"p":null})"};
  for (const char* text : bad) {
    json args = json::parse(text);
    Request r(args);
    EXPECT_FALSE(r.point("p")) << text;
    EXPECT_THAT(r.error(), HasSubstr("'p'")) << text;
  }
  json args = json::parse(R"({"p":[12.5,-3]})");
  Request r(args);
  // 12.5 and -3 have exact float forms, so the points can be compared without a tolerance.
  EXPECT_EQ(r.point("p"), engine::Vec2(12.5f, -3.f));
}

}  // namespace
