// "arbitrary_arithmetic" through the profiles entry against GMP's rationals
// computed directly, and the work each answer reports.
#include <gmp.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gmp_rational.hpp"
#include "profiles/dispatch.hpp"

namespace quorvatrine::profiles {
namespace {

// Random fractions go through the profile operation as text, and the answer's text is compared
// with the one GMP gives. An error answer returns its message from value_of, so a refusal appears
// as a mismatch, and remaining is written only on success.
std::string value_of(const std::string& operation, const std::string& left, const std::string& right,
                     std::uint64_t* remaining = nullptr) {
  json::Object arguments{{"bits", 512}, {"operation", operation}, {"left", left}, {"right", right}};
  ModuleAnswer answer = run_profile_operation("arbitrary_arithmetic", arguments);
  if (answer.kind() == ModuleAnswer::Kind::Error) return answer.message();
  if (remaining != nullptr) *remaining = std::stoull(*answer.result()["remaining_work"].number_text());
  const json::Value& value = answer.result()["value"];
  return value.is_string() ? *value.as_string() : *value.number_text();
}

TEST(ArbitraryArithmetic, AgreesWithGmpRationals) {
  std::mt19937_64 random(27);
  auto digits = [&](std::size_t count) {
    // The leading digit is 1 to 9, so no operand or denominator is zero and "divide" always has an
    // answer.
    std::string text(1, static_cast<char>('1' + random() % 9));
    while (text.size() < count) text += static_cast<char>('0' + random() % 10);
    return text;
  };
  auto fraction = [&] {
    std::string text = random() % 2 ? "-" : "";
    text.append(digits(1 + random() % 30)).append("/").append(digits(1 + random() % 30));
    return text;
  };
  for (int round = 0; round < 200; ++round) {
    const std::string left = fraction();
    const std::string right = fraction();
    const testing::GmpRational a(left);
    const testing::GmpRational b(right);
    std::uint64_t remaining = 0;
    EXPECT_EQ(value_of("add", left, right, &remaining), (a + b).text()) << left << " + " << right;
    // Four texts charged by length, two rationals built, one addition.
    EXPECT_EQ(remaining, 100000 - (left.size() - 1) - (right.size() - 1) - 2 - 1);
    EXPECT_EQ(value_of("subtract", left, right), (a - b).text());
    EXPECT_EQ(value_of("multiply", left, right), (a * b).text());
    EXPECT_EQ(value_of("divide", left, right), (a / b).text());
    const int order = mpq_cmp(a.value, b.value);
    // Only the sign of mpq_cmp's result is specified, so it is mapped to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ(value_of("compare", left, right), order < 0 ? "-1" : order > 0 ? "1" : "0");
  }
}

}  // namespace
}  // namespace quorvatrine::profiles
