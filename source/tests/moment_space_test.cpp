/*
 * Builds bases of even or odd weight sequences on the positions −D..D whose moments of orders 0 to
 * 7 vanish, and checks them against worked rows, against sums taken in GMP and against the basis
 * of the other parity. The caller supplies the row storage and a basis only refers to it, so the
 * rows have to outlive the bases made from them. Shape and overflow errors are provoked directly,
 * with storage of a chosen size. The last test covers the separate sum s + k² at the edge of 128
 * bits.
 */
#include "moment_space.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using moment_space::AnchorRow;
using moment_space::MomentBasis;
using moment_space::Parity;
using quorvatrine::testing::q;
using Gmp = testing::GmpRational;

// Moves a value into GMP, where the moment sums below can grow without overflow.
Gmp exact(const Rational128& x) { return oracle::Q(x); }

// An even sequence has D + 1 free values and four conditions (orders 0, 2, 4, 6); an odd one has D
// values and four conditions (orders 1, 3, 5, 7). That leaves D − 3 or D − 4 rows, so degree 5
// gives two even rows and one odd row.
std::size_t free_points(std::size_t degree, Parity parity) {
  std::size_t skipped = parity == Parity::Even ? 3 : 4;
  // The comparison comes first because the subtraction is unsigned: 2 − 3 would wrap to a huge row
  // count.
  return degree > skipped ? degree - skipped : 0;
}

// A basis built into owned rows of the right count.
struct OwnedBasis {
  // Uses EXPECT because gtest's fatal assertions cannot be used in a constructor. After a failed
  // build the basis keeps its default value.
  OwnedBasis(std::size_t degree, Parity parity) : rows(free_points(degree, parity)) {
    auto built = moment_space::build_moment_basis_into(degree, parity, rows);
    EXPECT_TRUE(built.ok()) << degree;
    if (built.ok()) basis = *built;
  }
  // Owns the storage the basis refers to; the basis in a copy of this struct would still refer to
  // the original's rows.
  std::vector<AnchorRow> rows;
  MomentBasis basis;
};

TEST(MomentBasis, WorkedRows) {
  struct Case {
    std::size_t degree;
    Parity parity;
    std::vector<std::size_t> points;
    std::vector<AnchorRow> rows;
  };
  // Entry a − 1 is the weight at ±a, and the point itself has weight 1. For order 0 this gives 1 +
  // 2·(−4/5 + 2/5 − 4/35 + 1/70) = 1 − 1 = 0.
  const AnchorRow even_zero{q(-4, 5), q(2, 5), q(-4, 35), q(1, 70)};
  const Case cases[] = {
      {4, Parity::Even, {0}, {even_zero}},
      {5, Parity::Even, {0, 5}, {even_zero, {q(42, 5), q(-96, 5), q(81, 5), q(-32, 5)}}},
      {5, Parity::Odd, {5}, {{q(42), q(-48), q(27), q(-8)}}},
      {6, Parity::Odd, {5, 6}, {{q(42), q(-48), q(27), q(-8)}, {q(288), q(-315), q(160), q(-36)}}},
  };
  for (const Case& c : cases) {
    std::vector<AnchorRow> rows(c.rows.size());
    auto built = moment_space::build_moment_basis_into(c.degree, c.parity, rows);
    ASSERT_TRUE(built.ok()) << c.degree;
    EXPECT_EQ(built->degree, c.degree);
    EXPECT_EQ(built->parity, c.parity);
    // The basis must refer to the caller's rows, not to a copy.
    EXPECT_EQ(built->rows.data(), rows.data());
    ASSERT_EQ(built->dimension(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(built->point(r), c.points[r]);
      EXPECT_EQ(rows[r], c.rows[r]) << c.degree << " row " << r;
    }
  }
}

TEST(MomentBasis, ShapesAreCheckedBeforeAnyWrite) {
  // Windows without free points give empty bases that keep degree and parity.
  for (std::size_t degree = 0; degree <= 4; ++degree) {
    for (Parity parity : {Parity::Even, Parity::Odd}) {
      if (free_points(degree, parity) != 0) continue;
      auto built = moment_space::build_moment_basis_into(degree, parity, {});
      ASSERT_TRUE(built.ok());
      EXPECT_EQ(built->dimension(), 0u);
      EXPECT_EQ(built->degree, degree);
      EXPECT_EQ(built->parity, parity);
    }
  }

  const AnchorRow untouched{q(7), q(7), q(7), q(7)};
  struct Case {
    std::size_t degree;
    Parity parity;
    std::size_t rows;
    WideError error;
  };
  // For D = 2^63 − 1 the window length 2D + 1 is 2^64 − 1 and still fits 64 bits; for D = 2^63 it
  // does not. The expected error changes at this border.
  const std::size_t huge = std::size_t{1} << 63;
  // The two Overflow cases have a wrong row count as well, so they also fix which error is
  // reported first.
  const Case cases[] = {
      {4, Parity::Even, 2, WideError::DimensionMismatch},
      {4, Parity::Even, 0, WideError::DimensionMismatch},
      {5, Parity::Odd, 2, WideError::DimensionMismatch},
      {3, Parity::Even, 1, WideError::DimensionMismatch},
      {huge - 1, Parity::Odd, 1, WideError::DimensionMismatch},
      {huge, Parity::Even, 1, WideError::Overflow},
      {SIZE_MAX, Parity::Odd, 0, WideError::Overflow},
  };
  for (const Case& c : cases) {
    std::vector<AnchorRow> rows(c.rows, untouched);
    auto built = moment_space::build_moment_basis_into(c.degree, c.parity, rows);
    ASSERT_FALSE(built.ok()) << c.degree;
    EXPECT_EQ(built.error(), c.error) << c.degree;
    for (const AnchorRow& row : rows) EXPECT_EQ(row, untouched);
  }
}

// Each row, spread over the whole window −D..D as an even or odd sequence,
// has vanishing moments of every order 0..7, summed in GMP.
TEST(MomentBasis, RowsAnnihilateTheLowMomentsOnTheWholeWindow) {
  for (std::size_t degree = 4; degree <= 40; ++degree) {
    for (Parity parity : {Parity::Even, Parity::Odd}) {
      OwnedBasis owned(degree, parity);
      const MomentBasis& basis = owned.basis;
      ASSERT_EQ(basis.dimension(), free_points(degree, parity));
      for (std::size_t r = 0; r < basis.dimension(); ++r) {
        // Holds the values at 0..D; positions that are neither the point nor an anchor stay zero.
        std::vector<Gmp> half(degree + 1);
        half[basis.point(r)] = Gmp(1);
        for (std::size_t a = 1; a <= 4; ++a) half[a] = exact(basis.rows[r][a - 1]);
        for (long order = 0; order <= 7; ++order) {
          Gmp moment;
          for (long t = -static_cast<long>(degree); t <= static_cast<long>(degree); ++t) {
            Gmp value = half[static_cast<std::size_t>(t < 0 ? -t : t)];
            // An odd sequence takes the opposite sign on the negative side. The mirrored index
            // above has already picked the magnitude.
            if (t < 0 && parity == Parity::Odd) value = Gmp(0) - value;
            // Starting from 1 makes 0^0 count as 1, so the centre value enters the moment of order
            // 0.
            Gmp power(1);
            for (long e = 0; e < order; ++e) power = power * Gmp(t);
            moment = moment + value * power;
          }
          EXPECT_TRUE(moment.is_zero()) << "degree " << degree << " row " << r << " order " << order;
        }
      }
    }
  }
}

TEST(MomentBasis, ParitySequence) {
  for (std::size_t degree = 4; degree <= 30; ++degree) {
    OwnedBasis even(degree, Parity::Even);
    OwnedBasis odd(degree, Parity::Odd);
    // The worked rows show the pairing: for point 5 the odd row (42, −48, 27, −8), multiplied
    // entry by entry with a/5, is the even row (42/5, −96/5, 81/5, −32/5). The even row for point
    // 0 has no odd partner.
    auto agree = moment_space::check_parity_sequence(even.basis, odd.basis);
    ASSERT_TRUE(agree.ok()) << degree;
    EXPECT_TRUE(*agree) << degree;
  }

  OwnedBasis even5(5, Parity::Even), odd5(5, Parity::Odd), odd6(6, Parity::Odd), even3(3, Parity::Even),
      odd3(3, Parity::Odd), even6(6, Parity::Even);
  struct Refused {
    const char* what;
    MomentBasis even;
    MomentBasis odd;
  };
  // These inputs are errors rather than a false answer, although the degree 3 bases themselves
  // build without error and are just empty.
  const Refused refused[] = {
      {"swapped", odd5.basis, even5.basis},
      {"both even", even5.basis, even5.basis},
      {"unequal degrees", even5.basis, odd6.basis},
      {"degree below 4", even3.basis, odd3.basis},
  };
  for (const Refused& c : refused) {
    auto answer = moment_space::check_parity_sequence(c.even, c.odd);
    ASSERT_FALSE(answer.ok()) << c.what;
    EXPECT_EQ(answer.error(), WideError::InvalidDomain) << c.what;
  }

  // Bases that pass the parity checks but do not pair up answer false.
  std::vector<AnchorRow> tampered = odd5.rows;
  tampered[0][2] = q(28);
  MomentBasis tampered_odd{tampered, 5, Parity::Odd};
  MomentBasis no_even_rows{{}, 5, Parity::Even};
  // Three rows from degree 6 under the label of degree 5, which has two even rows.
  MomentBasis miscounted_even{even6.basis.rows, 5, Parity::Even};
  struct Answer {
    const char* what;
    MomentBasis even;
    MomentBasis odd;
  };
  const Answer answers[] = {
      {"tampered odd row", even5.basis, tampered_odd},
      {"even basis without rows", no_even_rows, odd5.basis},
      {"row counts do not pair", miscounted_even, odd5.basis},
  };
  for (const Answer& c : answers) {
    auto answer = moment_space::check_parity_sequence(c.even, c.odd);
    ASSERT_TRUE(answer.ok()) << c.what;
    EXPECT_FALSE(*answer) << c.what;
  }
}

TEST(MomentBasis, ShiftedSquare) {
  // The largest word whose square is below 2^127.
  const std::size_t widest = 13043817825332782212u;
  const i128 widest_square = static_cast<i128>(widest) * static_cast<i128>(widest);
  struct Case {
    Rational128 s;
    std::size_t k;
    Result<Rational128, WideError> expected;
  };
  // The value is s + k², as in 1/3 + 2² = 13/3. In the last case k² = 1 fits and only the sum
  // leaves the range; in the two before it the square is already too large, even with a negative
  // s.
  const Case cases[] = {
      {q(0), 3, q(9)},
      {q(1, 2), 0, q(1, 2)},
      {q(-4), 2, q(0)},
      {q(1, 3), 2, q(13, 3)},
      {q(0), widest, Rational128::from_integer(widest_square)},
      {q(-1), widest, Rational128::from_integer(widest_square - 1)},
      // k² reaching 2^127 is refused, not wrapped.
      {q(0), widest + 1, fail(WideError::Overflow)},
      {q(-1), SIZE_MAX, fail(WideError::Overflow)},
      {q(I128_MAX), 1, fail(WideError::Overflow)},
  };
  for (const Case& c : cases) {
    auto value = moment_space::shifted_square(c.s, c.k);
    ASSERT_EQ(value.ok(), c.expected.ok()) << c.k;
    if (value.ok()) {
      EXPECT_EQ(*value, *c.expected) << c.k;
    } else {
      EXPECT_EQ(value.error(), c.expected.error()) << c.k;
    }
  }
}

}  // namespace
}  // namespace quorvatrine
