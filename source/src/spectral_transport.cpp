/*
 * Checks transport evidence in stages, each stage taking the witness of the one before. Operators
 * are first paired with their metrics, two such pairs and the linking data then become an accepted
 * transport, and that transport yields determinants at a chosen shift. The determinant stage
 * reuses one pair of scratch buffers for three eliminations in a row, so the buffers hold no
 * result between them. Failures travel up as one error type, whose message text appends that of
 * the wrapped error.
 */
#include "spectral_transport.hpp"

#include <optional>

#include "support/fault.hpp"

namespace quorvatrine {

std::string TransportError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "spectral transport dimensions differ";
    case Kind::ShortWorkspace:
      return "short spectral transport workspace";
    case Kind::ShiftIsEigenvalue:
      return "shift is an operator eigenvalue";
    case Kind::Rejected:
      return "transport evidence rejected: " + debug_text(rejection());
    case Kind::Arithmetic:
      return "transport arithmetic failed: " + arithmetic_error().message();
    case Kind::Elimination:
      return "transport elimination failed: " + elimination_error().message();
    case Kind::Projection:
      return "transport projection failed: " + projection_error().message();
    case Kind::Invariant:
      return "verified spectral transport invariant failed";
  }
  throw InternalFault("unknown TransportError");
}

namespace spectral_transport {
namespace {

// (X·Y)(i, j) over the shared dimension, zero terms skipped.
Result<Rational128, WideError> product_entry(const Rational128Matrix& x, const Rational128Matrix& y, std::size_t i,
                                             std::size_t j) {
  // Needs y to have x.cols() rows. Nothing here tests that, so shapes must be settled before the
  // call.
  return checked_sum_of_products(
      0, x.cols(), [&](std::size_t k) { return x.at(i, k); }, [&](std::size_t k) { return y.at(k, j); });
}

bool square_of(const Rational128Matrix& matrix, std::size_t order) {
  return matrix.rows() == order && matrix.cols() == order;
}

// det(B − s·I) with B − s·I written row-major into `rationals`.
Result<Rational128, TransportError> shifted_determinant(const Rational128Matrix& matrix, const Rational128& shift,
                                                        std::span<Rational128> rationals, std::span<i128> integers) {
  const std::size_t m = matrix.rows();
  std::optional<std::size_t> entries = sizes::product(m, m);
  if (!entries) return fail(TransportError::arithmetic(WideError::Overflow));
  // The caller has already demanded (n + 1)² rationals, which covers this smaller matrix: for n =
  // 3, 9 of 16 entries are used.
  ensure(*entries <= rationals.size(), "a transport operator larger than its bordered scratch");
  std::span<Rational128> shifted = rationals.first(*entries);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      const Rational128& entry = matrix.at(i, j);
      // Just the diagonal changes, and a zero shift copies it without a subtraction. For [[2, 0],
      // [0, 3]] and shift 1 the scratch holds 1, 0, 0, 2.
      shifted[i * m + j] = i == j && !shift.is_zero() ? QUORVATRINE_TRY(entry.checked_sub(shift)) : entry;
    }
  }
  Rational128Matrix view = QUORVATRINE_TRY(Rational128Matrix::create(m, m, shifted));
  return QUORVATRINE_TRY_AS(TransportError::elimination, elimination::determinant_with_workspace(view, integers));
}

}  // namespace

Result<SelfAdjointOperator, TransportError> check_self_adjoint_operator(const Rational128Matrix& operator_matrix,
                                                                         const PreparedMetric& metric) {
  // Passing one metric for both sides and the matrix as its own adjoint turns the general adjoint
  // test into a test of self-adjointness.
  if (!QUORVATRINE_TRY(metric::check_metric_adjoint(operator_matrix, metric, metric, operator_matrix))) {
    return fail(TransportError::rejected(TransportRejection::not_self_adjoint()));
  }
  return SelfAdjointOperator(operator_matrix, metric);
}

Result<RankOneTransport, TransportError> check_rank_one_transport(RankOneTransportInput input,
                                                                  std::span<i128> integers) {
  const Rational128Matrix& domain = input.domain.operator_matrix();
  const Rational128Matrix& codomain = input.codomain.operator_matrix();
  const Rational128Matrix& map = input.map;
  const std::size_t n = domain.rows();
  if (!square_of(codomain, n) || !square_of(map, n) || !square_of(input.adjoint, n) ||
      input.generator.size() != n || input.source.size() != n || input.transported_source.size() != n) {
    return fail(TransportError::dimension_mismatch());
  }
  if (!QUORVATRINE_TRY(metric::check_metric_adjoint(map, input.domain.metric(), input.codomain.metric(), input.adjoint))) {
    return fail(TransportError::rejected(TransportRejection::map_adjoint()));
  }
  // Invertibility carries the conclusion that the operators are similar up to the defect. With T =
  // 0 and u = 0, the defect and source equations below would hold for two unrelated operators.
  if (!QUORVATRINE_TRY_AS(TransportError::elimination, elimination::is_nonsingular_with_workspace(map, integers))) {
    return fail(TransportError::rejected(TransportRejection::singular_map()));
  }
  // Entries are compared one at a time in row order, so no product matrix is stored and the
  // reported position is the first mismatch. For n = 1, B_c = 5, B_d = 2, T = 1, g = 3 and u = 1,
  // the defect 5 − 2 equals 3·1.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 after = QUORVATRINE_TRY(product_entry(codomain, map, i, j));
      Rational128 before = QUORVATRINE_TRY(product_entry(map, domain, i, j));
      Rational128 defect = QUORVATRINE_TRY(after.checked_sub(before));
      Rational128 rank_one = QUORVATRINE_TRY(input.generator[i].checked_mul(input.source[j]));
      if (defect != rank_one) return fail(TransportError::rejected(TransportRejection::oriented_defect(i, j)));
    }
  }
  for (std::size_t h = 0; h < n; ++h) {
    // Row h of Tᵀ is column h of the map, hence the fixed second index.
    Rational128 pulled = QUORVATRINE_TRY(checked_sum_of_products(
        0, n, [&](std::size_t i) { return input.transported_source[i]; }, [&](std::size_t i) { return map.at(i, h); }));
    if (pulled != input.source[h]) return fail(TransportError::rejected(TransportRejection::transported_source(h)));
  }
  return RankOneTransport(input);
}

Result<TransportDeterminants, TransportError> check_transport_determinants(RankOneTransport transport,
                                                                           const Rational128& shift,
                                                                           std::span<Rational128> rationals,
                                                                           std::span<i128> integers) {
  const RankOneTransportInput& input = transport.input();
  const std::size_t n = input.codomain.order();
  // The sizes are computed with overflow checks before they are compared with the buffers. For n =
  // 2 the width is 3, so 9 rationals and 12 integers are needed.
  std::optional<std::size_t> width = sizes::sum(n, 1);
  std::optional<std::size_t> bordered_entries = width ? sizes::product(*width, *width) : std::nullopt;
  if (!bordered_entries) return fail(TransportError::arithmetic(WideError::Overflow));
  if (rationals.size() < *bordered_entries) return fail(TransportError::short_workspace());
  std::optional<std::size_t> integer_entries = sizes::sum(*bordered_entries, *width);
  if (!integer_entries) return fail(TransportError::elimination(EliminationError::size_overflow()));
  if (integers.size() < *integer_entries) return fail(TransportError::short_workspace());

  // Both determinants are built in the same leading n·n rationals. Each comes back as a value, so
  // the next matrix may overwrite the scratch.
  Rational128 domain =
      QUORVATRINE_TRY(shifted_determinant(input.domain.operator_matrix(), shift, rationals, integers));
  Rational128 codomain =
      QUORVATRINE_TRY(shifted_determinant(input.codomain.operator_matrix(), shift, rationals, integers));

  // [[B_c − s·I, g], [tᵀ, 1]] with row stride n + 1.
  const Rational128Matrix& operator_c = input.codomain.operator_matrix();
  const std::size_t stride = *width;
  std::span<Rational128> bordered = rationals.first(*bordered_entries);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Rational128& entry = operator_c.at(i, j);
      // The shifted codomain operator is written again, not reused from the determinant above,
      // because the row stride is now n + 1. For n = 2, entry (1, 0) moves from index 2 to index
      // 3.
      bordered[i * stride + j] = i == j && !shift.is_zero() ? QUORVATRINE_TRY(entry.checked_sub(shift)) : entry;
    }
    bordered[i * stride + n] = input.generator[i];
    bordered[n * stride + i] = input.transported_source[i];
  }
  // With a corner of 1, eliminating the last row and column leaves B_c − s·I − g·tᵀ, whose
  // determinant is the bordered one without any extra factor.
  bordered[n * stride + n] = Rational128::ONE;
  Rational128Matrix view = QUORVATRINE_TRY(Rational128Matrix::create(stride, stride, bordered));
  Rational128 identity =
      QUORVATRINE_TRY_AS(TransportError::elimination, elimination::determinant_with_workspace(view, integers));
  // The evidence was accepted earlier, so a mismatch is reported as a broken invariant and not as
  // a rejection. With the n = 1 numbers above, t = 1 and s = 1, the bordered matrix [[4, 3], [1,
  // 1]] has determinant 1, equal to 2 − 1 for the domain.
  if (identity != domain) return fail(TransportError::invariant());

  // By the matrix determinant lemma the difference is tᵀ·adj(B_c − s·I)·g, so the adjugate is not
  // formed. In the same example it is 4 − 1 = 3, which matches 1·1·3.
  Rational128 contraction = QUORVATRINE_TRY(codomain.checked_sub(domain));
  return TransportDeterminants{domain, codomain, contraction};
}

}  // namespace spectral_transport
}  // namespace quorvatrine
