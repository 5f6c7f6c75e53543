/*
 * Checks exact kernels of moment constraints on the window of integer offsets -order..order, with
 * or without an even or odd restriction. A test asks filtration_workspace_size for lengths,
 * allocates a Storage from them and calls filter, which writes the constraint rows, finds their
 * rank and leaves the kernel basis in storage.basis. The returned basis is a view into that
 * vector, so the Storage must outlive the result. A restricted problem is solved on the
 * non-negative offsets and then mirrored onto the whole window. Single entries, the kernel check
 * and the mirroring are also called directly, and the last test recomputes the moments in GMP.
 */
#include "moment_filtration.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using moment_filtration::FiltrationWorkspaceSize;
using moment_filtration::MomentFiltration;
using moment_filtration::MomentRows;
using moment_space::Parity;
using quorvatrine::testing::q;
using Gmp = testing::GmpRational;

Gmp exact(const Rational128& x) { return oracle::Q(x); }

// Matrices written this way are flat and row-major: {1, 1, 1, -1, 0, 1} stands for the two rows
// (1, 1, 1) and (-1, 0, 1).
std::vector<Rational128> integers(std::initializer_list<i128> values) {
  std::vector<Rational128> out;
  for (i128 v : values) out.push_back(Rational128::from_integer(v));
  return out;
}

// Storage of the lengths filtration_workspace_size asks for.
struct Storage {
  explicit Storage(const FiltrationWorkspaceSize& size)
      : basis(size.basis_capacity),
        constraints(size.constraints),
        integers(size.rank.integers),
        indices(size.rank.indices),
        rationals(size.rank.rationals) {}

  // The members are built from the vectors' current lengths at each call, so a test that pops an
  // entry beforehand really passes a short slice. The filtration writes through them, which is why
  // storage.constraints can be inspected afterwards.
  moment_filtration::FiltrationWorkspace workspace() { return {constraints, {integers, indices, rationals}}; }

  // Not part of workspace(): filter passes it separately because it holds the result, while the
  // vectors below are scratch.
  std::vector<Rational128> basis;
  std::vector<Rational128> constraints;
  std::vector<i128> integers;
  std::vector<std::size_t> indices;
  std::vector<Rational128> rationals;
};

Result<MomentFiltration, FiltrationError> filter(std::size_t order, std::optional<Parity> parity, MomentRows rows,
                                                 Storage& storage) {
  return moment_filtration::moment_filtration_into(order, parity, rows, storage.basis, storage.workspace());
}

// The columns of a basis view, each read down its rows.
std::vector<std::vector<Rational128>> columns(const Rational128Matrix& basis) {
  // Sized by the column count first, so a basis of width zero gives an empty list, which is what
  // the cases without a kernel expect.
  std::vector<std::vector<Rational128>> out(basis.cols());
  for (std::size_t k = 0; k < basis.cols(); ++k) {
    for (std::size_t i = 0; i < basis.rows(); ++i) out[k].push_back(basis.at(i, k));
  }
  return out;
}

TEST(FiltrationError, MessagesAndDebugTexts) {
  struct Case {
    FiltrationError error;
    const char* message;
    const char* debug;
  };
  // Wrapped errors pass the innermost message through unchanged, while the debug text names each
  // layer: an overflow inside a solve reads "Solve(Arithmetic(Overflow))" but has the same message
  // as a bare arithmetic overflow.
  const Case cases[] = {
      {FiltrationError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {FiltrationError::elimination(EliminationError::size_overflow()), "workspace size overflow",
       "Elimination(SizeOverflow)"},
      {FiltrationError::solve(SolveError::rank_certificate_rejected()), "rank certificate rejected",
       "Solve(RankCertificateRejected)"},
      {FiltrationError::solve(SolveError::arithmetic(WideError::Overflow)), "wide arithmetic capacity exceeded",
       "Solve(Arithmetic(Overflow))"},
      {FiltrationError::kernel_verification(), "the moment kernel failed exact verification", "KernelVerification"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
}

TEST(MomentFiltration, WorkedExample) {
  auto size = moment_filtration::filtration_workspace_size(1, std::nullopt, MomentRows::consecutive(2));
  ASSERT_TRUE(size.ok());
  // Order 1 has the three offsets -1, 0 and 1. Two moments give 2·3 = 6 constraint entries and
  // leave one kernel column, so the basis needs 3·1 = 3.
  EXPECT_EQ(*size, (FiltrationWorkspaceSize{3, 6, RankWorkspaceSize{6, 4, 6}}));
  Storage storage(*size);
  auto filtration = filter(1, std::nullopt, MomentRows::consecutive(2), storage);
  ASSERT_TRUE(filtration.ok()) << debug_text(filtration.error());
  EXPECT_EQ(storage.constraints, integers({1, 1, 1, -1, 0, 1}));
  EXPECT_EQ(filtration->rank, 2u);
  // Equal addresses show that the basis is built in the caller's storage and not in a copy.
  EXPECT_EQ(filtration->basis.data().data(), storage.basis.data());
  EXPECT_FALSE(filtration->basis.is_transposed());
  // The column (1, -2, 1) meets both rows: 1 - 2 + 1 = 0 and -1 + 0 + 1 = 0. Its last entry is 1
  // because offset 1 is the free column.
  EXPECT_EQ(columns(filtration->basis), (std::vector<std::vector<Rational128>>{integers({1, -2, 1})}));
}

TEST(MomentFiltration, KernelsOfTheStatedCases) {
  const std::size_t repeated[] = {2, 0, 2};
  struct Case {
    const char* what;
    std::size_t order;
    std::optional<Parity> parity;
    MomentRows rows;
    std::size_t rank;
    std::vector<std::vector<Rational128>> columns;
  };
  // In the first case the unknowns are the values at offsets 0, 1 and 2, under h0 + 2h1 + 2h2 = 0
  // and 2h1 + 8h2 = 0. With h2 = 1 this gives h1 = -4 and h0 = 6, mirrored to (1, -4, 6, -4, 1).
  // In the odd case 2h1 + 4h2 = 0 gives h1 = -2, and the left half takes the opposite signs around
  // a zero centre. Without constraints each unknown is free, so the even basis holds the centre
  // alone and the pair of ends.
  const Case cases[] = {
      {"even, three moments", 2, Parity::Even, MomentRows::consecutive(3), 2, {integers({1, -4, 6, -4, 1})}},
      {"odd, two moments", 2, Parity::Odd, MomentRows::consecutive(2), 1, {integers({-1, 2, 0, -2, 1})}},
      {"no constraints", 1, std::nullopt, MomentRows::consecutive(0), 0,
       {integers({1, 0, 0}), integers({0, 1, 0}), integers({0, 0, 1})}},
      {"even, no constraints", 1, Parity::Even, MomentRows::consecutive(0), 0,
       {integers({0, 1, 0}), integers({1, 0, 1})}},
      {"odd without unknowns", 0, Parity::Odd, MomentRows::consecutive(1), 0, {}},
      {"all moments of one point", 0, std::nullopt, MomentRows::consecutive(1), 1, {}},
      // A repeated order lowers the rank without a verification failure.
      {"repeated orders", 1, std::nullopt, MomentRows::orders(repeated), 2, {integers({-1, 0, 1})}},
  };
  for (const Case& c : cases) {
    auto size = moment_filtration::filtration_workspace_size(c.order, c.parity, c.rows);
    ASSERT_TRUE(size.ok()) << c.what;
    Storage storage(*size);
    auto filtration = filter(c.order, c.parity, c.rows, storage);
    ASSERT_TRUE(filtration.ok()) << c.what << ": " << debug_text(filtration.error());
    EXPECT_EQ(filtration->rank, c.rank) << c.what;
    // The basis spans the whole window even under a parity, although the solve had only order + 1
    // or order unknowns.
    EXPECT_EQ(filtration->basis.rows(), 2 * c.order + 1) << c.what;
    EXPECT_EQ(columns(filtration->basis), c.columns) << c.what;
  }
}

TEST(MomentFiltration, ConstraintRowsOfTheRestrictions) {
  struct Case {
    std::size_t order;
    Parity parity;
    std::size_t rows;
    std::vector<Rational128> constraints;
  };
  // An even column pairs offsets x and -x, so its entry is 2·x^p, except at the centre, which
  // counts once: the moment 0 row is (1, 2, 2). Odd columns start at offset 1, having no centre. A
  // moment of the opposite parity cancels in pairs and leaves a zero row, as moment 1 does for
  // even and moment 0 for odd.
  const Case cases[] = {
      {2, Parity::Even, 3, integers({1, 2, 2, 0, 0, 0, 0, 2, 8})},
      {2, Parity::Odd, 2, integers({0, 0, 2, 4})},
  };
  for (const Case& c : cases) {
    auto size = moment_filtration::filtration_workspace_size(c.order, c.parity, MomentRows::consecutive(c.rows));
    ASSERT_TRUE(size.ok());
    Storage storage(*size);
    ASSERT_TRUE(filter(c.order, c.parity, MomentRows::consecutive(c.rows), storage).ok());
    EXPECT_EQ(storage.constraints, c.constraints);
  }
}

TEST(MomentFiltration, Failures) {
  const FiltrationError invalid_domain = FiltrationError::arithmetic(WideError::InvalidDomain);
  const std::size_t huge = std::size_t{1} << 63;
  // Refused by both functions before anything is written.
  struct Refused {
    std::size_t order;
    std::optional<Parity> parity;
    std::size_t rows;
    FiltrationError error;
  };
  // Four moments exceed the three points of order 1; the limit is the window's size, also for the
  // even case with its two unknowns. With order 2^63 the point count 2·order + 1 itself overflows.
  // With 2^63 - 1 it is 2^64 - 1 and just fits, but two rows of that length do not, nor does a
  // basis of that many rows for the odd restriction.
  const Refused refused[] = {
      {1, std::nullopt, 4, invalid_domain},
      {1, Parity::Even, 4, invalid_domain},
      {huge, std::nullopt, 0, FiltrationError::arithmetic(WideError::Overflow)},
      {huge - 1, std::nullopt, 2, FiltrationError::elimination(EliminationError::size_overflow())},
      {huge - 1, Parity::Odd, 0, FiltrationError::arithmetic(WideError::Overflow)},
  };
  for (const Refused& c : refused) {
    auto size = moment_filtration::filtration_workspace_size(c.order, c.parity, MomentRows::consecutive(c.rows));
    ASSERT_FALSE(size.ok()) << c.order;
    EXPECT_EQ(size.error(), c.error) << c.order;
    // Empty storage shows the order of the checks: the shape errors come out before any slice
    // length is looked at.
    auto filtration = moment_filtration::moment_filtration_into(c.order, c.parity, MomentRows::consecutive(c.rows),
                                                                {}, {});
    ASSERT_FALSE(filtration.ok()) << c.order;
    EXPECT_EQ(filtration.error(), c.error) << c.order;
  }

  // Short scratch: DimensionMismatch before the constraints are written.
  const FiltrationWorkspaceSize size =
      moment_filtration::filtration_workspace_size(1, std::nullopt, MomentRows::consecutive(2)).value();
  const Rational128 untouched = q(7);
  for (int slice = 0; slice < 4; ++slice) {
    Storage storage(size);
    // The marker 7 occurs in no constraint row here, so an early write would show in the loop
    // below.
    for (Rational128& entry : storage.constraints) entry = untouched;
    if (slice == 0) storage.constraints.pop_back();
    if (slice == 1) storage.integers.pop_back();
    if (slice == 2) storage.indices.pop_back();
    if (slice == 3) storage.rationals.pop_back();
    auto filtration = filter(1, std::nullopt, MomentRows::consecutive(2), storage);
    ASSERT_FALSE(filtration.ok()) << slice;
    EXPECT_EQ(filtration.error(), FiltrationError::arithmetic(WideError::DimensionMismatch)) << slice;
    for (const Rational128& entry : storage.constraints) EXPECT_EQ(entry, untouched) << slice;
  }

  // A basis one entry short is found after the rank step; a longer one
  // keeps its extra entries.
  Storage short_basis(size);
  short_basis.basis.pop_back();
  auto refused_basis = filter(1, std::nullopt, MomentRows::consecutive(2), short_basis);
  ASSERT_FALSE(refused_basis.ok());
  EXPECT_EQ(refused_basis.error(), FiltrationError::arithmetic(WideError::DimensionMismatch));
  // The constraint rows are already in place, unlike after a short scratch slice: a caller can't
  // assume that a DimensionMismatch left the storage untouched.
  EXPECT_EQ(short_basis.constraints, integers({1, 1, 1, -1, 0, 1}));
  Storage long_basis(size);
  long_basis.basis.push_back(untouched);
  ASSERT_TRUE(filter(1, std::nullopt, MomentRows::consecutive(2), long_basis).ok());
  EXPECT_EQ(long_basis.basis.back(), untouched);

  // A power that does not fit 128 bits.
  const std::size_t high[] = {127};
  // One row of order 127 passes the size query, which limits the number of rows and not the
  // orders. The failure comes only when the rows are built, since 2^127 is one above I128_MAX.
  auto high_size = moment_filtration::filtration_workspace_size(2, std::nullopt, MomentRows::orders(high));
  ASSERT_TRUE(high_size.ok());
  Storage high_storage(*high_size);
  auto overflow = filter(2, std::nullopt, MomentRows::orders(high), high_storage);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.error(), FiltrationError::arithmetic(WideError::Overflow));
}

TEST(MomentFiltration, MomentEntries) {
  struct Case {
    std::size_t order;
    std::optional<Parity> parity;
    std::size_t power;
    std::size_t column;
    Result<Rational128, WideError> expected;
  };
  // Without a parity column c is offset c - 3, so column 0 at power 3 gives (-3)^3 = -27. Even
  // columns are the offsets 0..3 and odd ones 1..3: odd column 1 at power 3 gives 2·2^3 = 16. The
  // range is lopsided: 2^127 overflows at column 5, while (-2)^127 at column 1 is exactly I128_MIN
  // and must succeed. The exponent 2^32 must not be cut to 32 bits, which would turn it into 0 and
  // the entry into 1.
  const Case cases[] = {
      {3, std::nullopt, 0, 3, q(1)},  // 0^0
      {3, std::nullopt, 3, 3, q(0)},
      {3, std::nullopt, 3, 0, q(-27)},
      {3, std::nullopt, 126, 5, Rational128::from_integer(static_cast<i128>(1) << 126)},
      {3, std::nullopt, 127, 5, fail(WideError::Overflow)},
      {3, std::nullopt, 127, 1, Rational128::from_integer(I128_MIN)},
      {3, Parity::Even, 0, 0, q(1)},
      {3, Parity::Even, 2, 0, q(0)},
      {3, Parity::Even, 2, 3, q(18)},
      {3, Parity::Even, 3, 3, q(0)},
      {3, Parity::Odd, 3, 1, q(16)},
      {3, Parity::Odd, 2, 1, q(0)},
      {3, Parity::Odd, 126, 0, q(0)},
      {3, Parity::Even, 126, 2, fail(WideError::Overflow)},  // 2·2^126
      // Bases 0 and ±1 need no multiplication, whatever the exponent.
      {3, std::nullopt, SIZE_MAX, 2, q(-1)},
      {3, std::nullopt, SIZE_MAX - 1, 4, q(1)},
      {3, std::nullopt, SIZE_MAX, 3, q(0)},
      {3, std::nullopt, std::size_t{1} << 32, 5, fail(WideError::Overflow)},
      {3, Parity::Odd, (std::size_t{1} << 32) + 1, 0, q(2)},
  };
  for (const Case& c : cases) {
    auto entry = moment_filtration::moment_entry(c.order, c.parity, c.power, c.column);
    // Asserted, not expected: the branches below read a value or an error from both results, which
    // is valid only if they agree on success.
    ASSERT_EQ(entry.ok(), c.expected.ok()) << c.power << " at " << c.column;
    if (entry.ok()) {
      EXPECT_EQ(*entry, *c.expected) << c.power << " at " << c.column;
    } else {
      EXPECT_EQ(entry.error(), c.expected.error()) << c.power << " at " << c.column;
    }
  }
}

// The re-check refuses any kernel the certificate does not describe.
TEST(MomentFiltration, KernelCheckRefusesWrongColumns) {
  // Order 1, no restriction, moments 0 and 1: pivots 0 and 1, free column 2.
  const auto constraints = integers({1, 1, 1, -1, 0, 1});
  const std::size_t pivots[] = {0, 1};
  const std::size_t other_pivots[] = {0, 2};
  struct Case {
    const char* what;
    std::span<const std::size_t> pivots;
    std::vector<Rational128> half;
    bool accepted;
  };
  // (1, -1, 1) fails the first row with sum 1. (2, -4, 2) and the zero column satisfy both rows,
  // but hold 2 and 0 where the free column 2 must hold 1. With pivots 0 and 2 the free column is
  // 1, where the true kernel has -2.
  const Case cases[] = {
      {"the kernel", pivots, integers({1, -2, 1}), true},
      {"not in the kernel", pivots, integers({1, -1, 1}), false},
      {"free row not unit", pivots, integers({2, -4, 2}), false},
      {"other pivots", other_pivots, integers({1, -2, 1}), false},
      {"zero column", pivots, integers({0, 0, 0}), false},
  };
  for (const Case& c : cases) {
    auto accepted = moment_filtration::check_kernel_columns(constraints, 3, c.pivots, c.half, 1);
    ASSERT_TRUE(accepted.ok()) << c.what;
    EXPECT_EQ(*accepted, c.accepted) << c.what;
  }
  // Two entries can't form a column of three, and this is an error; a well-formed but wrong kernel
  // is a successful call that answers false.
  auto wrong_shape = moment_filtration::check_kernel_columns(constraints, 3, pivots, integers({1, -2}), 1);
  ASSERT_FALSE(wrong_shape.ok());
  EXPECT_EQ(wrong_shape.error(), WideError::DimensionMismatch);
}

TEST(MomentFiltration, MirrorNegationOverflow) {
  std::vector<Rational128> basis{Rational128::from_integer(I128_MIN), q(5), q(5)};
  // The half basis arrives packed at the front and is expanded in place. Its one value, for offset
  // 1, moves to the last row and the centre becomes 0; only then is the first row negated, which
  // fails because -I128_MIN doesn't fit. The buffer therefore stays partly rewritten after the
  // error.
  auto mirrored = moment_filtration::mirror_half_basis(1, Parity::Odd, 1, 1, basis);
  ASSERT_FALSE(mirrored.ok());
  EXPECT_EQ(mirrored.error(), WideError::Overflow);
  EXPECT_EQ(basis[1], q(0));
  EXPECT_EQ(basis[2], Rational128::from_integer(I128_MIN));

  std::vector<Rational128> short_basis{q(1), q(2)};
  // Two even unknowns fit in the buffer, but the mirrored column needs all three window rows.
  auto refused = moment_filtration::mirror_half_basis(1, Parity::Even, 2, 1, short_basis);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), WideError::DimensionMismatch);
}

// Every kernel column, on the whole window, has the parity asked for and
// vanishing constrained moments (summed in GMP); the width is the window
// dimension less the number of independent constraints. (At order 5 the
// eleven moments of the whole window exceed the eliminator's capacity.)
TEST(MomentFiltration, KernelsAnnihilateTheirMoments) {
  const std::optional<Parity> parities[] = {std::nullopt, Parity::Even, Parity::Odd};
  for (std::size_t order = 0; order <= 4; ++order) {
    std::size_t points = 2 * order + 1;
    for (std::optional<Parity> parity : parities) {
      for (std::size_t count = 0; count <= points; ++count) {
        auto size = moment_filtration::filtration_workspace_size(order, parity, MomentRows::consecutive(count));
        ASSERT_TRUE(size.ok());
        Storage storage(*size);
        auto filtration = filter(order, parity, MomentRows::consecutive(count), storage);
        ASSERT_TRUE(filtration.ok()) << order << " " << count << ": " << debug_text(filtration.error());

        std::size_t unknowns = !parity ? points : *parity == Parity::Even ? order + 1 : order;
        std::size_t own_orders = 0;  // orders below count that constrain the restriction
        // Only orders of the restriction's own parity constrain it. For order 2, even, count 3
        // these are 0 and 2: rank 2 of 3 unknowns, width 1 and a basis capacity of 5·1.
        for (std::size_t p = 0; p < count; ++p) own_orders += !parity || (p % 2 == 0) == (*parity == Parity::Even);
        std::size_t independent = own_orders < unknowns ? own_orders : unknowns;
        EXPECT_EQ(filtration->rank, independent);
        ASSERT_EQ(filtration->basis.cols(), unknowns - independent);
        EXPECT_EQ(size->basis_capacity, points * (unknowns - independent));

        for (const auto& column : columns(filtration->basis)) {
          // Stops before the centre, which is its own mirror; index i and 2·order - i hold
          // opposite offsets.
          for (std::size_t i = 0; i < order; ++i) {
            const Rational128& mirror = column[2 * order - i];
            if (!parity) continue;
            EXPECT_EQ(column[i], *parity == Parity::Odd ? mirror.checked_neg().value() : mirror);
          }
          // Runs over moments of both parities: those of the opposite one never entered the solve
          // with a nonzero row and must vanish through the symmetry alone.
          for (std::size_t p = 0; p < count; ++p) {
            Gmp moment;
            for (std::size_t i = 0; i < points; ++i) {
              Gmp power(1);
              // The power starts at 1, so moment 0 counts the centre once, in line with 0^0 = 1.
              // The casts come before the subtraction because i - order would wrap in std::size_t
              // left of the centre.
              for (std::size_t e = 0; e < p; ++e) power = power * Gmp(static_cast<long>(i) - static_cast<long>(order));
              moment = moment + exact(column[i]) * power;
            }
            EXPECT_TRUE(moment.is_zero()) << order << " moment " << p;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine
