/*
 * Builds a direction on which a signed rank-two form takes the value −w·det², and verifies such a
 * direction together with its claimed invariants. Building and checking go through the same
 * helpers for the invariants, the direction entries and the energy, so both do the same exact
 * arithmetic in the same grouping. The checker takes nothing from the claim until it has matched
 * the recomputed value. Wide arithmetic errors are wrapped as the Arithmetic kind on their way
 * out.
 */
#include "gram_witness.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine {

std::optional<WideError> GramWitnessError::source() const {
  // The kind is tested first because arithmetic_error throws InternalFault for the other kinds.
  if (kind() != Kind::Arithmetic) return std::nullopt;
  return arithmetic_error();
}

std::string GramWitnessError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "dimension mismatch";
    case Kind::InsufficientScratch:
      return "insufficient Gram-witness scratch";
    case Kind::MissingStrictWitness:
      return "a strict Gram witness is required";
    case Kind::AsymmetricBackground:
      return "the background is not transpose-symmetric";
    case Kind::WitnessMismatch:
      return "the witness coordinates or invariants do not agree";
    case Kind::Arithmetic:
      return arithmetic_error().message();
  }
  // The switch returns for each declared kind, so control gets here only with a value outside the
  // enum.
  throw InternalFault("unknown GramWitnessError");
}

namespace {

template <class T>
using Wide = Result<T, WideError>;

// −w·q², grouped so that a positive w·q is negated before the second product
// and a negative one after it.
Wide<Rational128> negative_weighted_square(const Rational128& w, const Rational128& q) {
  // The grouping changes the intermediates, not the value. For w = 2, q = 3, t = 6 is negated and
  // −6·3 = −18; for q = −3, t = −6, the product is 18 and the negation comes last, again −18.
  if (w.is_zero() || q.is_zero()) return Rational128::ZERO;
  auto t = QUORVATRINE_TRY(w.checked_mul(q));
  if (t > Rational128::ZERO) return QUORVATRINE_TRY(t.checked_neg()).checked_mul(q);
  return QUORVATRINE_TRY(t.checked_mul(q)).checked_neg();
}

// aa, ab, bb and the determinant aa·bb − ab², in this order.
struct Invariants {
  Rational128 aa;
  Rational128 ab;
  Rational128 bb;
  Rational128 determinant;
};

Wide<Invariants> invariants(std::span<const Rational128> x, std::span<const Rational128> y) {
  auto aa = QUORVATRINE_TRY(checked_dot(x, x));
  auto ab = QUORVATRINE_TRY(checked_dot(x, y));
  auto bb = QUORVATRINE_TRY(checked_dot(y, y));
  auto p = QUORVATRINE_TRY(aa.checked_mul(bb));
  auto q = QUORVATRINE_TRY(ab.checked_mul(ab));
  auto determinant = QUORVATRINE_TRY(p.checked_sub(q));
  return Invariants{aa, ab, bb, determinant};
}

// z_i = (aa·y_i) − (ab·x_i).
Wide<Rational128> direction_entry(const Invariants& g, const Rational128& x_i, const Rational128& y_i) {
  auto left = QUORVATRINE_TRY(g.aa.checked_mul(y_i));
  auto right = QUORVATRINE_TRY(g.ab.checked_mul(x_i));
  return left.checked_sub(right);
}

// The determinant is never negative for real vectors and is zero when x and y are dependent.
// Testing it for > 0 therefore means independence, and a zero or negative weight is never strict.
bool strictly_negative(const Rational128& weight, const Rational128& determinant) {
  return weight > Rational128::ZERO && determinant > Rational128::ZERO;
}

}  // namespace

Result<SignedBlock, GramWitnessError> SignedBlock::create(std::span<const Rational128> x,
                                                          std::span<const Rational128> y, Rational128 weight) {
  if (x.size() != y.size()) return fail(GramWitnessError::dimension_mismatch());
  return SignedBlock(x, y, weight);
}

// For x = (1, 0), y = (1, 1) and weight 2, aa = 1, ab = 1, bb = 2 and the determinant is 1. The
// direction is y − x = (0, 1), the energy is −2·1² = −2, and the claim is strict.
Result<GramWitnessClaim, GramWitnessError> SignedBlock::witness_into(std::span<Rational128> direction) const {
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  auto g = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, invariants(x_, y_));
  auto energy = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, negative_weighted_square(weight_, g.determinant));
  // create made x_ and y_ equally long and direction was just compared with x_, so this is the
  // full length.
  std::size_t length = std::min(direction.size(), y_.size());
  for (std::size_t i = 0; i < length; ++i) {
    direction[i] = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, direction_entry(g, x_[i], y_[i]));
  }
  return GramWitnessClaim{g.aa, g.ab, g.bb, g.determinant, energy, strictly_negative(weight_, g.determinant)};
}

Result<CheckedGramWitness, GramWitnessError> SignedBlock::check_witness(const GramWitnessClaim& claim,
                                                                        std::span<const Rational128> direction) const {
  const auto mismatch = fail(GramWitnessError::witness_mismatch());
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  auto g = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, invariants(x_, y_));
  if (claim.aa != g.aa || claim.ab != g.ab || claim.bb != g.bb) return mismatch;
  if (claim.determinant != g.determinant) return mismatch;
  std::size_t length = std::min(direction.size(), y_.size());
  for (std::size_t i = 0; i < length; ++i) {
    auto z = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, direction_entry(g, x_[i], y_[i]));
    if (direction[i] != z) return mismatch;
  }
  bool expected_strict = strictly_negative(weight_, claim.determinant);
  // These dot products test the direction by what it must achieve, not by its formula: x·z = aa·ab
  // − ab·aa = 0 and y·z = aa·bb − ab² = determinant. An overflow here is Arithmetic, not a
  // mismatch.
  auto p = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, checked_dot(x_, direction));
  auto q = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, checked_dot(y_, direction));
  if (!p.is_zero() || q != claim.determinant) return mismatch;
  auto energy = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, negative_weighted_square(weight_, claim.determinant));
  if (energy != claim.energy) return mismatch;
  if (claim.strict_negative != expected_strict) return mismatch;
  // With the determinant at or above zero, −w·det² is below zero exactly when the weight and the
  // determinant are both positive, so the sign must agree with the flag.
  if ((claim.energy < Rational128::ZERO) != expected_strict) return mismatch;
  // The result holds views of x, y and direction. Their storage must outlive it and stay
  // unchanged, or the verified claim no longer describes them.
  return CheckedGramWitness(*this, direction, claim);
}

Result<Rational128, GramWitnessError> SignedBlock::energy(std::span<const Rational128> direction) const {
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  // The length test comes first, so a zero weight does not excuse a direction of the wrong length.
  if (weight_.is_zero()) return Rational128::ZERO;
  auto p = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, checked_dot(x_, direction));
  auto q = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, checked_dot(y_, direction));
  // A direction from witness_into has p = 0 and q = determinant, so it takes this branch and
  // repeats the claim's own energy computation. Both one-sided branches also avoid forming a
  // square before the weight is applied.
  if (p.is_zero()) return QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, negative_weighted_square(weight_, q));
  if (q.is_zero()) {
    auto t = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, weight_.checked_mul(p));
    return QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, t.checked_mul(p));
  }
  auto pp = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, p.checked_mul(p));
  auto qq = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, q.checked_mul(q));
  auto difference = QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, pp.checked_sub(qq));
  return QUORVATRINE_TRY_AS(GramWitnessError::arithmetic, weight_.checked_mul(difference));
}

}  // namespace quorvatrine
