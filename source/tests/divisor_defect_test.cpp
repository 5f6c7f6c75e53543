/*
 * Tests the defects of a sequence x, [m = 1] minus the sum of x(d) over the divisors d of m, which
 * vanish when x is the Möbius function. One worked sequence is followed from its defects through
 * their check, their weighted energy and the bound derived from it to an omission certificate.
 * Further tests fix which inputs are refused, that some refusals happen before the buffers are
 * written, and that changing a single defect is noticed. Arguments and index lists count from 1,
 * while slots count from 0.
 */
#include "divisor_defect.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "exact.hpp"
#include "mobius.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using divisor_defect::OmissionCertificate;
using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;
using Indices = std::vector<std::uint64_t>;
using Table = std::vector<std::int8_t>;

// x = 1, -1, -1, -2/3 and eight zeros: close to mu at first, then zero.
Rats worked_x() {
  Rats x(12, Rational128::ZERO);
  x[0] = q(1);
  x[1] = q(-1);
  x[2] = q(-1);
  x[3] = q(-2, 3);
  return x;
}

// Index lists name arguments, not slots, so they start at 1.
Indices one_to(std::uint64_t n) {
  Indices all(n);
  for (std::uint64_t k = 0; k < n; ++k) all[k] = k + 1;
  return all;
}

Rats defects_of(const Rats& x) {
  Rats defects(x.size());
  EXPECT_TRUE(divisor_defect::divisor_defects_into(x, defects).ok());
  return defects;
}

// Marks as a plain bool buffer: std::vector<bool> has no span.
struct Selection {
  // The parentheses value-initialise the array, so the marks start out false.
  explicit Selection(std::size_t n) : storage(new bool[n]()), size(n) {}
  // The span borrows the array, so the Selection must outlive its use.
  std::span<bool> marks() { return {storage.get(), size}; }
  std::unique_ptr<bool[]> storage;
  std::size_t size;
};

TEST(DivisorDefectTest, WorkedSequence) {
  const Rats x = worked_x();
  const Rats defects = defects_of(x);
  // At 4 the divisors 1, 2 and 4 sum to 1 − 1 − 2/3, which gives the defect 2/3; at 12 they sum to
  // 1 − 1 − 1 − 2/3 and give 5/3.
  EXPECT_EQ(defects, (Rats{q(0), q(0), q(0), q(2, 3), q(-1), q(1), q(-1), q(2, 3), q(0), q(0), q(-1), q(5, 3)}));

  Table mu(12);
  Rats scratch(12);
  auto checked = divisor_defect::check_divisor_defects(x, defects, mu, scratch);
  ASSERT_TRUE(checked.ok());
  EXPECT_TRUE(*checked);

  Selection selected(12);
  auto energy = divisor_defect::divisor_defect_energy(defects, one_to(12), selected.marks());
  ASSERT_TRUE(energy.ok());
  // Each defect is squared and divided by its argument: 4/9/4 + 1/5 + 1/6 + 1/7 + 4/9/8 + 1/11 +
  // 25/9/12 = 41521/41580.
  EXPECT_EQ(*energy, q(41521, 41580));
  // The bound is the energy times the scale.
  auto bound = divisor_defect::conditional_raw_residual_lower_bound(*energy, q(102877888512));
  ASSERT_TRUE(bound.ok());
  EXPECT_EQ(*bound, q(50852295344128, 495));

  // The marks and the table still hold what the earlier calls left in them, so the certificate
  // must not rely on cleared buffers.
  Rats scratch_defects(12);
  auto certificate =
      divisor_defect::squarefree_omission_certificate(x, 5, Indices{1, 5}, scratch_defects, mu, selected.marks());
  ASSERT_TRUE(certificate.ok());
  // The energy over the list {1, 5} is 0 + (−1)²/5 = 1/5, since the defect at 1 is zero.
  EXPECT_EQ(*certificate, (OmissionCertificate{q(1, 5), q(1, 6), 6, 5}));
  // The certificate call leaves the complete defects of x in its buffer, not just those at the
  // listed arguments.
  EXPECT_EQ(scratch_defects, defects);
}

TEST(DivisorDefectTest, OmissionCertificateRefusals) {
  const Rats x = worked_x();
  struct Case {
    const char* what;
    std::uint64_t index;
    Indices list;
  };
  // The index has to lie in 1 to 12 with x zero there, and the list must hold its divisors without
  // repeats or values out of range. The rows at 5 spoil the accepted list {1, 5}. At 9 the
  // divisors 1, 3 and 9 are present and x(9) = 0, so squarefreeness alone decides.
  const std::vector<Case> cases{
      {"index 0", 0, {1}},
      {"index above n", 13, {1, 13}},
      {"x(4) is not zero", 4, {1, 2, 4}},
      {"divisors 2 and 3 missing", 6, {1, 6}},
      {"a repeated index", 5, {1, 5, 5}},
      {"an index 0 in the list", 5, {0, 1, 5}},
      {"an index above n in the list", 5, {1, 5, 13}},
      {"9 is not squarefree", 9, {1, 3, 9}},
  };
  for (const Case& c : cases) {
    // Fresh buffers for each case keep one refusal from influencing the next.
    Rats defects(12);
    Table mu(12);
    Selection selected(12);
    auto certificate =
        divisor_defect::squarefree_omission_certificate(x, c.index, c.list, defects, mu, selected.marks());
    ASSERT_FALSE(certificate.ok()) << c.what;
    EXPECT_EQ(certificate.error(), WideError::InvalidDomain) << c.what;
  }
}

// x(m) = 0 is tested before squarefreeness: for m = 4 the table is never filled.
TEST(DivisorDefectTest, NonzeroValueIsRefusedBeforeTheSieve) {
  Rats defects(12);
  // The Möbius function takes only the values −1, 0 and 1, so a surviving 5 proves that the slot
  // was not filled.
  Table mu(12, 5);
  Selection selected(12);
  auto certificate =
      divisor_defect::squarefree_omission_certificate(worked_x(), 4, Indices{1, 2, 4}, defects, mu, selected.marks());
  ASSERT_FALSE(certificate.ok());
  EXPECT_EQ(certificate.error(), WideError::InvalidDomain);
  EXPECT_EQ(mu, Table(12, 5));
}

TEST(DivisorDefectTest, EnergyListRefusals) {
  const Rats defects = defects_of(worked_x());
  // A repeated index, 0 and n + 1 are refused, while the empty list below is valid and has energy
  // 0.
  for (const Indices& list : {Indices{1, 2, 1}, Indices{0}, Indices{13}}) {
    Selection selected(12);
    auto energy = divisor_defect::divisor_defect_energy(defects, list, selected.marks());
    ASSERT_FALSE(energy.ok());
    EXPECT_EQ(energy.error(), WideError::InvalidDomain);
  }
  Selection selected(12);
  auto empty = divisor_defect::divisor_defect_energy(defects, Indices{}, selected.marks());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, q(0));
}

TEST(DivisorDefectTest, MoebiusFunctionHasNoDefects) {
  const std::size_t n = 200;
  Table mu(n);
  mobius::mobius_table(mu);
  Rats x(n);
  for (std::size_t k = 0; k < n; ++k) x[k] = q(mu[k]);
  // The divisor sum of the Möbius function is 1 at 1 and 0 elsewhere, which cancels the term [m =
  // 1] everywhere.
  EXPECT_EQ(defects_of(x), Rats(n, Rational128::ZERO));
  Selection selected(n);
  // The list is out of order on purpose: an index list needs distinct entries, not sorted ones.
  auto energy = divisor_defect::divisor_defect_energy(defects_of(x), Indices{7, 1, 200, 64}, selected.marks());
  ASSERT_TRUE(energy.ok());
  EXPECT_EQ(*energy, q(0));
}

TEST(DivisorDefectTest, CheckAcceptsComputedDefectsAndRejectsAnyChange) {
  std::mt19937_64 engine(5);
  for (int round = 0; round < 30; ++round) {
    // Round 0 covers the empty sequence, which the check accepts and which has no slot to change.
    const std::size_t n = round == 0 ? 0 : 1 + engine() % 256;
    Rats x(n);
    for (Rational128& value : x) value = q(static_cast<i128>(engine() % 7) - 3, 1 + engine() % 3);
    Rats defects = defects_of(x);
    Table mu(n);
    Rats scratch(n);
    auto checked = divisor_defect::check_divisor_defects(x, defects, mu, scratch);
    ASSERT_TRUE(checked.ok());
    EXPECT_TRUE(*checked);
    if (n == 0) continue;
    const std::size_t slot = engine() % n;
    // The defects are determined by x, so a shift by 1/2 in one slot can never give another valid
    // answer.
    defects[slot] = defects[slot].checked_add(q(1, 2)).value();
    auto rejected = divisor_defect::check_divisor_defects(x, defects, mu, scratch);
    ASSERT_TRUE(rejected.ok());
    EXPECT_FALSE(*rejected);
  }
}

TEST(DivisorDefectTest, LengthMismatchesWriteNothing) {
  Rats x{q(1), q(2)};
  Rats output{q(9), q(9), q(9)};
  EXPECT_EQ(divisor_defect::divisor_defects_into(x, output).error(), WideError::DimensionMismatch);
  EXPECT_EQ(output, (Rats{q(9), q(9), q(9)}));
  // Filled with 5 so that the length error can be seen to come before the table is written.
  Table mu(2, 5);
  Rats scratch(3);
  EXPECT_EQ(divisor_defect::check_divisor_defects(x, x, mu, scratch).error(), WideError::DimensionMismatch);
  EXPECT_EQ(mu, Table(2, 5));
  Selection selected(3);
  EXPECT_EQ(divisor_defect::divisor_defect_energy(x, Indices{1}, selected.marks()).error(),
            WideError::DimensionMismatch);
  Rats defects(2);
  EXPECT_EQ(divisor_defect::squarefree_omission_certificate(x, 1, Indices{1}, defects, mu, selected.marks()).error(),
            WideError::DimensionMismatch);
}

TEST(DivisorDefectTest, ConditionalBoundSigns) {
  struct Case {
    Rational128 energy;
    Rational128 scale;
    bool ok;
    Rational128 bound;
  };
  // Either sign alone makes the product meaningless as a bound and is refused. A zero factor gives
  // 0 even beside the largest value, and 3/4 · 8 = 6 is the plain case.
  const std::vector<Case> cases{
      {q(-1), q(2), false, q(0)},
      {q(1), q(-2), false, q(0)},
      {q(0), q(I128_MAX), true, q(0)},
      {q(I128_MAX), q(0), true, q(0)},
      {q(3, 4), q(8), true, q(6)},
  };
  for (const Case& c : cases) {
    auto bound = divisor_defect::conditional_raw_residual_lower_bound(c.energy, c.scale);
    ASSERT_EQ(bound.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*bound, c.bound);
    } else {
      EXPECT_EQ(bound.error(), WideError::InvalidDomain);
    }
  }
  EXPECT_EQ(divisor_defect::conditional_raw_residual_lower_bound(q(I128_MAX), q(2)).error(), WideError::Overflow);
}

}  // namespace
}  // namespace quorvatrine
