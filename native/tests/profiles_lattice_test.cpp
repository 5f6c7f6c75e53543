// The lattice operations' certificate reader and integer writers: which
// member fails first and the exact forms written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/lattice_certificates.hpp"

namespace quorvatrine::profiles {
namespace {

// Certificates are read from JSON for given dimensions and written back, so one string shows
// either the normalized form or the first failure. The second test covers the integer writers at
// the ends of their ranges and for matrices without columns.
json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

std::string read_text(const std::string& certificate, std::size_t m, std::size_t n) {
  auto read = read_smith_certificate(json_of(certificate), m, n);
  return read ? json::to_text(write_smith_certificate(*read)) : "error: " + read.error();
}

TEST(LatticeCertificates, MembersReadInOrderFirstFailureWins) {
  const std::string one = R"([["1"]])";
  struct Case {
    std::string certificate;
    std::string expected;
  };
  // All cases use m = n = 1, so a 1x2 left matrix has the wrong shape, and that is reported before
  // the bad left_inverse is read. The same dimensions allow exactly one diagonal entry. In the
  // accepted case the numbers 1 and 3 are written back as strings.
  const std::vector<Case> cases = {
      {R"({"left":[["1","0"]],"left_inverse":"x"})", "error: wrong certificate matrix shape"},
      {R"({"left":[["1"]],"left_inverse":"x"})", "error: expected an array with 1..=12 entries"},
      {R"({"left":[["1"]],"left_inverse":[["1"]],"right":[["1"]],"right_inverse":[["1"]],"diagonal":["1","2"]})",
       "error: expected an array with 1..=1 entries"},
      {R"({"left":[["1"]],"left_inverse":[["1"]],"right":[["1"]],"right_inverse":[["1"]],"diagonal":["x"]})",
       "error: ParseIntError { kind: InvalidDigit }"},
      {R"({"left":[["-1"]],"left_inverse":[["-1"]],"right":[[1]],"right_inverse":[["1"]],"diagonal":[3]})",
       R"({"diagonal":["3"],"left":[["-1"]],"left_inverse":[["-1"]],"right":[["1"]],"right_inverse":[["1"]]})"},
      {"[]", "error: expected an array with 1..=12 entries"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.certificate, 1, 1), c.expected) << c.certificate;
}

TEST(LatticeCertificates, IntegerMatricesKeepEmptyRows) {
  std::vector<i128> none;
  // With no columns the row count cannot be worked out from the entries, so it is passed in, and
  // three empty rows must remain.
  EXPECT_EQ(json::to_text(write_integer_matrix(none, 3, 0)), "[[],[],[]]");
  std::vector<i128> entries = {I128_MIN, 0, 7, -1};
  EXPECT_EQ(json::to_text(write_integer_matrix(entries, 2, 2)),
            R"([["-170141183460469231731687303715884105728","0"],["7","-1"]])");
  EXPECT_EQ(json::to_text(write_unsigned(U128_MAX)), R"("340282366920938463463374607431768211455")");
}

}  // namespace
}  // namespace quorvatrine::profiles
