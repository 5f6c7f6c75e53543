/*
 * Finds the null space of a matrix of moment constraints exactly and lays it out over the whole
 * window. moment_filtration_into takes its lengths from filtration_workspace_size, fills the
 * constraint rows through moment_entry, gets a rank certificate for them and writes the kernel
 * vectors at the front of the caller's basis. check_kernel_columns then reads the constraints a
 * second time, so they must stay unchanged until it is done. It also has to run before
 * mirror_half_basis, which overwrites the half rows in place. Every step passes its first failure
 * straight up.
 */
#include "moment_filtration.hpp"

#include <algorithm>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string FiltrationError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Elimination:
      return elimination_error().message();
    case Kind::Solve:
      return solve_error().message();
    case Kind::KernelVerification:
      return "the moment kernel failed exact verification";
  }
  throw InternalFault("unknown FiltrationError");
}

namespace moment_filtration {
namespace {

// Below this bound 2N + 1 fits a 64-bit size: the largest order, 2^63 − 1, gives 2^64 − 1 points.
constexpr std::size_t MAX_ORDER = std::size_t{1} << 63;
// Turns away no power that would fit: with |base| of at least 2, an exponent above 127 already
// overflows 128 bits.
constexpr std::size_t MAX_COMPUTED_EXPONENT = UINT32_MAX;

// The window of order N: its 2N + 1 points and the unknowns of a parity.
struct Window {
  std::size_t points;
  std::size_t unknowns;
};

// A restriction folds the window onto its nonnegative half. For N = 3 there are 7 points, with 4
// unknowns for Even (0..3) and 3 for Odd (1..3). Odd with N = 0 has no unknowns at all, a case the
// later steps have to handle.
Result<Window, WideError> window(std::size_t order, std::optional<Parity> parity) {
  if (order >= MAX_ORDER) return fail(WideError::Overflow);
  std::size_t points = 2 * order + 1;
  if (!parity) return Window{points, points};
  return Window{points, *parity == Parity::Even ? order + 1 : order};
}

// The kernel width the basis capacity is sized for; the kernel itself is
// never wider.
std::size_t width_estimate(const Window& window, std::optional<Parity> parity, const MomentRows& rows) {
  // Listed orders may repeat or have the wrong parity, which gives dependent or zero rows, so no
  // rank can be counted on and the full U is used.
  if (!rows.is_consecutive()) return window.unknowns;
  std::size_t r = rows.count();
  // Relies on the caller having rejected more consecutive rows than points; otherwise the
  // subtraction would wrap.
  if (!parity) return window.unknowns - r;
  // Only the orders of the restriction's own parity among 0..R − 1 constrain it.
  std::size_t constraining = *parity == Parity::Even ? r - r / 2 : r / 2;
  // With N = 3 and R = 5, Even has 4 unknowns against the orders 0, 2, 4 and Odd has 3 against 1,
  // 3, so both give width 1.
  return window.unknowns > constraining ? window.unknowns - constraining : 0;
}

// t^p with checked products; 0^0 = 1.
Result<i128, WideError> integer_power(i128 base, std::size_t exponent) {
  // The exponent 0 is tested before the base 0 so that the moment of order 0 counts the point 0.
  // The bases 0, 1 and −1 are answered before the exponent cap, since their powers fit for any
  // exponent.
  if (exponent == 0 || base == 1) return i128{1};
  if (base == 0) return i128{0};
  if (base == -1) return exponent % 2 == 0 ? i128{1} : i128{-1};
  if (exponent > MAX_COMPUTED_EXPONENT) return fail(WideError::Overflow);
  i128 result = 1;
  // Binary powering from the lowest bit: for 3^5 the result becomes 3, the base goes to 9 and then
  // 81, and the last bit gives 3·81 = 243.
  while (true) {
    if (exponent & 1) {
      auto product = int128::mul(result, base);
      if (!product) return fail(WideError::Overflow);
      result = *product;
    }
    exponent >>= 1;
    if (exponent == 0) return result;
    // Squared only while a higher bit is left, so the square never exceeds the answer.
    auto square = int128::mul(base, base);
    if (!square) return fail(WideError::Overflow);
    base = *square;
  }
}

}  // namespace

Result<FiltrationWorkspaceSize, FiltrationError> filtration_workspace_size(std::size_t order,
                                                                           std::optional<Parity> parity,
                                                                           MomentRows rows) {
  Window shape = QUORVATRINE_TRY(window(order, parity));
  if (rows.is_consecutive() && rows.count() > shape.points) return fail(WideError::InvalidDomain);
  RankWorkspaceSize rank =
      QUORVATRINE_TRY_AS(FiltrationError::elimination, elimination::rank_workspace_size(rows.count(), shape.unknowns));
  auto capacity = sizes::product(shape.points, width_estimate(shape, parity, rows));
  if (!capacity) return fail(WideError::Overflow);
  // The rank scratch holds the R x U integers, so R·U is known to fit (and is 0 with R or U).
  return FiltrationWorkspaceSize{*capacity, rank.integers, rank};
}

Result<MomentFiltration, FiltrationError> moment_filtration_into(std::size_t order, std::optional<Parity> parity,
                                                                 MomentRows rows, std::span<Rational128> basis,
                                                                 FiltrationWorkspace workspace) {
  FiltrationWorkspaceSize size = QUORVATRINE_TRY(filtration_workspace_size(order, parity, rows));
  Window shape = QUORVATRINE_TRY(window(order, parity));
  // All scratch lengths are tested before the first write. The basis cannot be tested here,
  // because the length it needs depends on the rank.
  if (workspace.constraints.size() < size.constraints || workspace.rank.integers.size() < size.rank.integers ||
      workspace.rank.indices.size() < size.rank.indices || workspace.rank.rationals.size() < size.rank.rationals) {
    return fail(WideError::DimensionMismatch);
  }

  std::size_t row_count = rows.count();
  std::size_t unknowns = shape.unknowns;
  std::span<Rational128> constraints = workspace.constraints.first(size.constraints);
  for (std::size_t r = 0; r < row_count && unknowns > 0; ++r) {
    for (std::size_t j = 0; j < unknowns; ++j) {
      constraints[r * unknowns + j] = QUORVATRINE_TRY(moment_entry(order, parity, rows.order(r), j));
    }
  }

  Rational128Matrix matrix = QUORVATRINE_TRY(Rational128Matrix::create(row_count, unknowns, constraints));
  RankCertificate certificate =
      QUORVATRINE_TRY_AS(FiltrationError::elimination, elimination::rank_with_certificate(matrix, workspace.rank));
  std::size_t rank = certificate.rank();
  // Distinct points give Vandermonde rows of full rank; anything else is a fault.
  if (rows.is_consecutive() && !parity && rank != row_count) return fail(FiltrationError::kernel_verification());
  // Rank and nullity add up to the unknowns. N = 2 with two consecutive unrestricted rows has 5
  // unknowns and rank 2, so width 3 and 15 basis entries. Under a restriction the rows of the
  // other parity are zero and add nothing to the rank, so full row rank is demanded only without
  // one.
  std::size_t width = unknowns - rank;

  auto entries = sizes::product(shape.points, width);
  if (!entries) return fail(WideError::Overflow);
  if (basis.size() < *entries) return fail(WideError::DimensionMismatch);
  std::span<Rational128> kernel = basis.first(*entries);

  // At width 0 only the zero sequence satisfies the constraints, and the result is a view with no
  // columns.
  if (width > 0) {
    auto half_entries = sizes::product(unknowns, width);
    if (!half_entries) return fail(WideError::Overflow);
    // U is at most 2N + 1, so the half rows fit inside the kernel span; without a restriction they
    // fill it.
    std::span<Rational128> half = kernel.first(*half_entries);
    QUORVATRINE_TRY_AS(FiltrationError::solve, solve::kernel_basis_into(unknowns, certificate, half));
    if (!QUORVATRINE_TRY(check_kernel_columns(constraints, unknowns, certificate.column_indices, half, width))) {
      return fail(FiltrationError::kernel_verification());
    }
    if (parity) QUORVATRINE_TRY(mirror_half_basis(order, *parity, unknowns, width, kernel));
  }

  Rational128Matrix view = QUORVATRINE_TRY(Rational128Matrix::create(shape.points, width, kernel));
  return MomentFiltration{view, rank};
}

// In a restricted sequence the values at t and −t are equal or opposite, so the pair adds 2·v·t^p
// when p has the restriction's parity and cancels otherwise. For N = 3 and column 1, the
// unrestricted entry of order 2 is (−2)² = 4, the Even one is 2·1² = 2, and the Odd one of order 3
// is 2·2³ = 16.
Result<Rational128, WideError> moment_entry(std::size_t order, std::optional<Parity> parity, std::size_t power,
                                            std::size_t column) {
  i128 point = static_cast<i128>(column);
  i128 weight = 1;
  if (!parity) {
    point -= static_cast<i128>(order);
  } else if (*parity == Parity::Even) {
    if (power % 2 != 0) return Rational128::ZERO;
    // The point 0 is its own mirror image, so it counts once.
    weight = point == 0 ? 1 : 2;
  } else {
    if (power % 2 == 0) return Rational128::ZERO;
    point += 1;
    weight = 2;
  }
  auto entry = int128::mul(weight, QUORVATRINE_TRY(integer_power(point, power)));
  if (!entry) return fail(WideError::Overflow);
  return Rational128::from_integer(*entry);
}

// The unit rows prove the K columns independent and the zero products put them in the null space;
// with K = U − rank they therefore span it.
Result<bool, WideError> check_kernel_columns(std::span<const Rational128> constraints, std::size_t unknowns,
                                             std::span<const std::size_t> pivot_columns,
                                             std::span<const Rational128> half_basis, std::size_t kernel_width) {
  auto half_entries = sizes::product(unknowns, kernel_width);
  if (!half_entries) return fail(WideError::Overflow);
  // Zero unknowns are split off to avoid a remainder by zero; constraints must then be empty.
  bool whole_rows = unknowns == 0 ? constraints.empty() : constraints.size() % unknowns == 0;
  if (half_basis.size() != *half_entries || !whole_rows) return fail(WideError::DimensionMismatch);
  auto entry = [&](std::size_t row, std::size_t column) -> const Rational128& {
    return half_basis[row * kernel_width + column];
  };

  // The free columns, in increasing order, carry the unit rows.
  std::size_t next_pivot = 0;
  std::size_t free_index = 0;
  for (std::size_t j = 0; j < unknowns; ++j) {
    // Expects ascending pivots. For U = 4 and pivots {0, 2}, row 1 must be (1, 0) and row 3 (0,
    // 1). A pivot out of order or out of range is never passed, so the count after the loop gives
    // false.
    if (next_pivot < pivot_columns.size() && pivot_columns[next_pivot] == j) {
      ++next_pivot;
      continue;
    }
    // Stops before a free column beyond K is compared with a unit row that does not exist.
    if (free_index == kernel_width) return false;
    for (std::size_t k = 0; k < kernel_width; ++k) {
      if (entry(j, k) != (k == free_index ? Rational128::ONE : Rational128::ZERO)) return false;
    }
    ++free_index;
  }
  if (free_index != kernel_width || next_pivot != pivot_columns.size()) return false;

  std::size_t row_count = unknowns == 0 ? 0 : constraints.size() / unknowns;
  for (std::size_t r = 0; r < row_count; ++r) {
    for (std::size_t k = 0; k < kernel_width; ++k) {
      Rational128 dot = QUORVATRINE_TRY(checked_sum_of_products(
          0, unknowns, [&](std::size_t j) { return constraints[r * unknowns + j]; },
          [&](std::size_t j) { return entry(j, k); }));
      if (!dot.is_zero()) return false;
    }
  }
  return true;
}

// For N = 2 and one column, the Even half (a, b, c) becomes c, b, a, b, c and the Odd half (a, b)
// becomes −b, −a, 0, a, b.
Result<void, WideError> mirror_half_basis(std::size_t order, Parity parity, std::size_t half_rows,
                                          std::size_t kernel_width, std::span<Rational128> basis) {
  Window shape = QUORVATRINE_TRY(window(order, parity));
  auto entries = sizes::product(shape.points, kernel_width);
  if (!entries) return fail(WideError::Overflow);
  if (half_rows != shape.unknowns || basis.size() < *entries) return fail(WideError::DimensionMismatch);
  auto row = [&](std::size_t i) { return basis.subspan(i * kernel_width, kernel_width); };

  // The half rows move down to the points 0..N (Even) or 1..N (Odd).
  std::size_t first = parity == Parity::Even ? order : order + 1;
  auto half_end = basis.begin() + static_cast<std::ptrdiff_t>(half_rows * kernel_width);
  // Source and destination can overlap with the destination higher up, so copying from the end
  // keeps rows from being overwritten before they are read.
  std::copy_backward(basis.begin(), half_end, half_end + static_cast<std::ptrdiff_t>(first * kernel_width));
  // Row N lies past the Odd half rows and before their copies, so it still holds the caller's old
  // values until this fill.
  if (parity == Parity::Odd) std::fill(row(order).begin(), row(order).end(), Rational128::ZERO);

  // Row 2N − i is the point opposite row i. Sources are the rows above N and targets those below
  // it, so no write disturbs a later read.
  for (std::size_t i = 0; i < order; ++i) {
    std::span<Rational128> target = row(i);
    std::span<const Rational128> source = row(2 * order - i);
    for (std::size_t k = 0; k < kernel_width; ++k) {
      target[k] = parity == Parity::Even ? source[k] : QUORVATRINE_TRY(source[k].checked_neg());
    }
  }
  return {};
}

}  // namespace moment_filtration
}  // namespace quorvatrine
