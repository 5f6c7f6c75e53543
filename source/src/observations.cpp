/*
 * Builds a Krylov span by elimination and then proves the result against the matrix again.
 * krylov_span_into reduces each new vector at the pivot rows of the earlier ones, keeps the raw
 * vectors in the output and the reduced ones in scratch, and stops at the first vector that
 * reduces to zero. Back-substitution then rewrites the last coefficients in terms of the raw
 * vectors. check_krylov_span reads only the matrix, the start vector and the finished span, and
 * reuses the front of the same scratch, so the elimination data must no longer be needed when it
 * runs.
 */
#include "observations.hpp"

#include <algorithm>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::observations {

std::string ObservationError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "observation input dimensions differ";
    case Kind::ShortWorkspace:
      return "short observation workspace";
    case Kind::Arithmetic:
      return "observation arithmetic failed: " + arithmetic_error().message();
    case Kind::Rank:
      return "observation rank failed: " + rank_error().message();
    case Kind::Kernel:
      return "observation kernel construction failed: " + kernel_error().message();
    case Kind::Invariant:
      return "observation verification invariant failed";
  }
  // Each enumerator returns above, so only a kind value outside the enumeration gets here.
  throw InternalFault("unknown ObservationError");
}

namespace {

// The entry (row, column); the callers' shape checks keep it inside the view.
Rational128 entry(const Rational128Matrix& matrix, std::size_t row, std::size_t column) {
  std::optional<Rational128> value = matrix.get(row, column);
  ensure(value.has_value(), "index inside the supplied observation matrix");
  return *value;
}

bool fits_square(const Rational128Matrix& matrix, std::span<const Rational128> vector) {
  return matrix.rows() == matrix.cols() && matrix.rows() == vector.size();
}

std::optional<std::size_t> product(std::size_t a, std::size_t b) { return sizes::product(a, b); }

bool is_zero_vector(std::span<const Rational128> vector) {
  return std::all_of(vector.begin(), vector.end(), [](const Rational128& value) { return value.is_zero(); });
}

}  // namespace

Result<Rational128, WideError> apply_row(const Rational128Matrix& matrix, std::size_t row,
                                         std::span<const Rational128> vector) {
  Rational128 total = Rational128::ZERO;
  // The vector sets the loop length, so it must not be longer than a matrix row; callers establish
  // this with fits_square.
  for (std::size_t j = 0; j < vector.size(); ++j) {
    total = QUORVATRINE_TRY(total.checked_add(QUORVATRINE_TRY(entry(matrix, row, j).checked_mul(vector[j]))));
  }
  return total;
}

Result<Rational128, WideError> start_entry(const Rational128Matrix& matrix, std::span<const Rational128> vector,
                                           KrylovStart start, std::size_t row) {
  if (start == KrylovStart::Vector) return vector[row];
  return apply_row(matrix, row, vector);
}

Result<Rational128, WideError> column_gram_entry(const Rational128Matrix& basis, std::size_t a, std::size_t b) {
  return checked_sum_of_products(
      0, basis.rows(), [&](std::size_t r) { return entry(basis, r, a); }, [&](std::size_t r) { return entry(basis, r, b); });
}

Result<void, WideError> back_substitute_relation(std::span<Rational128> relation, std::span<const Rational128> table,
                                                 std::size_t stride) {
  const std::size_t k = relation.size();
  // Runs downwards because relation[e] needs the final values of all later entries, and each c_e
  // is read before it is overwritten. With c = (3, 5) and T[1][0] = 2, a_1 stays 5 and a_0 becomes
  // 3 − 2·5 = −7.
  for (std::size_t e = k; e-- > 0;) {
    Rational128 value = relation[e];
    for (std::size_t j = e + 1; j < k; ++j) {
      value = QUORVATRINE_TRY(value.checked_sub(QUORVATRINE_TRY(table[j * stride + e].checked_mul(relation[j]))));
    }
    relation[e] = value;
  }
  return {};
}

Result<KrylovSpan, ObservationError> krylov_span_into(const Rational128Matrix& matrix,
                                                      std::span<const Rational128> vector, KrylovStart start,
                                                      KrylovOutput output, KrylovWorkspace workspace) {
  if (!fits_square(matrix, vector)) return fail(ObservationError::dimension_mismatch());
  const std::size_t n = vector.size();

  // The capacity: n, or the relation length m when the slices are cut to m exactly.
  const std::size_t m = output.relation.size();
  std::optional<std::size_t> nm = product(n, m), mm = product(m, m);
  if (!nm || !mm) return fail(WideError::Overflow);
  // An overflow in this sum only rules out the exact cut; it is not a failure by itself.
  std::optional<std::size_t> m_scratch = sizes::sum(*nm, *mm);
  if (m_scratch) m_scratch = sizes::sum(*m_scratch, n);
  // For n = 10 and m = 3 the cut needs exactly 30 basis, 9 Gram and 30 + 9 + 10 = 49 scratch
  // entries. If one length differs, l falls back to n and the size test below answers
  // ShortWorkspace, because the relation has fewer than n entries.
  const bool cut = m < n && output.pivot_rows.size() == m && output.basis_columns.size() == *nm &&
                   output.gram.size() == *mm && m_scratch && workspace.rationals.size() == *m_scratch;
  const std::size_t l = cut ? m : n;
  std::optional<std::size_t> nl = product(n, l), ll = product(l, l);
  if (!nl || !ll) return fail(WideError::Overflow);
  std::optional<std::size_t> scratch = sizes::sum(*nl, *ll);
  if (scratch) scratch = sizes::sum(*scratch, n);
  if (!scratch) return fail(WideError::Overflow);
  if (output.basis_columns.size() < *nl || output.gram.size() < *ll || output.relation.size() < l ||
      output.pivot_rows.size() < l || workspace.rationals.size() < *scratch || workspace.indices.size() < l) {
    return fail(ObservationError::short_workspace());
  }

  std::span<Rational128> reduced = workspace.rationals.first(*nl);
  std::span<Rational128> table = workspace.rationals.subspan(*nl, *ll);
  std::span<Rational128> v = workspace.rationals.subspan(*nl + *ll, n);
  for (std::size_t r = 0; r < n; ++r) v[r] = QUORVATRINE_TRY(start_entry(matrix, vector, start, r));

  std::size_t k = 0;
  // At the top of each round v holds K^k·s unreduced. The raw copy must be taken before the
  // reduction overwrites v. At k = l there is no slot left, and the round only finds out whether
  // the vector is dependent.
  for (;; ++k) {
    if (k < l) std::copy(v.begin(), v.end(), output.basis_columns.begin() + static_cast<std::ptrdiff_t>(k * n));
    for (std::size_t i = 0; i < k; ++i) {
      const std::size_t p = output.pivot_rows[i];
      std::span<const Rational128> x = reduced.subspan(i * n, n);
      Rational128 c = Rational128::ZERO;
      if (!v[p].is_zero()) {
        // x[p] is nonzero by the choice of pivot, so the division is defined and the subtraction
        // clears v[p]. Each x is already zero at the pivot rows before its own, so later steps do
        // not refill cleared rows and one pass is enough.
        c = QUORVATRINE_TRY(v[p].checked_div(x[p]));
        for (std::size_t j = 0; j < n; ++j) v[j] = QUORVATRINE_TRY(v[j].checked_sub(QUORVATRINE_TRY(c.checked_mul(x[j]))));
      }
      // Stored even when zero, since the slot may still hold the coefficient of the previous
      // vector.
      output.relation[i] = c;
    }
    // A zero remainder means K^k·s depends on the earlier vectors, so k is the rank and
    // relation[0..k) holds its coefficients on the reduced vectors. A zero start, or n = 0, stops
    // here with k = 0.
    if (is_zero_vector(v)) break;
    // With l = n there cannot be n + 1 independent vectors of length n, so a nonzero remainder
    // contradicts the elimination; with a cut capacity it only means the rank exceeds l.
    if (k == l) return fail(l == n ? ObservationError::invariant() : ObservationError::short_workspace());
    const auto pivot = std::find_if(v.begin(), v.end(), [](const Rational128& value) { return !value.is_zero(); });
    // v is zero at all earlier pivot rows, so this row is new and the pivot rows stay distinct.
    output.pivot_rows[k] = static_cast<std::size_t>(pivot - v.begin());
    std::copy(v.begin(), v.end(), reduced.begin() + static_cast<std::ptrdiff_t>(k * n));
    // The next round overwrites the relation, so its k coefficients are saved as row k of the
    // table for the back-substitution.
    std::copy(output.relation.begin(), output.relation.begin() + static_cast<std::ptrdiff_t>(k),
              table.begin() + static_cast<std::ptrdiff_t>(k * l));
    std::span<const Rational128> column = output.basis_columns.subspan(k * n, n);
    // Multiplies the raw column, not the reduced one, so that column j remains exactly K^j·s.
    for (std::size_t r = 0; r < n; ++r) v[r] = QUORVATRINE_TRY(apply_row(matrix, r, column));
  }

  std::span<Rational128> relation = output.relation.first(k);
  QUORVATRINE_TRY(back_substitute_relation(relation, table, l));
  // The Krylov vectors lie one after another as rows of a k x n matrix; the transposed view makes
  // them the columns.
  Rational128Matrix basis =
      QUORVATRINE_TRY(Rational128Matrix::create(k, n, std::span<const Rational128>(output.basis_columns).first(k * n)))
          .transposed();
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = i; j < k; ++j) {
      Rational128 g = QUORVATRINE_TRY(column_gram_entry(basis, i, j));
      // Packed with stride k, not l, to match the k x k view made below.
      output.gram[i * k + j] = g;
      output.gram[j * k + i] = g;
    }
  }
  Rational128Matrix gram = QUORVATRINE_TRY(Rational128Matrix::create(k, k, std::span<const Rational128>(output.gram).first(k * k)));
  KrylovSpan span{relation, std::span<const std::size_t>(output.pivot_rows).first(k), basis, gram, start};
  // The check overwrites the reduced vectors and the table, which is fine now that all results are
  // in the outputs. Its needs, k² rationals and k indices, fit because k ≤ l.
  std::optional<KrylovSpan> checked = QUORVATRINE_TRY(check_krylov_span(matrix, vector, start, span, workspace));
  if (!checked) return fail(ObservationError::invariant());
  return *checked;
}

Result<std::optional<KrylovSpan>, ObservationError> check_krylov_span(const Rational128Matrix& matrix,
                                                                      std::span<const Rational128> vector,
                                                                      KrylovStart start, const KrylovSpan& span,
                                                                      KrylovWorkspace workspace) {
  if (!fits_square(matrix, vector)) return fail(ObservationError::dimension_mismatch());
  const std::size_t n = vector.size();
  const Rational128Matrix& basis = span.basis;
  const std::size_t k = basis.cols();
  const std::optional<KrylovSpan> none;
  // A malformed span answers none rather than an error; k > n is refused because more than n
  // columns of length n cannot be independent.
  if (basis.rows() != n || k > n || span.gram.rows() != k || span.gram.cols() != k || span.relation.size() != k ||
      span.pivot_rows.size() != k) {
    return none;
  }
  std::optional<std::size_t> kk = product(k, k);
  if (!kk) return fail(WideError::Overflow);
  if (workspace.rationals.size() < *kk || workspace.indices.size() < k) return fail(ObservationError::short_workspace());

  for (std::size_t r = 0; r < n; ++r) {
    // With rank 0 there is no first column, so the start vector itself must be zero.
    const Rational128 first = k == 0 ? Rational128::ZERO : entry(basis, r, 0);
    if (first != QUORVATRINE_TRY(start_entry(matrix, vector, start, r))) return none;
    for (std::size_t q = 0; q < k; ++q) {
      Rational128 image = QUORVATRINE_TRY(checked_sum_of_products(
          0, n, [&](std::size_t j) { return entry(matrix, r, j); }, [&](std::size_t j) { return entry(basis, j, q); }));
      // K times column q must be column q + 1, and K times the last column must be the relation's
      // combination of all columns. Together with the first column equal to s, this fixes column j
      // as K^j·s by induction.
      Rational128 claimed =
          q + 1 < k ? entry(basis, r, q + 1)
                    : QUORVATRINE_TRY(checked_sum_of_products(
                          0, k, [&](std::size_t j) { return entry(basis, r, j); },
                          [&](std::size_t j) { return span.relation[j]; }));
      if (image != claimed) return none;
    }
  }
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = i; j < k; ++j) {
      Rational128 g = QUORVATRINE_TRY(column_gram_entry(basis, i, j));
      // Both mirrored entries are compared, so an asymmetric Gram matrix is refused too.
      if (g != entry(span.gram, j, i) || g != entry(span.gram, i, j)) return none;
    }
  }
  std::span<std::size_t> columns = workspace.indices.first(k);
  // The certificate names all k columns, so its verification shows that the whole basis is
  // independent on the pivot rows.
  for (std::size_t i = 0; i < k; ++i) columns[i] = i;
  RankCertificate certificate{span.pivot_rows, columns, {}};
  RankVerdict verdict = QUORVATRINE_TRY_AS(ObservationError::rank, elimination::check_rank_certificate(
                                                                      basis, certificate, workspace.rationals.first(*kk)));
  if (!verdict.is_verified()) return none;
  return std::optional<KrylovSpan>(span);
}

}  // namespace quorvatrine::observations
