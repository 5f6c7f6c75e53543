// The readers of the multivariate operations: exponents, strings, 64-bit
// decimal texts and library error texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/multivariate_readers.hpp"

namespace quorvatrine::profiles {
namespace {

// A text that does not parse is recorded as a failure, and the null value returned in its place
// lets the remaining rows still run.
json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// Gives a value and a refusal one string form, so that a single table column can expect either.
template <class T>
std::string outcome(const Read<T>& read) {
  if (!read) return "error: " + read.error();
  // std::to_string has no overload for a string view, so a text is copied out and only the other
  // results are formatted as numbers.
  if constexpr (std::is_same_v<T, std::string_view>) {
    return std::string(*read);
  } else {
    return std::to_string(*read);
  }
}

TEST(MultivariateReaders, TakeOnlyTheirForms) {
  struct Case {
    std::string json;
    std::string exponent, string, u64;
  };
  // The rows stand on both sides of each limit: 256 is the last exponent taken and 257 the first
  // refused, while 18446744073709551615 is 2^64 - 1 and one more changes the u64 outcome to
  // TryFromIntError. The quoted 3 separates the readers, since it is no exponent but is both a
  // string and a u64 text.
  const std::vector<Case> cases = {
      {"0", "0", "error: expected a string", "0"},
      {"256", "256", "error: expected a string", "256"},
      {"257", "error: expected an integer in 0..=256", "error: expected a string", "257"},
      {"\"3\"", "error: expected an integer in 0..=256", "3", "3"},
      {"null", "error: expected an integer in 0..=256", "error: expected a string",
       "error: expected a decimal string or safe JSON integer"},
      {"-1", "error: expected an integer in 0..=256", "error: expected a string",
       "error: ParseIntError { kind: InvalidDigit }"},
      {"\"\"", "error: expected an integer in 0..=256", "", "error: ParseIntError { kind: Empty }"},
      {"\"18446744073709551615\"", "error: expected an integer in 0..=256", "18446744073709551615", "18446744073709551615"},
      {"\"18446744073709551616\"", "error: expected an integer in 0..=256", "18446744073709551616",
       "error: TryFromIntError(())"},
  };
  // Every text goes through all three readers, so a row also fixes what the other two make of it.
  for (const Case& c : cases) {
    const json::Value value = json_of(c.json);
    EXPECT_EQ(outcome(read_exponent(value)), c.exponent) << c.json;
    EXPECT_EQ(outcome(read_string(value)), c.string) << c.json;
    EXPECT_EQ(outcome(read_u64_text(value)), c.u64) << c.json;
  }
}

TEST(MultivariateReaders, ErrorTextIsTheVariantName) {
  using multivariate::MultivariateError;
  EXPECT_EQ(multivariate_error_text(MultivariateError::InvalidDomain), "InvalidDomain");
  EXPECT_EQ(multivariate_error_text(MultivariateError::NonCanonicalTerms), "NonCanonicalTerms");
  EXPECT_EQ(multivariate_error_text(MultivariateError::Capacity), "Capacity");
  EXPECT_EQ(multivariate_error_text(MultivariateError::Arithmetic), "Arithmetic");
}

}  // namespace
}  // namespace quorvatrine::profiles
