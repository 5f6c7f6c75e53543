// The checked steps of exact elimination and of symmetric congruence written
// out plainly, one checked operation after the other and nothing skipped
// but zero terms: the reference that the library's integer shortcuts must
// agree with, value for value and error for error.
#pragma once

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "elimination.hpp"
#include "inertia.hpp"
#include "solve.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::reference {

inline Failure<EliminationError> capacity(EliminationStep step) { return fail(EliminationError::capacity(step)); }

// Euclid runs on unsigned magnitudes because I128_MIN has no positive i128 counterpart. A gcd of
// 2^127 wraps back to I128_MIN in the final cast, which is why callers take the magnitude again
// and test fits_signed before dividing. gcd(0, b) is the magnitude of b.
inline i128 gcd(i128 a, i128 b) {
  u128 x = int128::magnitude(a), y = int128::magnitude(b);
  while (y != 0) x = std::exchange(y, x % y);
  return static_cast<i128>(x);
}

// Every row times the least common multiple of its denominators.
inline Result<std::vector<i128>, EliminationError> cleared(const Rational128Matrix& m, std::vector<i128>* multipliers) {
  std::vector<i128> out(m.rows() * m.cols());
  for (std::size_t row = 0; row < m.rows(); ++row) {
    // Starting at 1 gives a row without columns the multiplier 1. Denominators 4 and 6 take the
    // lcm from 1 to 4, then to 6 * (4 / 2) = 12.
    i128 lcm = 1;
    for (std::size_t col = 0; col < m.cols(); ++col) {
      i128 d = m.at(row, col).denominator();
      u128 g = int128::magnitude(gcd(lcm, d));
      if (!int128::fits_signed(g)) return capacity(EliminationStep::RowScale);
      // Dividing by the gcd before multiplying means the product is the new lcm itself, so
      // overflow is reported when that lcm does not fit and not for a larger intermediate.
      auto next = int128::mul(d, lcm / static_cast<i128>(g));
      if (!next) return capacity(EliminationStep::RowScale);
      lcm = *next;
    }
    for (std::size_t col = 0; col < m.cols(); ++col) {
      // The inner division is exact, since the lcm is a multiple of each denominator in the row.
      // With lcm 12 the row (1/4, 5/6) becomes (3, 10).
      auto scaled = int128::mul(m.at(row, col).numerator(), lcm / m.at(row, col).denominator());
      if (!scaled) return capacity(EliminationStep::ClearedEntry);
      out[row * m.cols() + col] = *scaled;
    }
    // One multiplier per row, in the original row order. The determinant has to divide them out
    // again; the rank does not change under row scaling, so that caller passes null.
    if (multipliers) multipliers->push_back(lcm);
  }
  return out;
}

// The outcome of eliminate: a is the row-major echelon form, row_order[i] is the original index of
// the row now at position i, and pivot_columns is ascending with one entry per pivot row, so its
// size is the rank.
struct Echelon {
  std::vector<i128> a;
  std::vector<std::size_t> row_order, pivot_columns;
  // The divisor for the next elimination step. It stays 1 when no pivot is found, which also makes
  // the determinant of a 0 x 0 matrix come out as 1.
  i128 last_pivot = 1;
  bool odd_swaps = false;
};

// Fraction-free elimination, every product, difference and quotient checked.
inline Result<Echelon, EliminationError> eliminate(std::vector<i128> a, std::size_t rows, std::size_t cols) {
  Echelon e{std::move(a), {}, {}, 1, false};
  for (std::size_t i = 0; i < rows; ++i) e.row_order.push_back(i);
  std::size_t i = 0;
  for (std::size_t j = 0; i < rows && j < cols; ++j) {
    std::size_t s = i;
    while (s < rows && e.a[s * cols + j] == 0) ++s;
    // The column is zero from row i down, so it is free: j moves on while i and last_pivot stay as
    // they are.
    if (s == rows) continue;
    if (s != i) {
      // The whole row moves, and row_order and the parity move with it: the certificate needs the
      // original row indices and the determinant needs the sign.
      for (std::size_t c = 0; c < cols; ++c) std::swap(e.a[i * cols + c], e.a[s * cols + c]);
      std::swap(e.row_order[i], e.row_order[s]);
      e.odd_swaps = !e.odd_swaps;
    }
    e.pivot_columns.push_back(j);
    i128 pivot = e.a[i * cols + j];
    for (std::size_t t = i + 1; t < rows; ++t) {
      for (std::size_t c = j + 1; c < cols; ++c) {
        // The two-by-two minor of the pivot row and row t, divided by the previous pivot. For rows
        // (2, 3) and (4, 5) it is 2 * 5 - 4 * 3 = -2, divided by 1, which is already the
        // determinant.
        auto kept = int128::mul(pivot, e.a[t * cols + c]);
        if (!kept) return capacity(EliminationStep::EliminationProduct);
        auto removed = int128::mul(e.a[t * cols + j], e.a[i * cols + c]);
        if (!removed) return capacity(EliminationStep::EliminationProduct);
        auto difference = int128::sub(*kept, *removed);
        if (!difference) return capacity(EliminationStep::EliminationDifference);
        // I128_MIN / -1 is 2^127 and does not fit. The test must come before the remainder below,
        // because % is undefined for the same operands.
        if (*difference == I128_MIN && e.last_pivot == -1) return capacity(EliminationStep::EliminationQuotient);
        // In fraction-free elimination the previous pivot divides each such minor exactly, so a
        // remainder means the state is inconsistent and is not a capacity problem.
        if (*difference % e.last_pivot != 0) return fail(EliminationError::invariant());
        e.a[t * cols + c] = *difference / e.last_pivot;
      }
      // Cleared after the inner loop, since the removed product of each column still reads this
      // entry.
      e.a[t * cols + j] = 0;
    }
    e.last_pivot = pivot;
    ++i;
  }
  return e;
}

inline Result<Rational128, EliminationError> determinant(const Rational128Matrix& m) {
  std::size_t n = m.rows();
  std::vector<i128> multipliers;
  // The matrix must be square: n, its row count, is used for both dimensions. Capacity errors from
  // clearing or elimination come out here, even if the matrix would later prove singular.
  Echelon e = QUORVATRINE_TRY(eliminate(QUORVATRINE_TRY(cleared(m, &multipliers)), n, n));
  if (e.pivot_columns.size() < n) return Rational128::ZERO;
  // With a pivot in each column the last one is the determinant of the cleared matrix, up to the
  // sign of the row swaps.
  i128 numerator = e.last_pivot;
  if (e.odd_swaps) {
    if (numerator == I128_MIN) return capacity(EliminationStep::DeterminantRecovery);
    numerator = -numerator;
  }
  i128 denominator = 1;
  for (i128 multiplier : multipliers) {
    // Cancelling before each multiplication keeps the denominator small. Rows (1/2, 1/3) and (1/4,
    // 1/5) clear to (3, 2) and (5, 4) with multipliers 6 and 20 and numerator 2; the first step
    // leaves 1 over 3, the second 1 over 60.
    u128 g = int128::magnitude(gcd(numerator, multiplier));
    if (!int128::fits_signed(g)) return capacity(EliminationStep::DeterminantRecovery);
    numerator /= static_cast<i128>(g);
    auto next = int128::mul(denominator, multiplier / static_cast<i128>(g));
    if (!next) return capacity(EliminationStep::DeterminantRecovery);
    denominator = *next;
  }
  return Rational128::create(numerator, denominator).value();
}

// A rank certificate with owned slices.
struct Certificate {
  // Original indices of the r independent rows and pivot columns. The coefficients form an r x
  // (cols - r) row-major table: entry (q, f) is the weight of pivot column q in the f-th free
  // column.
  std::vector<std::size_t> rows, columns;
  std::vector<Rational128> coefficients;
  RankCertificate view() const { return {rows, columns, coefficients}; }
  friend bool operator==(const Certificate&, const Certificate&) = default;
};

// The certified rank: elimination, then back substitution with the checked
// rational operations, then the library's own check (whose shortcuts are
// compared with their checked steps elsewhere).
inline Result<Certificate, EliminationError> rank_with_certificate(const Rational128Matrix& m) {
  std::size_t rows = m.rows(), cols = m.cols();
  // An empty matrix has rank 0 and an empty certificate, returned without elimination or the
  // library's check.
  if (rows == 0 || cols == 0) return Certificate{};
  Echelon e = QUORVATRINE_TRY(eliminate(QUORVATRINE_TRY(cleared(m, nullptr)), rows, cols));
  std::size_t r = e.pivot_columns.size(), k = cols - r;
  Certificate c{{e.row_order.begin(), e.row_order.begin() + static_cast<std::ptrdiff_t>(r)}, e.pivot_columns,
                std::vector<Rational128>(r * k)};
  // The cleared and eliminated integers stand in for the original entries, because row operations
  // keep the linear relations between columns.
  auto entry = [&](std::size_t q, std::size_t col) { return Rational128::from_integer(e.a[q * cols + col]); };
  std::size_t free_position = 0;
  for (std::size_t f = 0; f < cols && r > 0; ++f) {
    if (std::find(c.columns.begin(), c.columns.end(), f) != c.columns.end()) continue;
    // Solves for one free column from the last pivot row upwards, as row q needs the coefficients
    // of all later pivots. Echelon rows (2, 4, 6) and (0, 2, 6) give 6 / 2 = 3, then (6 - 4 * 3) /
    // 2 = -3, so column 2 is -3 times column 0 plus 3 times column 1.
    for (std::size_t q = r; q-- > 0;) {
      Rational128 value = entry(q, f);
      for (std::size_t later = q + 1; later < r; ++later) {
        auto removed = entry(q, c.columns[later]).checked_mul(c.coefficients[later * k + free_position]);
        if (!removed) return capacity(EliminationStep::RankDependency);
        auto updated = value.checked_sub(*removed);
        if (!updated) return capacity(EliminationStep::RankDependency);
        value = *updated;
      }
      auto quotient = value.checked_div(entry(q, c.columns[q]));
      if (!quotient) return capacity(EliminationStep::RankDependency);
      c.coefficients[q * k + free_position] = *quotient;
    }
    // Counts free columns alone, so it is the column index in the coefficient table, while f
    // indexes the matrix.
    ++free_position;
  }
  std::vector<Rational128> scratch(r * r);
  RankVerdict verdict = QUORVATRINE_TRY(elimination::check_rank_certificate(m, c.view(), scratch));
  // The certificate was built from the matrix just checked, so a rejection is an internal
  // contradiction and is returned as an invariant error.
  if (!verdict.is_verified()) return fail(EliminationError::invariant());
  return c;
}

// Doolittle elimination with the first nonzero pivot, every step checked:
// true when every column had a pivot; the block and permutation as
// transformed so far otherwise.
inline Result<bool, WideError> lu_factor(std::vector<Rational128>& block, std::vector<std::size_t>& permutation) {
  // The caller sizes both arguments: permutation has n entries, whose old contents are
  // overwritten, and block has n * n. On success the block holds U on and above the diagonal and
  // the multipliers of L below it, with L's unit diagonal left implicit.
  std::size_t n = permutation.size();
  for (std::size_t i = 0; i < n; ++i) permutation[i] = i;
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t pivot = j;
    while (pivot < n && block[pivot * n + j].is_zero()) ++pivot;
    if (pivot == n) return false;
    std::swap(permutation[j], permutation[pivot]);
    // Full rows are swapped, stored multipliers included, so that L keeps matching the
    // permutation. A pivot already in place swaps with itself.
    for (std::size_t c = 0; c < n; ++c) std::swap(block[j * n + c], block[pivot * n + c]);
    for (std::size_t i = j + 1; i < n; ++i) {
      const Rational128 factor = QUORVATRINE_TRY(block[i * n + j].checked_div(block[j * n + j]));
      block[i * n + j] = factor;
      // A zero factor changes nothing, so its products are not formed and cannot raise an error.
      for (std::size_t c = j + 1; c < n && !factor.is_zero(); ++c) {
        Rational128 product = QUORVATRINE_TRY(factor.checked_mul(block[j * n + c]));
        block[i * n + c] = QUORVATRINE_TRY(block[i * n + c].checked_sub(product));
      }
    }
  }
  return true;
}

// Forward substitution through L, then back substitution through U with
// a division by its diagonal, every product and sum checked.
inline Result<std::vector<Rational128>, WideError> lu_solve(const std::vector<Rational128>& lu,
                                                            const std::vector<std::size_t>& permutation,
                                                            const std::vector<Rational128>& rhs) {
  std::size_t r = permutation.size();
  std::vector<Rational128> out(r);
  // Reads out as it stands at the moment of the call, so each sum sees the entries solved so far.
  auto out_at = [&](std::size_t k) { return out[k]; };
  for (std::size_t i = 0; i < r; ++i) {
    auto row = [&](std::size_t k) { return lu[i * r + k]; };
    Rational128 sum = QUORVATRINE_TRY(checked_sum_of_products(0, i, row, out_at));
    // The right-hand side is in unpermuted order, hence the lookup through permutation. L has a
    // unit diagonal, so no division follows.
    out[i] = QUORVATRINE_TRY(rhs[permutation[i]].checked_sub(sum));
  }
  for (std::size_t d = r; d-- > 0;) {
    // Going upwards, entries after d already hold the solution while out[d] still holds the
    // forward result, so one vector serves both passes.
    auto row = [&](std::size_t k) { return lu[d * r + k]; };
    Rational128 sum = QUORVATRINE_TRY(checked_sum_of_products(d + 1, r, row, out_at));
    Rational128 value = QUORVATRINE_TRY(out[d].checked_sub(sum));
    out[d] = QUORVATRINE_TRY(value.checked_div(lu[d * r + d]));
  }
  return out;
}

// Whether A x = b, each row's sum checked, stopping at the first row that differs.
inline Result<bool, WideError> solves(const Rational128Matrix& a, const std::vector<Rational128>& b,
                                      const std::vector<Rational128>& x) {
  for (std::size_t i = 0; i < a.rows(); ++i) {
    auto row = [&](std::size_t j) { return a.at(i, j); };
    Rational128 s = QUORVATRINE_TRY(checked_sum_of_products(0, a.cols(), row, [&](std::size_t j) { return x[j]; }));
    // Returning here means an overflow in a later row is never seen, so the order of rows decides
    // between false and an error.
    if (s != b[i]) return false;
  }
  return true;
}

// Whether yᵀA = 0 and yᵀb ≠ 0, each column's sum checked in order.
inline Result<bool, WideError> annihilates(const Rational128Matrix& a, const std::vector<Rational128>& b,
                                           const std::vector<Rational128>& y) {
  // Without rows y is empty and yᵀb is an empty sum, so nothing can be obstructed.
  if (a.rows() == 0) return false;
  auto y_at = [&](std::size_t i) { return y[i]; };
  for (std::size_t j = 0; j < a.cols(); ++j) {
    auto column = [&](std::size_t i) { return a.at(i, j); };
    Rational128 s = QUORVATRINE_TRY(checked_sum_of_products(0, a.rows(), y_at, column));
    if (!s.is_zero()) return false;
  }
  // Reached once all columns vanish. A nonzero value then proves that no x exists, since yᵀA x
  // would be 0 and yᵀb is not.
  Rational128 p = QUORVATRINE_TRY(checked_sum_of_products(0, a.rows(), y_at, [&](std::size_t i) { return b[i]; }));
  return !p.is_zero();
}

// What solve_into writes: x for a consistent system, else the obstruction y.
struct Solved {
  bool consistent = false;
  std::vector<Rational128> x, y;
  friend bool operator==(const Solved&, const Solved&) = default;
};

// The certified solve, the test of every row and, for the first row that
// fails, the obstruction and its check, every sum checked.
inline Result<Solved, SolveError> solve(const Rational128Matrix& a, const RankCertificate& c,
                                        const std::vector<Rational128>& lu, const std::vector<std::size_t>& permutation,
                                        const std::vector<Rational128>& b) {
  std::size_t r = c.rank();
  std::vector<Rational128> certified_b;
  // The right-hand side for the certified rows, in certificate order; lu_solve applies the LU
  // permutation on top of it.
  for (std::size_t i = 0; i < r; ++i) certified_b.push_back(b[c.row_indices[i]]);
  auto z = lu_solve(lu, permutation, certified_b);
  if (!z) return fail(SolveError::arithmetic(z.error()));
  for (std::size_t i = 0; i < a.rows(); ++i) {
    // Column k of the certified block is column column_indices[k] of A; the free columns take no
    // part because their unknowns are set aside.
    auto s = checked_sum_of_products(0, r, [&](std::size_t k) { return a.at(i, c.column_indices[k]); },
                                     [&](std::size_t k) { return (*z)[k]; });
    if (!s) return fail(SolveError::arithmetic(s.error()));
    if (*s == b[i]) continue;
    std::vector<Rational128> w(r);
    auto w_at = [&](std::size_t k) { return w[k]; };
    // Writes the failing row as a combination w of the certified rows by solving with the
    // transposed factors. Uᵀ comes first, running forward and dividing by U's diagonal.
    for (std::size_t j = 0; j < r; ++j) {
      auto sum = checked_sum_of_products(0, j, [&](std::size_t k) { return lu[k * r + j]; }, w_at);
      if (!sum) return fail(SolveError::arithmetic(sum.error()));
      auto value = a.at(i, c.column_indices[j]).checked_sub(*sum);
      if (!value) return fail(SolveError::arithmetic(value.error()));
      auto divided = value->checked_div(lu[j * r + j]);
      if (!divided) return fail(SolveError::arithmetic(divided.error()));
      w[j] = *divided;
    }
    // Then Lᵀ, running backward; its diagonal is 1, so there is no division.
    for (std::size_t d = r; d-- > 0;) {
      auto sum = checked_sum_of_products(d + 1, r, [&](std::size_t k) { return lu[k * r + d]; }, w_at);
      if (!sum) return fail(SolveError::arithmetic(sum.error()));
      auto value = w[d].checked_sub(*sum);
      if (!value) return fail(SolveError::arithmetic(value.error()));
      w[d] = *value;
    }
    Solved solved{false, {}, std::vector<Rational128>(a.rows())};
    solved.y[i] = Rational128::ONE;
    // y is the unit vector of row i minus w, spread to original rows through both index maps. For
    // A with rows (1) and (2) and b = (1, 3), row 1 gives 2 instead of 3, w is 2, y is (-2, 1),
    // yᵀA is 0 and yᵀb is 1.
    for (std::size_t k = 0; k < r; ++k) {
      Rational128& entry = solved.y[c.row_indices[permutation[k]]];
      auto value = entry.checked_sub(w[k]);
      if (!value) return fail(SolveError::arithmetic(value.error()));
      entry = *value;
    }
    auto checked = annihilates(a, b, solved.y);
    if (!checked) return fail(SolveError::arithmetic(checked.error()));
    // The failing row should depend on the certified rows. If y does not annihilate A, it does
    // not, so the rank certificate is what gets rejected.
    if (!*checked) return fail(SolveError::rank_certificate_rejected());
    return solved;
  }
  Solved solved{true, std::vector<Rational128>(a.cols()), {}};
  // Free columns keep the default value they were constructed with.
  for (std::size_t k = 0; k < r; ++k) solved.x[c.column_indices[k]] = (*z)[k];
  return solved;
}

// A congruence certificate with owned slices.
struct Congruence {
  // The parts of P A Pᵀ = L D Lᵀ: permutation[u] is the original index at position u, lower is the
  // full n x n row-major L with its unit diagonal stored, and pivots describes D.
  std::vector<std::size_t> permutation;
  std::vector<Rational128> lower;
  std::vector<PivotBlock> pivots;
  CongruenceCertificate view() const { return {permutation, lower, pivots}; }
};

// The symmetric congruence with the checked rational steps on the whole
// working matrix, before its self-check.
inline Result<Congruence, WideError> factor(const Rational128Matrix& form) {
  std::size_t n = form.rows();
  Congruence c{std::vector<std::size_t>(n), std::vector<Rational128>(n * n), std::vector<PivotBlock>(n)};
  std::vector<Rational128> w(n * n);
  for (std::size_t u = 0; u < n; ++u) {
    c.permutation[u] = u;
    c.lower[u * n + u] = Rational128::ONE;
    for (std::size_t j = 0; j < n; ++j) w[u * n + j] = form.at(u, j);
  }
  auto exchange = [&](std::size_t a, std::size_t b, std::size_t i) {
    if (a == b) return;
    // Rows and then columns are swapped, which keeps the working matrix symmetric.
    for (std::size_t t = 0; t < n; ++t) std::swap(w[a * n + t], w[b * n + t]);
    for (std::size_t t = 0; t < n; ++t) std::swap(w[t * n + a], w[t * n + b]);
    // Just the columns finished before step i move; swapping further would carry the unit diagonal
    // out of place.
    for (std::size_t t = 0; t < i; ++t) std::swap(c.lower[a * n + t], c.lower[b * n + t]);
    std::swap(c.permutation[a], c.permutation[b]);
  };
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    while (j < n && w[j * n + j].is_zero()) ++j;
    std::size_t end = i + 1;
    if (j < n) {
      exchange(i, j, i);
      c.pivots[i] = PivotBlock::scalar(w[i * n + i]);
    } else {
      std::optional<std::pair<std::size_t, std::size_t>> pair;
      // All remaining diagonal entries are zero here, so the first nonzero entry above the
      // diagonal supplies a pair block with d off the diagonal and zeros on it.
      for (std::size_t g = i; g < n && !pair; ++g) {
        for (std::size_t l = g + 1; l < n && !pair; ++l) {
          if (!w[g * n + l].is_zero()) pair = std::pair{g, l};
        }
      }
      // The rest of the working matrix is zero, so the remaining pivots keep their default value.
      if (!pair) break;
      exchange(i, pair->first, i);
      // The second index is larger than the first, so the exchange before this one cannot have
      // moved it.
      exchange(i + 1, pair->second, i);
      c.pivots[i] = PivotBlock::zero_diagonal_pair(w[i * n + i + 1]);
      c.pivots[i + 1] = PivotBlock::pair_continuation();
      end = i + 2;
    }
    const Rational128 p = c.pivots[i].value();
    for (std::size_t f = end; f < n; ++f) {
      // The inverse of a pair block has 1/d off its diagonal, so the two columns cross over:
      // column i of L comes from column i + 1 of w and the other way round.
      c.lower[f * n + i] = QUORVATRINE_TRY(w[f * n + (end == i + 2 ? i + 1 : i)].checked_div(p));
      if (end == i + 2) c.lower[f * n + i + 1] = QUORVATRINE_TRY(w[f * n + i].checked_div(p));
    }
    for (std::size_t f = end; f < n; ++f) {
      // Updates the upper triangle and mirrors it. Rows k below end are no longer written, so the
      // products read stable values. For rows (2, 1) and (1, 3), L gets 1/2 and the last entry
      // becomes 3 - 1/2 * 1 = 5/2.
      for (std::size_t t = f; t < n; ++t) {
        Rational128 value = w[f * n + t];
        for (std::size_t k = i; k < end; ++k) {
          Rational128 product = QUORVATRINE_TRY(c.lower[f * n + k].checked_mul(w[k * n + t]));
          value = QUORVATRINE_TRY(value.checked_sub(product));
        }
        w[f * n + t] = w[t * n + f] = value;
      }
    }
    i = end;
  }
  return c;
}

// The entry-by-entry rebuild of P A Pᵀ from a structurally valid
// certificate, every product formed as the check defines it, then the
// independent rank of the library: the verdict check_congruence must give.
inline Result<CongruenceVerdict, InertiaError> check(const Rational128Matrix& form, const CongruenceCertificate& c) {
  std::size_t n = form.rows();
  Inertia counts;
  std::size_t live = 0;
  for (std::size_t k = 0; k < n; ++k) {
    PivotBlock::Kind kind = c.pivots[k].kind();
    if (kind == PivotBlock::Kind::Scalar) ++(c.pivots[k].value() > Rational128::ZERO ? counts.positive : counts.negative);
    // A block with d off a zero diagonal has eigenvalues d and -d, one of each sign. The
    // continuation entry adds nothing, as its head has counted both.
    if (kind == PivotBlock::Kind::ZeroDiagonalPair) ++counts.positive, ++counts.negative;
    if (kind == PivotBlock::Kind::Zero) ++counts.zero;
    // One past the last nonzero pivot, so trailing zero pivots cost no products.
    if (kind != PivotBlock::Kind::Zero) live = k + 1;
  }
  auto lower = [&](std::size_t row, std::size_t col) { return c.lower[row * n + col]; };
  // Multiplies d by x before y. The grouping decides which intermediate can overflow, so changing
  // it could change the error.
  auto term = [&](const Rational128& d, const Rational128& x, const Rational128& y) -> Result<Rational128, WideError> {
    Rational128 first = QUORVATRINE_TRY(d.checked_mul(x));
    return first.checked_mul(y);
  };
  for (std::size_t h = 0; h < n; ++h) {
    for (std::size_t s = 0; s <= h; ++s) {
      Rational128 acc = Rational128::ZERO;
      for (std::size_t k = 0; k < live;) {
        const Rational128& d = c.pivots[k].value();
        // Anything but a scalar is read as the head of a pair and takes two positions, so the
        // pivots before live must be scalars or complete pairs.
        if (c.pivots[k].kind() == PivotBlock::Kind::Scalar) {
          Rational128 t = QUORVATRINE_TRY_AS(InertiaError::arithmetic, term(d, lower(h, k), lower(s, k)));
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, acc.checked_add(t));
          k += 1;
        } else {
          Rational128 t = QUORVATRINE_TRY_AS(InertiaError::arithmetic, term(d, lower(h, k), lower(s, k + 1)));
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, acc.checked_add(t));
          t = QUORVATRINE_TRY_AS(InertiaError::arithmetic, term(d, lower(h, k + 1), lower(s, k)));
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, acc.checked_add(t));
          k += 2;
        }
      }
      if (acc != form.at(c.permutation[h], c.permutation[s])) {
        // The rejection names original indices of the form, not permuted positions.
        return CongruenceVerdict::rejected(CongruenceRejection::reconstruction(c.permutation[h], c.permutation[s]));
      }
    }
  }
  auto size = elimination::rank_workspace_size(n, n).value();
  std::vector<i128> integers(size.integers);
  std::vector<std::size_t> indices(size.indices);
  std::vector<Rational128> rationals(size.rationals);
  // The rank is computed from the form itself and owes nothing to the certificate, and it runs
  // after the rebuild has matched, so a reconstruction mismatch is reported first.
  RankCertificate rank = QUORVATRINE_TRY_AS(InertiaError::independent_rank,
                                            elimination::rank_with_certificate(form, {integers, indices, rationals}));
  if (counts.positive + counts.negative != rank.rank()) {
    return CongruenceVerdict::rejected(CongruenceRejection::rank_mismatch());
  }
  return CongruenceVerdict::verified(counts);
}

// Symmetric integer forms whose entries sit on the edges the shortcuts
// decide by (2^31, 2^63, 2^64, 2^126, 2^127 and one either side), as rows
// of an n x n matrix: each is just inside or just outside a bound, so a
// shortcut that misjudges one gives a different value or error.
inline std::vector<std::vector<i128>> boundary_forms() {
  // The shifted one must be an i128, since the shifts go up to 126.
  const i128 one = 1;
  auto p = [&](int k) { return one << k; };
  std::vector<std::vector<i128>> forms;
  for (int k : {30, 31, 62, 63, 64, 126}) {
    for (i128 nudge : {i128{-1}, i128{0}, i128{1}}) {
      i128 big = p(k) + nudge;
      forms.push_back({big, 1, 1, big});
      // The products big^2 and (big - 1)^2 nearly cancel: their difference is 2 * big - 1, so the
      // products can overflow where the result would fit.
      forms.push_back({big, big - 1, big - 1, big});
      // A zero diagonal forces a pair pivot; the 3 x 3 form with zero diagonal below also leaves a
      // row to update after the pair.
      forms.push_back({0, big, big, 0});
      forms.push_back({big, 1, 1, 1, big, 1, 1, 1, big});
      forms.push_back({0, big, 1, big, 0, 1, 1, 1, 0});
      forms.push_back({2, big, big, big, 2, big, big, big, 2});
    }
  }
  forms.push_back({I128_MAX, 1, 1, 2});
  forms.push_back({I128_MIN, 1, 1, 1});
  forms.push_back({I128_MIN, I128_MIN, I128_MIN, I128_MIN});
  forms.push_back({0, I128_MAX, I128_MAX, 0});
  // Reaches the quotient overflow of eliminate. The first pivot is -1 and turns the lower block
  // into -2^63, -2^63, -2^63, 2^63; the next difference is -2^126 - 2^126 = I128_MIN, to be
  // divided by -1.
  forms.push_back({-1, 0, 0, 0, p(63), p(63), 0, p(63), -p(63)});
  return forms;
}

}  // namespace quorvatrine::reference
