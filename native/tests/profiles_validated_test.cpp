// The interval and rectangle readers of "profiles": which texts they take
// and the exact message of each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/codec.hpp"
#include "validated_real/interval.hpp"
#include "validated_real/rectangle.hpp"

namespace quorvatrine::profiles {
namespace {

json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// Both ends are printed in their reduced form, so the expected texts show the value that was read
// and not its spelling.
std::string interval_text(const validated_real::RealInterval& x) {
  return to_string(x.lower) + ".." + to_string(x.upper);
}

TEST(ProfileValidated, IntervalAndRectangleReaders) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // Integers and strings may be mixed, and "4/2" comes out as 2. Equal ends make a valid interval,
  // but a lower end above the upper one is refused. A null gets the same message as an array of
  // the wrong length.
  const std::vector<Case> intervals = {
      {R"(["1/2", "3"])", "1/2..3"},
      {R"([-2, "4/2"])", "-2..2"},
      {R"(["5", "5"])", "5..5"},
      {R"(["2", "1"])", "error: InvalidDomain"},
      {R"(["1"])", "error: expected an array with 2..=2 entries"},
      {R"(null)", "error: expected an array with 2..=2 entries"},
      {R"(["1/0", "1"])", "error: NonPositiveDenominator"},
      {R"(["x", "1"])", "error: ParseIntError { kind: InvalidDigit }"},
  };
  for (const Case& c : intervals) {
    auto read = read_interval(json_of(c.json));
    EXPECT_EQ(read ? interval_text(*read) : "error: " + read.error(), c.expected) << c.json;
  }
  // The real interval comes first, then the imaginary one. In the last row the outer array has its
  // two entries, so the message comes from reading "1" as an interval.
  const std::vector<Case> rectangles = {
      {R"([["0", "1"], ["-1", "0"]])", "0..1 -1..0"},
      {R"([["0", "1"]])", "error: expected an array with 2..=2 entries"},
      {R"([["0", "1"], ["1", "0"]])", "error: InvalidDomain"},
      {R"([["0", "1"], "1"])", "error: expected an array with 2..=2 entries"},
  };
  for (const Case& c : rectangles) {
    auto read = read_rectangle(json_of(c.json));
    std::string shown = read ? interval_text(read->real) + " " + interval_text(read->imaginary) : "error: " + read.error();
    EXPECT_EQ(shown, c.expected) << c.json;
  }
  // Whole numbers are written as strings without a denominator, so -3 becomes "-3" and not the
  // JSON number.
  EXPECT_EQ(write_interval(validated_real::RealInterval{Rational128::from_integer(-3), Rational128::ONE}),
            json_of(R"(["-3", "1"])"));
}

}  // namespace
}  // namespace quorvatrine::profiles
