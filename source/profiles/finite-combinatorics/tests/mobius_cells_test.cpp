// Moebius cell plans and sieves, checked against sums over the shared
// Moebius table, and the interlacing test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exact.hpp"
#include "finite_combinatorics/mobius_cells.hpp"
#include "mobius.hpp"

namespace quorvatrine::finite_combinatorics {
namespace {

using quorvatrine::testing::q;

// Folds either outcome into one string, so plans and refusals can share a single expected column.
// The error branch has to return first, since the plan's fields can be read only on success.
std::string plan_text(std::uint64_t height, std::uint32_t p, std::uint32_t q) {
  auto plan = MobiusPlan::create(height, p, q);
  if (!plan) return debug_text(plan.error());
  return "L " + std::to_string(plan->sieve_length) + " bytes " + std::to_string(plan->payload_bytes()) + " work " +
         std::to_string(plan->work_bound());
}

TEST(MobiusPlan, AcceptsOnlyTheStatedHeightsAndRatios) {
  struct Case {
    std::uint64_t height;
    std::uint32_t p, q;
    std::string expected;
  };
  // L is the largest N with q N < p k^2 at the last cell, k = height - 1: for height 8 and ratio
  // 5/4, 4 N < 245 gives 61. The bytes are L plus 8 per cell, here 61 + 64 = 125. In the last case
  // k^2 / q stays below 1, so L is just 4095^2 = 16769025.
  const std::vector<Case> cases = {
      {8, 5, 4, "L 61 bytes 125 work 870"},
      {4, 5, 4, "L 11 bytes 43 work 118"},
      {4096, 5, 4, "L 20961281 bytes 20994049 work 1089994804"},
      {6, 5, 4, "InvalidDomain"},
      {8192, 5, 4, "InvalidDomain"},
      {2, 5, 4, "InvalidDomain"},
      {0, 5, 4, "InvalidDomain"},
      {8, 4, 4, "InvalidDomain"},
      {8, 5, 3, "InvalidDomain"},
      {8, 3, 4, "InvalidDomain"},
      // q = 0 fails the ratio test before anything divides by it.
      {8, 5, 0, "InvalidDomain"},
      {8, 0, 0, "InvalidDomain"},
      {4096, 4294967295U, 4294967294U, "L 16769025 bytes 16801793 work 838459442"},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_text(c.height, c.p, c.q), c.expected) << c.height << " " << c.p << "/" << c.q;
}

// cells[k] against the direct sum of mu(N) over k^2 < N and q N < p k^2.
TEST(MobiusPlan, CellsAgreeWithTheMoebiusTable) {
  const std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint32_t>> plans = {
      {8, 5, 4}, {4, 5, 4}, {64, 9, 8}, {256, 101, 100}, {128, 5, 4}, {32, 1000001, 1000000}, {1024, 5, 4},
      {4096, 4294967295U, 4294967294U}};
  for (const auto& [height, p, q_] : plans) {
    MobiusPlan plan = *MobiusPlan::create(height, p, q_);
    std::vector<std::int8_t> mu(plan.sieve_length);
    // The filler 99 shows up in a cell that the sieve leaves unwritten, including cell 0, which
    // must come back as 0.
    std::vector<std::int64_t> cells(height, 99);
    ASSERT_TRUE(plan.sieve_cells(mu, cells).ok());
    std::vector<std::int8_t> reference(plan.sieve_length);
    mobius::mobius_table(reference);
    EXPECT_EQ(mu, reference);
    EXPECT_EQ(cells[0], 0);
    for (std::uint64_t k = 1; k < height; ++k) {
      std::int64_t sum = 0;
      // Both ends of the range are open, and entry n - 1 holds mu(n). The range can be empty: at
      // height 32 with 1000001/1000000 no N fits for any k, so each expected sum is 0.
      for (std::uint64_t n = k * k + 1; static_cast<u128>(q_) * n < static_cast<u128>(p) * k * k; ++n) sum += reference[n - 1];
      ASSERT_EQ(cells[k], sum) << height << " " << p << "/" << q_ << " cell " << k;
    }
  }
  MobiusPlan plan = *MobiusPlan::create(8, 5, 4);
  std::vector<std::int8_t> mu(plan.sieve_length);
  std::vector<std::int64_t> cells(8);
  ASSERT_TRUE(plan.sieve_cells(mu, cells).ok());
  // Cell 4 covers 17, 18 and 19, whose values -1, 0 and -1 sum to -2. Cell 3 covers 10 and 11,
  // where 1 and -1 cancel.
  EXPECT_EQ(cells, (std::vector<std::int64_t>{0, 0, 0, 0, -2, -2, -2, 1}));
}

TEST(MobiusPlan, RefusesSlicesOfOtherLengthsBeforeWriting) {
  MobiusPlan plan = *MobiusPlan::create(8, 5, 4);
  // 7 is not a Moebius value, so finding it intact after the refusal shows that the length of the
  // cells is checked before the sieve writes to mu.
  std::vector<std::int8_t> mu(plan.sieve_length, 7);
  std::vector<std::int64_t> short_cells(7, 5);
  EXPECT_EQ(plan.sieve_cells(mu, short_cells).error(), WideError::DimensionMismatch);
  EXPECT_EQ(mu, std::vector<std::int8_t>(plan.sieve_length, 7));
  std::vector<std::int8_t> short_mu(plan.sieve_length - 1);
  std::vector<std::int64_t> cells(8);
  EXPECT_EQ(plan.sieve_cells(short_mu, cells).error(), WideError::DimensionMismatch);
}

TEST(Interlacing, DecidesStrictInterlacing) {
  struct Case {
    std::vector<Rational128> x, y;
    std::string expected;
  };
  // For two entries a side, true needs x1 > y1 >= x2 > y2: y1 may equal x2, as in the second case,
  // but y1 = x1 fails. A rising list is InvalidDomain while a repeated value is still in order.
  // {1, 3} against {0} shows that lengths are compared before order.
  const std::vector<Case> cases = {
      {{q(3), q(1)}, {q(2), q(0)}, "true"},
      {{q(3), q(1)}, {q(1), q(0)}, "true"},
      {{q(3), q(1)}, {q(2), q(2)}, "false"},
      {{q(3), q(3)}, {q(3), q(1)}, "false"},
      {{q(3), q(1)}, {q(3), q(0)}, "false"},
      {{q(1), q(3)}, {q(0), q(0)}, "InvalidDomain"},
      {{q(3), q(1)}, {q(0), q(2)}, "InvalidDomain"},
      {{q(1), q(3)}, {q(0)}, "DimensionMismatch"},
      {{q(3), q(1)}, {q(2), q(0), q(-1)}, "DimensionMismatch"},
      {{}, {}, "true"},
      {{q(1, 2)}, {q(1, 3)}, "true"},
      {{q(1, 3)}, {q(1, 3)}, "false"},
  };
  for (const Case& c : cases) {
    auto answer = interlaces(c.x, c.y);
    EXPECT_EQ(answer ? std::string(*answer ? "true" : "false") : debug_text(answer.error()), c.expected);
  }
}

}  // namespace
}  // namespace quorvatrine::finite_combinatorics
