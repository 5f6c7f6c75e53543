// Codimension-one completions. A symmetric A is a sum matrix when some
// vector c gives every entry as c_i + c_j, i.e. A = c·1ᵀ + 1·cᵀ; its
// quadratic form is then 2·(Σ x_i)·(Σ c_i x_i), zero whenever Σ x_i = 0.
// This file decides whether A has that shape and, if so, finds c.
//
// One pivot row p determines c: c_k = A(k, p) − A(p, p)/2. Before it is
// formed, every entry is tested against the sum form through p, and the
// first entry that rules it out is answered as an obstruction with its
// defect. A vector that is formed is re-checked against every dense entry
// before it is handed out. All storage is the caller's; nothing is
// allocated, and the arithmetic is checked Rational128 arithmetic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {
namespace kinds {
QUORVATRINE_ENUM(CompletionError, NotSquare, Empty, NotSymmetric, PivotOutside, OutputLength, CandidateLength,
                 QuadraticLength, InsufficientScratch, Arithmetic, DenseReconstruction);
QUORVATRINE_ENUM(Completion, Complete, Obstructed);
}  // namespace kinds

namespace completion {

// Zero: c = 0 and A = 0. One: every c_i equals one nonzero λ, A = 2λ·11ᵀ.
// AtMostTwo: any other c.
QUORVATRINE_ENUM(CompletionRankBound, Zero, One, AtMostTwo);

// The failures of a completion; Arithmetic prints the WideError's message alone.
class CompletionError
    : public errors::Variant<kinds::CompletionError, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::None, errors::None, errors::None, errors::Wraps<WideError>,
                             errors::None> {
 public:
  using Kind = kinds::CompletionError;
  using Variant::Variant;

  // WideError results pass on with QUORVATRINE_TRY.
  CompletionError(WideError error) : CompletionError(arithmetic(error)) {}

  static CompletionError not_square() { return make<CompletionError, Kind::NotSquare>(); }
  static CompletionError empty() { return make<CompletionError, Kind::Empty>(); }
  static CompletionError not_symmetric() { return make<CompletionError, Kind::NotSymmetric>(); }
  static CompletionError pivot_outside() { return make<CompletionError, Kind::PivotOutside>(); }
  static CompletionError output_length() { return make<CompletionError, Kind::OutputLength>(); }
  static CompletionError candidate_length() { return make<CompletionError, Kind::CandidateLength>(); }
  static CompletionError quadratic_length() { return make<CompletionError, Kind::QuadraticLength>(); }
  static CompletionError insufficient_scratch() { return make<CompletionError, Kind::InsufficientScratch>(); }
  static CompletionError arithmetic(WideError error) {
    return make<CompletionError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static CompletionError dense_reconstruction() { return make<CompletionError, Kind::DenseReconstruction>(); }

  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }

  std::string message() const;

  friend bool operator==(const CompletionError&, const CompletionError&) = default;
};

// A = c·1ᵀ + 1·cᵀ, with c in the caller's coefficient slice (borrowed).
class CompletionProof {
 public:
  CompletionProof(std::span<const Rational128> vector, CompletionRankBound rank_bound)
      : vector_(vector), rank_bound_(rank_bound) {}

  std::span<const Rational128> vector() const { return vector_; }
  CompletionRankBound rank_bound() const { return rank_bound_; }
  // 2·(Σ x_i)·(Σ c_i x_i), 0 without the second sum when Σ x_i = 0;
  // QuadraticLength unless x is as long as c.
  Result<Rational128, CompletionError> quadratic(std::span<const Rational128> x) const;

  friend constexpr bool operator==(const CompletionProof& a, const CompletionProof& b) {
    return a.rank_bound_ == b.rank_bound_ && std::equal(a.vector_.begin(), a.vector_.end(), b.vector_.begin(),
                                                         b.vector_.end());
  }

 private:
  std::span<const Rational128> vector_;
  CompletionRankBound rank_bound_;
};

// CompletionProof { vector: [...], rank_bound: One }
void debug_write(debug::Writer& out, const CompletionProof& proof);

// The first position where the sum form through the pivot fails, with its
// nonzero defect: Obstructed { row: 1, column: 1, defect: ... }.
struct Obstruction {
  std::size_t row;
  std::size_t column;
  Rational128 defect;
  auto fields() const {
    return std::tuple(debug::field("row", row), debug::field("column", column), debug::field("defect", defect));
  }
  friend bool operator==(const Obstruction&, const Obstruction&) = default;
};

// Complete(proof), or Obstructed { row, column, defect }.
class Completion : public errors::Variant<kinds::Completion, errors::Wraps<CompletionProof>, Obstruction> {
 public:
  using Kind = kinds::Completion;
  using Variant::Variant;

  static Completion complete(const CompletionProof& proof) {
    return make<Completion, Kind::Complete>(errors::Wraps<CompletionProof>{proof});
  }
  static Completion obstructed(std::size_t row, std::size_t column, const Rational128& defect) {
    return make<Completion, Kind::Obstructed>(Obstruction{row, column, defect});
  }

  bool is_complete() const { return kind() == Kind::Complete; }
  // The proof of Complete, the position and defect of Obstructed.
  const CompletionProof& proof() const { return inner<Kind::Complete>(); }
  const Obstruction& obstruction() const { return get<Kind::Obstructed>(); }

  friend bool operator==(const Completion&, const Completion&) = default;
};

// c for the pivot row `pivot` into `coefficients` (exactly n entries), with
// `scratch` (at least n); the coefficients are written only on Complete.
// `coefficients` and `scratch` must overlap neither each other nor the matrix.
Result<Completion, CompletionError> completion_vector_into(const Rational128Matrix& matrix, std::size_t pivot,
                                                           std::span<Rational128> coefficients,
                                                           std::span<Rational128> scratch);

// The first (r, i) in row order, with r ≠ p, i ≥ r and i ≠ p, whose defect
// δ = A(r, i) + A(p, p) − A(r, p) − A(p, i) is nonzero.
Result<std::optional<Obstruction>, WideError> sum_form_defect(const Rational128Matrix& matrix, std::size_t pivot);
// Whether A(i, j) = c_i + c_j for every entry.
Result<bool, WideError> check_sum_form(const Rational128Matrix& matrix, std::span<const Rational128> vector);
CompletionRankBound rank_bound_of(std::span<const Rational128> vector);

}  // namespace completion
}  // namespace quorvatrine
