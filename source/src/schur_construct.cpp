/*
 * Studies a system matrix A bordered by a coupling b and a corner c, and builds explicit vectors
 * on which the bordered quadratic form is negative. bordered_corner first ties the full matrix to
 * the system and coupling. The regular path takes a response accepted by the canonical check,
 * computes c − bᵀ·x, and builds a witness if that is negative. The resonant path starts from an
 * accepted obstruction instead. Both builders recompute the energy from the finished vector before
 * they answer, and check_negative_witness can test a vector against the full matrix alone.
 */
#include "schur_construct.hpp"

#include "canonical_response.hpp"
#include "support/fault.hpp"

namespace quorvatrine {

std::string ProjectionError::message() const {
  switch (kind()) {
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Elimination:
      return elimination_error().message();
    case Kind::ColumnBasisRejected:
      return "projection column basis rank certificate rejected";
    case Kind::ReconstructionFailed:
      return "projection failed original-coordinate reconstruction";
  }
  throw InternalFault("unknown ProjectionError");
}

namespace schur_construct {
namespace {

Failure<SolveError> arithmetic(WideError error) { return fail(SolveError::arithmetic(error)); }
Failure<SolveError> invalid_domain() { return arithmetic(WideError::InvalidDomain); }

// Checks that full = [[A, b], [bᵀ, c]] for the system matrix A and coupling
// b, and answers the corner c.
Result<Rational128, SolveError> bordered_corner(const LinearSystem& system, const Rational128Matrix& full,
                                                std::span<const Rational128> coupling) {
  const Rational128Matrix& a = system.matrix();
  std::size_t n = a.cols();
  // The sum is checked so that a wrapped order can never be compared with the shape of full.
  auto order = sizes::sum(n, 1);
  if (!order) return arithmetic(WideError::Overflow);
  if (coupling.size() != n || full.rows() != *order || full.cols() != *order) {
    return fail(SolveError::dimension_mismatch());
  }
  if (!full.is_symmetric()) return invalid_domain();
  // A system matrix with another number of rows is not the leading block.
  if (a.rows() != n) return invalid_domain();
  // With n = 0 nothing is compared, and the corner is the single entry of full.
  for (std::size_t j = 0; j < n; ++j) {
    if (full.at(j, n) != coupling[j] || full.at(n, j) != coupling[j]) return invalid_domain();
    for (std::size_t k = 0; k < n; ++k) {
      if (full.at(j, k) != a.at(j, k)) return invalid_domain();
    }
  }
  return full.at(n, n);
}

}  // namespace

Result<Rational128, SolveError> regular_witness_energy(const LinearSystem& system, const Rational128Matrix& full,
                                                       std::span<const Rational128> coupling,
                                                       std::span<const Rational128> response,
                                                       std::span<const Rational128> alpha) {
  Rational128 corner = QUORVATRINE_TRY(bordered_corner(system, full, coupling));
  bool canonical = QUORVATRINE_TRY(canonical_response::check_canonical_response(system, coupling, response, alpha));
  if (!canonical) return invalid_domain();
  Rational128 pairing = QUORVATRINE_TRY_AS(SolveError::arithmetic, checked_dot(coupling, response));
  // For A = [2], b = [4], x = [2] and c = 5 this is 5 − 8 = −3.
  return QUORVATRINE_TRY_AS(SolveError::arithmetic, corner.checked_sub(pairing));
}

Result<std::optional<Rational128>, SolveError> regular_witness_into(const LinearSystem& system,
                                                                    const Rational128Matrix& full,
                                                                    std::span<const Rational128> coupling,
                                                                    std::span<const Rational128> response,
                                                                    std::span<const Rational128> alpha,
                                                                    std::span<Rational128> witness) {
  if (witness.size() != full.rows()) return fail(SolveError::dimension_mismatch());
  Rational128 energy = QUORVATRINE_TRY(regular_witness_energy(system, full, coupling, response, alpha));
  // Zero counts as no witness too. The witness is still untouched when this empty answer is given.
  if (energy >= Rational128::ZERO) return std::optional<Rational128>();
  std::size_t n = response.size();
  // The vector is (−x, 1). When A·x = b its energy xᵀ·A·x − 2bᵀ·x + c reduces to c − bᵀ·x. With A
  // = [2], b = [4], x = [2], c = 5, the vector (−2, 1) gives 8 − 16 + 5 = −3.
  for (std::size_t i = 0; i < n; ++i) {
    witness[i] = QUORVATRINE_TRY_AS(SolveError::arithmetic, response[i].checked_neg());
  }
  witness[n] = Rational128::ONE;
  Rational128 recomputed = QUORVATRINE_TRY_AS(SolveError::arithmetic, full.quadratic(witness));
  // The witness has been filled by now, so its contents count only when the call succeeds with a
  // value.
  if (recomputed != energy) return fail(SolveError::rank_certificate_rejected());
  return std::optional<Rational128>(energy);
}

Result<Rational128, SolveError> resonant_witness_into(const LinearSystem& system, const Rational128Matrix& full,
                                                      std::span<const Rational128> coupling,
                                                      std::span<const Rational128> obstruction,
                                                      std::span<Rational128> witness) {
  // The bordered form is checked before the witness length here, the reverse of
  // regular_witness_into, which decides the error when both are wrong.
  Rational128 corner = QUORVATRINE_TRY(bordered_corner(system, full, coupling));
  if (witness.size() != full.rows()) return fail(SolveError::dimension_mismatch());
  bool obstructed = QUORVATRINE_TRY(solve::check_inconsistency_witness(system.matrix(), coupling, obstruction));
  if (!obstructed) return invalid_domain();

  Rational128 pairing = QUORVATRINE_TRY_AS(SolveError::arithmetic, checked_dot(coupling, obstruction));
  Rational128 top = QUORVATRINE_TRY_AS(SolveError::arithmetic, Rational128::from_integer(2).checked_mul(pairing));
  // With z the obstruction, p = bᵀ·z and A·z = 0, the vector (s·z, 2p) has energy 4p²·(s + c).
  // Choosing s = −1 − c makes that −4p², whatever the sign or size of the corner.
  Rational128 scale = QUORVATRINE_TRY_AS(SolveError::arithmetic, Rational128::from_integer(-1).checked_sub(corner));
  std::size_t n = obstruction.size();
  for (std::size_t i = 0; i < n; ++i) {
    witness[i] = QUORVATRINE_TRY_AS(SolveError::arithmetic, scale.checked_mul(obstruction[i]));
  }
  // For A = [0], b = [1], c = 3 and z = [1], the witness is (−4, 2) and its energy is −16 + 12 =
  // −4, the negated square of 2.
  witness[n] = top;

  Rational128 energy = QUORVATRINE_TRY_AS(SolveError::arithmetic, full.quadratic(witness));
  Rational128 square = QUORVATRINE_TRY_AS(SolveError::arithmetic, top.checked_mul(top));
  Rational128 expected = QUORVATRINE_TRY_AS(SolveError::arithmetic, square.checked_neg());
  // The sign test is separate because a zero top would satisfy the equality with energy 0, which
  // proves nothing.
  if (energy != expected || energy >= Rational128::ZERO) return fail(SolveError::rank_certificate_rejected());
  return energy;
}

// A true answer shows that full is not positive semidefinite. False says only that this vector
// does not show it, and includes an energy of exactly zero.
Result<bool, SolveError> check_negative_witness(const Rational128Matrix& full, std::span<const Rational128> witness) {
  if (!full.is_symmetric()) return invalid_domain();
  Rational128 energy = QUORVATRINE_TRY_AS(SolveError::arithmetic, full.quadratic(witness));
  return energy < Rational128::ZERO;
}

}  // namespace schur_construct
}  // namespace quorvatrine
