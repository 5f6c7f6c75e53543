#include "elimination.hpp"

#include <optional>
#include <utility>

#include "arithmetic/rational128.hpp"
#include "fraction_free.hpp"
#include "solve.hpp"
#include "support/fault.hpp"

namespace quorvatrine {

std::string EliminationError::message() const {
  switch (kind()) {
    case Kind::NotSquare:
      return "matrix must be square";
    case Kind::SizeOverflow:
      return "workspace size overflow";
    case Kind::InsufficientWorkspace:
      return std::string(variant_name(scratch())) + " scratch requires " + int128::to_decimal(u128{required()}) +
             " entries, got " + int128::to_decimal(u128{available()});
    case Kind::Capacity:
      return "exact arithmetic capacity exceeded during " + std::string(variant_name(step()));
    case Kind::Invariant:
      return "exact elimination invariant failed";
  }
  throw InternalFault("unknown EliminationError");
}

namespace elimination {
namespace {

using fraction_free::Block;
using fraction_free::ExactDivisor;
using fraction_free::NARROW_BITS;
using fraction_free::narrow_multiple;
using int128::bit_length;

Failure<EliminationError> capacity(EliminationStep step) { return fail(EliminationError::capacity(step)); }
Failure<EliminationError> invariant() { return fail(EliminationError::invariant()); }

// Writes every row of the logical matrix times the least common multiple L
// of its denominators into `cleared` (row-major, R·C entries), and L into
// `multipliers` when that slice is not empty. The cleared matrix has the
// rank and column dependencies of the original. A denominator of 1 or of L
// itself leaves L as it is and scales its entry by L or 1, so those skip
// the gcd and the division.
Result<void, EliminationError> clear_denominators(const Rational128Matrix& matrix, std::span<i128> cleared,
                                                  std::span<i128> multipliers) {
  std::size_t rows = matrix.rows();
  std::size_t cols = matrix.cols();
  if (cols == 0) return {};
  for (std::size_t row = 0; row < rows; ++row) {
    i128 lcm = 1;
    for (std::size_t col = 0; col < cols; ++col) {
      i128 d = matrix.at(row, col).denominator();
      if (fraction_free::common_denominator(static_cast<u128>(d), static_cast<u128>(lcm)).common) continue;
      u128 g = arithmetic::rational128::gcd(int128::magnitude(lcm), int128::magnitude(d));
      if (!int128::fits_signed(g)) return capacity(EliminationStep::RowScale);
      i128 divisor = static_cast<i128>(g);
      if (divisor == 0) return invariant();
      auto quotient = int128::quotient_if_divisible(lcm, divisor);
      if (!quotient) return invariant();
      auto next = int128::mul(d, *quotient);
      if (!next) return capacity(EliminationStep::RowScale);
      lcm = *next;
    }
    for (std::size_t col = 0; col < cols; ++col) {
      const Rational128& entry = matrix.at(row, col);
      i128 d = entry.denominator();
      i128 value = entry.numerator();
      // A denominator of L or 1 scales by 1 or L; a product of two 64-bit
      // factors needs no check. Each path stores its own value: one merged
      // from both would be assembled in memory and read back at once, which
      // stalls.
      fraction_free::CommonDenominator kind =
          fraction_free::common_denominator(static_cast<u128>(d), static_cast<u128>(lcm));
      if (kind.common) [[likely]] {
        i128 scale = kind.equals_multiple ? 1 : lcm;
        if (int128::fits_64(value) && int128::fits_64(scale)) [[likely]] {
          cleared[row * cols + col] = int128::narrow_product(value, scale);
          continue;
        } else {
          auto scaled = int128::mul(value, scale);
          if (!scaled) return capacity(EliminationStep::ClearedEntry);
          value = *scaled;
        }
      } else {
        if (d == 0) return invariant();
        auto scale = int128::quotient_if_divisible(lcm, d);
        if (!scale) return invariant();
        auto scaled = int128::mul(value, *scale);
        if (!scaled) return capacity(EliminationStep::ClearedEntry);
        value = *scaled;
      }
      cleared[row * cols + col] = value;
    }
    if (!multipliers.empty()) multipliers[row] = lcm;
  }
  return {};
}

struct Echelon {
  std::size_t rank = 0;
  i128 last_pivot = 1;
  bool odd_swaps = false;
};

// The checked form of one fraction-free step, each failure named by its step.
Result<u128, EliminationError> checked_step(std::span<i128> a, std::size_t rows, std::size_t cols, std::size_t i,
                                            std::size_t j, i128 previous, const ExactDivisor& divisor) {
  i128 pivot = a[i * cols + j];
  u128 written = 0;
  for (std::size_t t = i + 1; t < rows; ++t) {
    i128 lead = a[t * cols + j];
    for (std::size_t c = j + 1; c < cols; ++c) {
      auto kept = int128::mul(pivot, a[t * cols + c]);
      if (!kept) return capacity(EliminationStep::EliminationProduct);
      auto removed = int128::mul(lead, a[i * cols + c]);
      if (!removed) return capacity(EliminationStep::EliminationProduct);
      auto difference = int128::sub(*kept, *removed);
      if (!difference) return capacity(EliminationStep::EliminationDifference);
      if (*difference == I128_MIN && previous == -1) return capacity(EliminationStep::EliminationQuotient);
      i128 quotient;
      if (!divisor.divide(*difference, quotient)) return invariant();
      a[t * cols + c] = quotient;
      written |= int128::magnitude(quotient);
    }
    a[t * cols + j] = 0;
  }
  return written;
}

// Fraction-free elimination in place on the R x C integers `a`. With
// `row_order` (R entries) and `pivot_columns` (min(R, C) entries) not empty,
// tracks which original row sits at each position and each pivot's column.
// Afterwards the first `rank` rows are the pivot rows in echelon form. A
// step whose block, pivot row and pivot column are all narrow (bounded by
// the magnitudes the step before wrote) cannot overflow and runs unchecked.
// A square symmetric matrix keeps its remaining block symmetric while every
// pivot lies on the diagonal without a row exchange, and the narrow steps
// then compute its upper triangle only: the same values, as (t, c) and
// (c, t) take the same products. The lower triangle of the remaining block
// is copied from the upper one only when something is to read it: a zero on
// the diagonal, which ends the symmetric run, or a checked step.
Result<Echelon, EliminationError> eliminate(std::span<i128> a, std::size_t rows, std::size_t cols,
                                            std::span<std::size_t> row_order,
                                            std::span<std::size_t> pivot_columns) {
  bool tracking = !row_order.empty();
  Echelon echelon;
  std::size_t i = 0;
  std::size_t j = 0;
  i128 previous = 1;
  u128 active = 0;
  for (i128 value : a.first(rows * cols)) active |= int128::magnitude(value);
  bool symmetric = rows == cols && fraction_free::is_symmetric_block<i128>(a, rows, 0);
  fraction_free::IntegerCells cells{a.data(), cols};
  // Whether the lower triangle of the remaining block lags its upper one.
  bool stale = false;
  auto refresh = [&] {
    if (stale) fraction_free::mirror_upper(cells, rows, i);
    stale = false;
  };
  while (i < rows && j < cols) {
    if (a[i * cols + j] == 0) refresh();
    std::size_t s = i;
    while (s < rows && a[s * cols + j] == 0) ++s;
    if (s == rows) {
      symmetric = false;
      ++j;
      continue;
    }
    if (s != i) {
      symmetric = false;
      for (std::size_t c = 0; c < cols; ++c) std::swap(a[i * cols + c], a[s * cols + c]);
      echelon.odd_swaps = !echelon.odd_swaps;
      if (tracking) std::swap(row_order[i], row_order[s]);
    }
    if (tracking) pivot_columns[i] = j;
    i128 pivot = a[i * cols + j];
    ensure(previous != 0, "fraction-free elimination with a zero previous pivot");
    ExactDivisor divisor(previous);
    if (bit_length(active) <= NARROW_BITS) {
      auto written = symmetric ? fraction_free::narrow_step<Block::Upper>(cells, rows, cols, i, j, divisor, active)
                               : fraction_free::narrow_step(cells, rows, cols, i, j, divisor, active);
      if (!written) return invariant();
      active = *written;
      stale = symmetric;
    } else {
      refresh();
      active = QUORVATRINE_TRY(checked_step(a, rows, cols, i, j, previous, divisor));
    }
    previous = pivot;
    ++echelon.rank;
    ++i;
    ++j;
  }
  refresh();
  echelon.last_pivot = previous;
  return echelon;
}

// The entry at (row, col) of a row-major matrix with `cols` columns.
template <class T>
T& entry(std::span<T> data, std::size_t cols, std::size_t row, std::size_t col) {
  return data[row * cols + col];
}

bool is_certified_column(const RankCertificate& certificate, std::size_t column) {
  for (std::size_t c : certificate.column_indices) {
    if (c == column) return true;
  }
  return false;
}

// Whether each index in turn is below `bound` and differs from every earlier one.
bool distinct_and_below(std::span<const std::size_t> indices, std::size_t bound) {
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= bound) return false;
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
      if (indices[earlier] == indices[i]) return false;
    }
  }
  return true;
}

// Checks 1 to 3 of a certificate: its rank, its indices and the shape of its
// coefficients. Verified here means only that these checks passed.
Result<RankVerdict, EliminationError> check_shape(const Rational128Matrix& matrix,
                                                  const RankCertificate& certificate) {
  std::size_t rows = matrix.rows();
  std::size_t cols = matrix.cols();
  std::size_t r = certificate.rank();
  if (r > (rows < cols ? rows : cols) || certificate.column_indices.size() != r) {
    return RankVerdict::rejected(RankRejection::rank());
  }
  if (!distinct_and_below(certificate.row_indices, rows) || !distinct_and_below(certificate.column_indices, cols)) {
    return RankVerdict::rejected(RankRejection::indices());
  }
  auto coefficient_count = sizes::product(r, cols - r);
  if (!coefficient_count) return fail(EliminationError::size_overflow());
  if (certificate.coefficients.size() != *coefficient_count) {
    return RankVerdict::rejected(RankRejection::coefficient_shape());
  }
  return RankVerdict::verified();
}

// The r x r certified minor, row-major, into `minor`.
void copy_minor(const Rational128Matrix& matrix, const RankCertificate& certificate, std::span<Rational128> minor) {
  std::size_t r = certificate.rank();
  for (std::size_t i = 0; i < r; ++i) {
    for (std::size_t k = 0; k < r; ++k) {
      entry(minor, r, i, k) = matrix.at(certificate.row_indices[i], certificate.column_indices[k]);
    }
  }
}

// Gaussian elimination in place on the n x n rationals `minor`, from column
// `first` on (the columns before it already eliminated): whether every
// column has a pivot.
Result<bool, EliminationError> minor_is_nonsingular(std::span<Rational128> minor, std::size_t n,
                                                    std::size_t first) {
  for (std::size_t a = first; a < n; ++a) {
    std::size_t pivot = a;
    while (pivot < n && entry(minor, n, pivot, a).is_zero()) ++pivot;
    if (pivot == n) return false;
    if (pivot != a) {
      for (std::size_t c = a; c < n; ++c) std::swap(entry(minor, n, a, c), entry(minor, n, pivot, c));
    }
    for (std::size_t j = a + 1; j < n; ++j) {
      if (entry(minor, n, j, a).is_zero()) continue;
      auto factor = entry(minor, n, j, a).checked_div(entry(minor, n, a, a));
      if (!factor) return capacity(EliminationStep::MinorVerification);
      for (std::size_t c = a + 1; c < n; ++c) {
        auto removed = factor->checked_mul(entry(minor, n, a, c));
        if (!removed) return capacity(EliminationStep::MinorVerification);
        auto updated = entry(minor, n, j, c).checked_sub(*removed);
        if (!updated) return capacity(EliminationStep::MinorVerification);
        entry(minor, n, j, c) = *updated;
      }
      entry(minor, n, j, a) = Rational128::ZERO;
    }
  }
  return true;
}

// The checked sum Σ_k A(row, c_k) · coefficient_k, in order of k from 0.
// Out of line: inlined, its kernels take registers from the integer sums.
[[gnu::noinline]] Result<Rational128, EliminationError> checked_combination(const Rational128Matrix& matrix,
                                                                            const RankCertificate& certificate,
                                                                            std::size_t row, std::size_t e) {
  std::size_t free_count = matrix.cols() - certificate.rank();
  auto combination = checked_sum_of_products(
      0, certificate.rank(), [&](std::size_t k) { return matrix.at(row, certificate.column_indices[k]); },
      [&](std::size_t k) { return certificate.coefficients[k * free_count + e]; });
  if (!combination) return capacity(EliminationStep::SpanVerification);
  return *combination;
}

// N over T·U for the combination in `row`, `coefficient(k)` answering the
// k-th coefficient's numerator over U.
template <class Coefficient>
std::optional<i128> row_combination(const Rational128Matrix& matrix, const RankCertificate& certificate,
                                    std::size_t row, i128 entry_multiple, Coefficient coefficient) {
  auto entry = [&](std::size_t k) {
    return fraction_free::scaled_numerator(matrix.at(row, certificate.column_indices[k]), entry_multiple);
  };
  return fraction_free::scaled_sum(0, certificate.rank(), entry, coefficient);
}

// Check 7: every free column equals the claimed combination of the
// certified columns, in every row. The sums are taken in integers
// (fraction_free::scaled_sum) over T, the common multiple of the certified
// columns' denominators in all rows, and U, that of the column's
// coefficients. With `spare` holding at least r entries, each column's
// scaled coefficients are formed once there instead of once a row.
Result<RankVerdict, EliminationError> check_column_span(const Rational128Matrix& matrix,
                                                        const RankCertificate& certificate,
                                                        std::span<Rational128> spare) {
  std::size_t rows = matrix.rows();
  std::size_t cols = matrix.cols();
  std::size_t r = certificate.rank();
  std::size_t free_count = cols - r;
  if (free_count == 0) return RankVerdict::verified();
  u128 entry_multiple = 1;
  bool narrow_entries = true;
  for (std::size_t row = 0; row < rows && narrow_entries; ++row) {
    for (std::size_t k = 0; k < r && narrow_entries; ++k) {
      narrow_entries = narrow_multiple(entry_multiple, matrix.at(row, certificate.column_indices[k]).denominator());
    }
  }
  bool keep_coefficients = spare.size() >= r;
  std::size_t e = 0;
  for (std::size_t f = 0; f < cols; ++f) {
    if (is_certified_column(certificate, f)) continue;
    u128 coefficient_multiple = 1;
    bool narrow = narrow_entries;
    for (std::size_t k = 0; k < r && narrow; ++k) {
      narrow = narrow_multiple(coefficient_multiple, certificate.coefficients[k * free_count + e].denominator());
    }
    // Both multiples are below 2^63, and T·U below 2^126.
    auto t = static_cast<i128>(entry_multiple);
    auto u = static_cast<i128>(coefficient_multiple);
    auto coefficient = [&](std::size_t k) {
      return fraction_free::scaled_numerator(certificate.coefficients[k * free_count + e], u);
    };
    for (std::size_t k = 0; k < r && narrow && keep_coefficients; ++k) {
      std::optional<i128> scaled = coefficient(k);
      narrow = scaled.has_value();
      if (narrow) spare[k] = Rational128::from_integer(*scaled);
    }
    for (std::size_t row = 0; row < rows; ++row) {
      std::optional<i128> numerator;
      if (narrow && keep_coefficients) {
        numerator = row_combination(matrix, certificate, row, t, [&](std::size_t k) {
          return std::optional<i128>(spare[k].numerator());
        });
      } else if (narrow) {
        numerator = row_combination(matrix, certificate, row, t, coefficient);
      }
      const Rational128& claimed = matrix.at(row, f);
      bool equal = numerator ? fraction_free::same_value(*numerator, t * u, claimed)
                             : QUORVATRINE_TRY(checked_combination(matrix, certificate, row, e)) == claimed;
      if (!equal) return RankVerdict::rejected(RankRejection::column_span(row, f));
    }
    ++e;
  }
  return RankVerdict::verified();
}

// The coefficients of the free column f (free position e) by integer back
// substitution over Δ, the last pivot: X_q = (E(q, f)·Δ − Σ_{q' > q}
// E(q, c_q')·X_q') / E(q, c_q), c_q being pivot q's column. When each of
// these divisions is exact, the checked rational steps below hold
// coefficient q' as X_q' / Δ and each running value, scaled by Δ, as one of
// the partial sums here; the kernels form every product reduced (within
// |E·X| over |Δ|) and scale every difference to a common denominator that
// divides Δ, so none of their values exceeds the products and partial sums
// formed here. Those fitting, the checked steps cannot overflow, and the
// coefficient is X_q / Δ in lowest terms. False when a value does not fit or
// a division is not exact; the checked steps must then run.
bool integer_dependency(std::span<const i128> echelon, std::size_t cols, std::size_t rank,
                        std::span<const std::size_t> pivot_columns, std::size_t f, std::size_t e,
                        std::span<Rational128> coefficients) {
  std::size_t free_count = cols - rank;
  auto below_limit = [](const std::optional<i128>& value) { return value && *value != I128_MIN; };
  i128 delta = echelon[(rank - 1) * cols + pivot_columns[rank - 1]];
  if (delta == 0 || delta == I128_MIN) return false;
  // X_q' is kept as its own coefficient's numerator over 1 until the column is done.
  for (std::size_t q = rank; q-- > 0;) {
    std::optional<i128> partial = int128::mul(echelon[q * cols + f], delta);
    if (!below_limit(partial)) return false;
    for (std::size_t later = q + 1; later < rank; ++later) {
      auto product = int128::mul(echelon[q * cols + pivot_columns[later]],
                                 coefficients[later * free_count + e].numerator());
      if (!below_limit(product)) return false;
      partial = int128::sub(*partial, *product);
      if (!below_limit(partial)) return false;
    }
    i128 pivot = echelon[q * cols + pivot_columns[q]];
    if (pivot == 0) return false;
    auto scaled = int128::quotient_if_divisible(*partial, pivot);
    if (!scaled || *scaled == I128_MIN) return false;
    coefficients[q * free_count + e] = Rational128::from_integer(*scaled);
  }
  i128 denominator = delta < 0 ? -delta : delta;
  for (std::size_t q = 0; q < rank; ++q) {
    i128 scaled = coefficients[q * free_count + e].numerator();
    coefficients[q * free_count + e] = Rational128::create(delta < 0 ? -scaled : scaled, denominator).value();
  }
  return true;
}

// The checked back substitution for the free column f: the coefficients
// expressing it through the pivot columns, into coefficients[q·k + e].
Result<void, EliminationError> checked_dependency(std::span<const i128> echelon, std::size_t cols,
                                                  std::size_t rank, std::span<const std::size_t> pivot_columns,
                                                  std::size_t f, std::size_t e,
                                                  std::span<Rational128> coefficients) {
  std::size_t free_count = cols - rank;
  for (std::size_t q = rank; q-- > 0;) {
    Rational128 value = Rational128::from_integer(echelon[q * cols + f]);
    for (std::size_t later = q + 1; later < rank; ++later) {
      auto removed = Rational128::from_integer(echelon[q * cols + pivot_columns[later]])
                         .checked_mul(coefficients[later * free_count + e]);
      if (!removed) return capacity(EliminationStep::RankDependency);
      auto updated = value.checked_sub(*removed);
      if (!updated) return capacity(EliminationStep::RankDependency);
      value = *updated;
    }
    i128 pivot = echelon[q * cols + pivot_columns[q]];
    if (pivot == 0) return capacity(EliminationStep::RankDependency);
    auto quotient = value.checked_div(Rational128::from_integer(pivot));
    if (!quotient) return capacity(EliminationStep::RankDependency);
    coefficients[q * free_count + e] = *quotient;
  }
  return {};
}

// Back substitution in the echelon rows: the coefficients expressing every
// free column through the pivot columns, into coefficients[q·k + e].
Result<void, EliminationError> dependency_coefficients(std::span<const i128> echelon, std::size_t cols,
                                                       std::size_t rank,
                                                       std::span<const std::size_t> pivot_columns,
                                                       std::span<Rational128> coefficients) {
  if (rank == 0 || rank == cols) return {};
  std::size_t next_pivot = 0;
  std::size_t e = 0;
  for (std::size_t f = 0; f < cols; ++f) {
    if (next_pivot < rank && pivot_columns[next_pivot] == f) {
      ++next_pivot;
      continue;
    }
    if (!integer_dependency(echelon, cols, rank, pivot_columns, f, e, coefficients)) {
      QUORVATRINE_TRY(checked_dependency(echelon, cols, rank, pivot_columns, f, e, coefficients));
    }
    ++e;
  }
  return {};
}

}  // namespace

Result<std::size_t, EliminationError> determinant_workspace_size(std::size_t order) {
  auto total = sizes::square_plus_order(order);
  if (!total) return fail(EliminationError::size_overflow());
  return *total;
}

Result<Rational128, EliminationError> determinant_with_workspace(const Rational128Matrix& matrix,
                                                                 std::span<i128> integers) {
  if (matrix.rows() != matrix.cols()) return fail(EliminationError::not_square());
  std::size_t n = matrix.rows();
  std::size_t required = QUORVATRINE_TRY(determinant_workspace_size(n));
  if (integers.size() < required) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Integer, required, integers.size()));
  }
  std::size_t square = n * n;
  std::span<i128> cleared = integers.first(square);
  std::span<i128> multipliers = integers.subspan(square, n);
  QUORVATRINE_TRY(clear_denominators(matrix, cleared, multipliers));
  Echelon echelon = QUORVATRINE_TRY(eliminate(cleared, n, n, {}, {}));
  if (echelon.rank < n) return Rational128::ZERO;

  i128 numerator = echelon.last_pivot;
  if (echelon.odd_swaps) {
    auto negated = int128::neg(numerator);
    if (!negated) return capacity(EliminationStep::DeterminantRecovery);
    numerator = *negated;
  }
  i128 denominator = 1;
  for (i128 multiplier : multipliers) {
    u128 g = arithmetic::rational128::gcd(int128::magnitude(numerator), int128::magnitude(multiplier));
    if (!int128::fits_signed(g)) return capacity(EliminationStep::DeterminantRecovery);
    i128 divisor = static_cast<i128>(g);
    if (divisor == 0 || numerator % divisor != 0 || multiplier % divisor != 0) return invariant();
    numerator /= divisor;
    auto next = int128::mul(denominator, multiplier / divisor);
    if (!next) return capacity(EliminationStep::DeterminantRecovery);
    denominator = *next;
  }
  if (denominator <= 0) return invariant();
  auto determinant = Rational128::create(numerator, denominator);
  if (!determinant) return invariant();
  return *determinant;
}

Result<bool, EliminationError> is_nonsingular_with_workspace(const Rational128Matrix& matrix,
                                                             std::span<i128> integers) {
  if (matrix.rows() != matrix.cols()) return fail(EliminationError::not_square());
  std::size_t n = matrix.rows();
  auto square = sizes::product(n, n);
  if (!square) return fail(EliminationError::size_overflow());
  if (integers.size() < *square) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Integer, *square, integers.size()));
  }
  std::span<i128> cleared = integers.first(*square);
  QUORVATRINE_TRY(clear_denominators(matrix, cleared, {}));
  Echelon echelon = QUORVATRINE_TRY(eliminate(cleared, n, n, {}, {}));
  return echelon.rank == n;
}

Result<RankWorkspaceSize, EliminationError> rank_workspace_size(std::size_t rows, std::size_t cols) {
  std::size_t m = rows < cols ? rows : cols;
  if (m == 0) return RankWorkspaceSize{};
  auto integers = sizes::product(rows, cols);
  auto indices = sizes::sum(rows, m);
  auto rationals = sizes::product(cols, m);
  if (!integers || !indices || !rationals) return fail(EliminationError::size_overflow());
  return RankWorkspaceSize{*integers, *indices, *rationals};
}

Result<RankCertificate, EliminationError> rank_with_certificate(const Rational128Matrix& matrix,
                                                                RankWorkspace workspace) {
  std::size_t rows = matrix.rows();
  std::size_t cols = matrix.cols();
  RankWorkspaceSize size = QUORVATRINE_TRY(rank_workspace_size(rows, cols));
  if (workspace.integers.size() < size.integers) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Integer, size.integers,
                                                         workspace.integers.size()));
  }
  if (workspace.indices.size() < size.indices) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Index, size.indices,
                                                         workspace.indices.size()));
  }
  if (workspace.rationals.size() < size.rationals) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Rational, size.rationals,
                                                         workspace.rationals.size()));
  }
  if (size.integers == 0) return RankCertificate{};

  std::size_t m = rows < cols ? rows : cols;
  std::span<std::size_t> row_order = workspace.indices.first(rows);
  std::span<std::size_t> pivot_columns = workspace.indices.subspan(rows, m);
  for (std::size_t i = 0; i < rows; ++i) row_order[i] = i;
  std::span<i128> cleared = workspace.integers.first(size.integers);
  QUORVATRINE_TRY(clear_denominators(matrix, cleared, {}));
  std::size_t r = QUORVATRINE_TRY(eliminate(cleared, rows, cols, row_order, pivot_columns)).rank;

  auto coefficient_count = sizes::product(r, cols - r);
  if (!coefficient_count) return fail(EliminationError::size_overflow());
  std::span<Rational128> coefficients = workspace.rationals.first(*coefficient_count);
  QUORVATRINE_TRY(dependency_coefficients(cleared, cols, r, pivot_columns.first(r), coefficients));

  RankCertificate certificate{row_order.first(r), pivot_columns.first(r), coefficients};
  RankVerdict verdict = QUORVATRINE_TRY(check_rank_certificate(
      matrix, certificate, workspace.rationals.subspan(*coefficient_count, size.rationals - *coefficient_count)));
  if (!verdict.is_verified()) return invariant();
  return certificate;
}

Result<RankVerdict, EliminationError> check_rank_certificate(const Rational128Matrix& matrix,
                                                             const RankCertificate& certificate,
                                                             std::span<Rational128> scratch) {
  auto shape = check_shape(matrix, certificate);
  if (!shape || !shape->is_verified()) return shape;
  std::size_t r = certificate.rank();
  auto minor_size = sizes::product(r, r);
  if (!minor_size) return fail(EliminationError::size_overflow());
  if (scratch.size() < *minor_size) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Rational, *minor_size, scratch.size()));
  }
  if (matrix.rows() == 0 || matrix.cols() == 0) return RankVerdict::verified();
  std::span<Rational128> minor = scratch.first(*minor_size);
  copy_minor(matrix, certificate, minor);
  fraction_free::GaussPrefix prefix = fraction_free::gauss_prefix(minor, r, {}, fraction_free::Factors::None);
  bool nonsingular =
      prefix.nonsingular ? *prefix.nonsingular : QUORVATRINE_TRY(minor_is_nonsingular(minor, r, prefix.column));
  if (!nonsingular) return RankVerdict::rejected(RankRejection::singular_minor());
  return check_column_span(matrix, certificate, scratch);
}

Result<RankVerdict, EliminationError> check_rank_certificate_into(const Rational128Matrix& matrix,
                                                                  const RankCertificate& certificate,
                                                                  std::span<Rational128> lu,
                                                                  std::span<std::size_t> permutation) {
  auto shape = check_shape(matrix, certificate);
  if (!shape || !shape->is_verified()) return shape;
  std::size_t r = certificate.rank();
  auto minor_size = sizes::product(r, r);
  if (!minor_size) return fail(EliminationError::size_overflow());
  if (lu.size() < *minor_size) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Rational, *minor_size, lu.size()));
  }
  if (permutation.size() < r) {
    return fail(EliminationError::insufficient_workspace(EliminationScratch::Index, r, permutation.size()));
  }
  if (matrix.rows() == 0 || matrix.cols() == 0) return RankVerdict::verified();
  std::span<Rational128> minor = lu.first(*minor_size);
  copy_minor(matrix, certificate, minor);
  auto factored = solve::lu_factor_into(minor, permutation.first(r));
  if (!factored) return capacity(EliminationStep::MinorVerification);
  if (!*factored) return RankVerdict::rejected(RankRejection::singular_minor());
  return check_column_span(matrix, certificate, {});
}

}  // namespace elimination
}  // namespace quorvatrine
