// Signed Gram block witnesses: a direction of negative energy for the signed
// rank-two form E(z) = w·((x·z)² − (y·z)²), with a claim of the invariants
// that prove it, an independent check of such a claim, and the energy of any
// direction.
//
// With the Gram matrix [[aa, ab], [ab, bb]] of x and y, the direction
// z = aa·y − ab·x is orthogonal to x and has y·z = det = aa·bb − ab², so
// E(z) = −w·det², strictly negative when w > 0 and det > 0 (x and y
// independent). All arithmetic is exact Rational128; a failed step is
// GramWitnessError::Arithmetic carrying its WideError.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(GramWitnessError, DimensionMismatch, InsufficientScratch, MissingStrictWitness, AsymmetricBackground,
                 WitnessMismatch, Arithmetic);
}  // namespace kinds

// The error of the Gram witnesses. Arithmetic carries the WideError of the
// failed step, prints that error's message alone and gives it as its source.
// Debug texts: WitnessMismatch, Arithmetic(Overflow).
class GramWitnessError : public errors::Variant<kinds::GramWitnessError, errors::None, errors::None, errors::None,
                                                errors::None, errors::None, errors::Wraps<WideError>> {
 public:
  using Kind = kinds::GramWitnessError;
  using Variant::Variant;

  static GramWitnessError dimension_mismatch() { return make<GramWitnessError, Kind::DimensionMismatch>(); }
  static GramWitnessError insufficient_scratch() { return make<GramWitnessError, Kind::InsufficientScratch>(); }
  static GramWitnessError missing_strict_witness() { return make<GramWitnessError, Kind::MissingStrictWitness>(); }
  static GramWitnessError asymmetric_background() { return make<GramWitnessError, Kind::AsymmetricBackground>(); }
  static GramWitnessError witness_mismatch() { return make<GramWitnessError, Kind::WitnessMismatch>(); }
  static GramWitnessError arithmetic(WideError error) {
    return make<GramWitnessError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }

  // The carried error of Arithmetic; InternalFault for another kind.
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  // The nested error: the WideError of Arithmetic, nothing otherwise.
  std::optional<WideError> source() const;

  std::string message() const;

  friend bool operator==(const GramWitnessError&, const GramWitnessError&) = default;
};

// The invariants of a constructed negative direction.
struct GramWitnessClaim {
  Rational128 aa;           // x·x
  Rational128 ab;           // x·y
  Rational128 bb;           // y·y
  Rational128 determinant;  // aa·bb − ab²
  Rational128 energy;       // −weight·determinant²
  bool strict_negative;     // weight > 0 and determinant > 0

  friend bool operator==(const GramWitnessClaim&, const GramWitnessClaim&) = default;
};

class CheckedGramWitness;

// Two borrowed vectors of one length and a weight of any sign.
class SignedBlock {
 public:
  // DimensionMismatch when x and y differ in length; nothing else is checked.
  static Result<SignedBlock, GramWitnessError> create(std::span<const Rational128> x, std::span<const Rational128> y,
                                                      Rational128 weight);

  std::span<const Rational128> x() const { return x_; }
  std::span<const Rational128> y() const { return y_; }
  const Rational128& weight() const { return weight_; }

  // Writes z = aa·y − ab·x into direction (of x's length) and answers the
  // claim. A failure before the direction loop leaves direction untouched; a
  // failure at entry k leaves entries 0 to k − 1 written.
  Result<GramWitnessClaim, GramWitnessError> witness_into(std::span<Rational128> direction) const;

  // Recomputes the claim and the direction from this block and compares
  // them; the first disagreement is WitnessMismatch.
  Result<CheckedGramWitness, GramWitnessError> check_witness(const GramWitnessClaim& claim,
                                                             std::span<const Rational128> direction) const;

  // E(direction) = weight·((x·direction)² − (y·direction)²); a zero weight
  // answers zero without any dot product.
  Result<Rational128, GramWitnessError> energy(std::span<const Rational128> direction) const;

 private:
  SignedBlock(std::span<const Rational128> x, std::span<const Rational128> y, Rational128 weight)
      : x_(x), y_(y), weight_(weight) {}

  std::span<const Rational128> x_;
  std::span<const Rational128> y_;
  Rational128 weight_;
};

// A claim and direction verified against a block; only check_witness makes
// one.
class CheckedGramWitness {
 public:
  const SignedBlock& block() const { return block_; }
  std::span<const Rational128> direction() const { return direction_; }
  const GramWitnessClaim& claim() const { return claim_; }

 private:
  friend class SignedBlock;
  CheckedGramWitness(SignedBlock block, std::span<const Rational128> direction, GramWitnessClaim claim)
      : block_(block), direction_(direction), claim_(claim) {}

  SignedBlock block_;
  std::span<const Rational128> direction_;
  GramWitnessClaim claim_;
};

}  // namespace quorvatrine
