/*
 * Decides whether a symmetric matrix has entries of the form c_i + c_j and produces c with a proof
 * object, or reports where the form fails. completion_vector_into validates its input, looks for a
 * defect through the pivot, builds c in scratch and tests it against the dense matrix before
 * copying it out. The resulting proof borrows the output slice and can evaluate the quadratic form
 * from c alone, without the matrix.
 */
#include "completion.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine::completion {

std::string CompletionError::message() const {
  switch (kind()) {
    case Kind::NotSquare:
      return "the completion matrix must be square";
    case Kind::Empty:
      return "the completion matrix is empty";
    case Kind::NotSymmetric:
      return "the completion matrix is not transpose-symmetric";
    case Kind::PivotOutside:
      return "the pivot is outside the completion matrix";
    case Kind::OutputLength:
      return "the completion output length does not match the matrix";
    case Kind::CandidateLength:
      return "the candidate length does not match the matrix";
    case Kind::QuadraticLength:
      return "the quadratic vector length does not match the completion";
    case Kind::InsufficientScratch:
      return "insufficient completion scratch";
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::DenseReconstruction:
      return "the completion failed dense reconstruction";
  }
  throw InternalFault("unknown CompletionError");
}

void debug_write(debug::Writer& out, const CompletionProof& proof) {
  out.record("CompletionProof", debug::field("vector", proof.vector()), debug::field("rank_bound", proof.rank_bound()));
}

Result<Rational128, CompletionError> CompletionProof::quadratic(std::span<const Rational128> x) const {
  if (x.size() != vector_.size()) return fail(CompletionError::quadratic_length());
  Rational128 total = Rational128::ZERO;
  for (const Rational128& value : x) total = QUORVATRINE_TRY(total.checked_add(value));
  // Returning early also avoids an overflow in a weighted sum that cannot affect the answer.
  // Otherwise c = (1, 2) and x = (3, 1) give sums 4 and 5, hence 2·4·5 = 40.
  if (total.is_zero()) return Rational128::ZERO;
  Rational128 weighted = QUORVATRINE_TRY(checked_dot(vector_, x));
  Rational128 product = QUORVATRINE_TRY(total.checked_mul(weighted));
  return QUORVATRINE_TRY(product.checked_mul(Rational128::from_integer(2)));
}

Result<std::optional<Obstruction>, WideError> sum_form_defect(const Rational128Matrix& matrix, std::size_t pivot) {
  const std::size_t n = matrix.rows();
  const std::size_t p = pivot;
  for (std::size_t r = 0; r < n; ++r) {
    // In the pivot's row and column the defect cancels to zero by itself, so they are skipped.
    // Starting i at r covers only the upper triangle, which suffices because
    // completion_vector_into has already established symmetry.
    if (r == p) continue;
    for (std::size_t i = r; i < n; ++i) {
      if (i == p) continue;
      // For rows (2, 3) and (3, 5) with pivot 0, entry (1, 1) gives 5 - 3 = 2 along the row and 3
      // - 2 = 1 along the pivot, a defect of 1.
      Rational128 along_row = QUORVATRINE_TRY(matrix.at(r, i).checked_sub(matrix.at(r, p)));
      Rational128 along_pivot = QUORVATRINE_TRY(matrix.at(p, i).checked_sub(matrix.at(p, p)));
      Rational128 defect = QUORVATRINE_TRY(along_row.checked_sub(along_pivot));
      if (!defect.is_zero()) return std::optional<Obstruction>(Obstruction{r, i, defect});
    }
  }
  return std::optional<Obstruction>();
}

Result<bool, WideError> check_sum_form(const Rational128Matrix& matrix, std::span<const Rational128> vector) {
  const std::size_t n = matrix.rows();
  if (matrix.cols() != n || vector.size() != n) return fail(WideError::DimensionMismatch);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 sum = QUORVATRINE_TRY(vector[i].checked_add(vector[j]));
      if (matrix.at(i, j) != sum) return false;
    }
  }
  return true;
}

CompletionRankBound rank_bound_of(std::span<const Rational128> vector) {
  // On an empty vector all_of is true without calling the lambda, so front() is not touched; the
  // return below tests for empty before reading it.
  const bool constant =
      std::all_of(vector.begin(), vector.end(), [&](const Rational128& value) { return value == vector.front(); });
  if (!constant) return CompletionRankBound::AtMostTwo;
  return vector.empty() || vector.front().is_zero() ? CompletionRankBound::Zero : CompletionRankBound::One;
}

Result<Completion, CompletionError> completion_vector_into(const Rational128Matrix& matrix, std::size_t pivot,
                                                           std::span<Rational128> coefficients,
                                                           std::span<Rational128> scratch) {
  const std::size_t n = matrix.rows();
  if (matrix.cols() != n) return fail(CompletionError::not_square());
  if (n == 0) return fail(CompletionError::empty());
  if (pivot >= n) return fail(CompletionError::pivot_outside());
  if (coefficients.size() != n) return fail(CompletionError::output_length());
  if (scratch.size() < n) return fail(CompletionError::insufficient_scratch());
  // The full symmetry scan comes after the constant-time checks, and must precede the defect
  // search, which reads only one triangle.
  if (!matrix.is_symmetric()) return fail(CompletionError::not_symmetric());

  if (std::optional<Obstruction> obstruction = QUORVATRINE_TRY(sum_form_defect(matrix, pivot))) {
    return Completion::obstructed(obstruction->row, obstruction->column, obstruction->defect);
  }
  // The diagonal entry at the pivot is c_p + c_p, so half of it is c_p, and subtracting that from
  // column p leaves the other values. Rows (2, 3) and (3, 4) with pivot 0 give half = 1 and c =
  // (1, 2).
  const Rational128 half = QUORVATRINE_TRY(matrix.at(pivot, pivot).checked_div(Rational128::from_integer(2)));
  std::span<Rational128> vector = scratch.first(n);
  for (std::size_t k = 0; k < n; ++k) vector[k] = QUORVATRINE_TRY(matrix.at(k, pivot).checked_sub(half));
  // The defect search has already passed, so a mismatch here is an internal inconsistency and
  // becomes an error, not an obstruction.
  if (!QUORVATRINE_TRY(check_sum_form(matrix, vector))) return fail(CompletionError::dense_reconstruction());
  std::copy(vector.begin(), vector.end(), coefficients.begin());
  // The proof refers to the coefficients, not to scratch: scratch may be reused at once, but the
  // coefficients must stay alive and unchanged while the proof is in use.
  return Completion::complete(CompletionProof(coefficients, rank_bound_of(coefficients)));
}

}  // namespace quorvatrine::completion
