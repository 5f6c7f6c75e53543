#include "schur_construct.hpp"

#include "canonical_response.hpp"
#include "support/fault.hpp"

namespace quorvatrine::schur_construct {
namespace {

constexpr const char* PROJECTION_ERROR_NAMES[] = {"Arithmetic", "Elimination", "ColumnBasisRejected",
                                                  "ReconstructionFailed"};

const char* variant_name(ProjectionError::Kind kind) {
  auto index = static_cast<std::size_t>(kind);
  ensure(index < std::size(PROJECTION_ERROR_NAMES), "enumeration value without a name");
  return PROJECTION_ERROR_NAMES[index];
}

Failure<SolveError> arithmetic(WideError error) { return fail(SolveError::arithmetic(error)); }
Failure<SolveError> invalid_domain() { return arithmetic(WideError::InvalidDomain); }

// Checks that full = [[A, b], [bᵀ, c]] for the system matrix A and coupling
// b, and answers the corner c.
Result<Rational128, SolveError> bordered_corner(const LinearSystem& system, const Rational128Matrix& full,
                                                std::span<const Rational128> coupling) {
  const Rational128Matrix& a = system.matrix();
  std::size_t n = a.cols();
  std::size_t order;
  if (__builtin_add_overflow(n, std::size_t{1}, &order)) return arithmetic(WideError::Overflow);
  if (coupling.size() != n || full.rows() != order || full.cols() != order) {
    return fail(SolveError::dimension_mismatch());
  }
  if (!full.is_symmetric()) return invalid_domain();
  // A system matrix with another number of rows is not the leading block.
  if (a.rows() != n) return invalid_domain();
  for (std::size_t j = 0; j < n; ++j) {
    if (full.at(j, n) != coupling[j] || full.at(n, j) != coupling[j]) return invalid_domain();
    for (std::size_t k = 0; k < n; ++k) {
      if (full.at(j, k) != a.at(j, k)) return invalid_domain();
    }
  }
  return full.at(n, n);
}

}  // namespace

ProjectionError ProjectionError::arithmetic(WideError error) {
  ProjectionError wrapped(Kind::Arithmetic);
  wrapped.arithmetic_ = error;
  return wrapped;
}

ProjectionError ProjectionError::elimination(EliminationError error) {
  ProjectionError wrapped(Kind::Elimination);
  wrapped.elimination_ = error;
  return wrapped;
}

WideError ProjectionError::arithmetic_error() const {
  ensure(kind_ == Kind::Arithmetic, "arithmetic error of a ProjectionError without one");
  return arithmetic_;
}

const EliminationError& ProjectionError::elimination_error() const {
  ensure(kind_ == Kind::Elimination, "elimination error of a ProjectionError without one");
  return elimination_;
}

std::string ProjectionError::message() const {
  switch (kind_) {
    case Kind::Arithmetic:
      return arithmetic_.message();
    case Kind::Elimination:
      return elimination_.message();
    case Kind::ColumnBasisRejected:
      return "projection column basis rank certificate rejected";
    case Kind::ReconstructionFailed:
      return "projection failed original-coordinate reconstruction";
  }
  throw InternalFault("unknown ProjectionError");
}

void debug_write(debug::Writer& out, const ProjectionError& error) {
  const char* name = variant_name(error.kind());
  switch (error.kind()) {
    case ProjectionError::Kind::Arithmetic:
      out.tuple(name, error.arithmetic_error());
      return;
    case ProjectionError::Kind::Elimination:
      out.tuple(name, error.elimination_error());
      return;
    default:
      out.unit(name);
  }
}

Result<Rational128, SolveError> regular_witness_energy(const LinearSystem& system, const Rational128Matrix& full,
                                                       std::span<const Rational128> coupling,
                                                       std::span<const Rational128> response,
                                                       std::span<const Rational128> alpha) {
  auto corner = bordered_corner(system, full, coupling);
  if (!corner) return corner;
  auto canonical = canonical_response::check_canonical_response(system, coupling, response, alpha);
  if (!canonical) return fail(canonical.error());
  if (!*canonical) return invalid_domain();
  auto pairing = checked_dot(coupling, response);
  if (!pairing) return arithmetic(pairing.error());
  auto energy = corner->checked_sub(*pairing);
  if (!energy) return arithmetic(energy.error());
  return *energy;
}

Result<std::optional<Rational128>, SolveError> regular_witness_into(const LinearSystem& system,
                                                                    const Rational128Matrix& full,
                                                                    std::span<const Rational128> coupling,
                                                                    std::span<const Rational128> response,
                                                                    std::span<const Rational128> alpha,
                                                                    std::span<Rational128> witness) {
  if (witness.size() != full.rows()) return fail(SolveError::dimension_mismatch());
  auto energy = regular_witness_energy(system, full, coupling, response, alpha);
  if (!energy) return fail(energy.error());
  if (*energy >= Rational128::ZERO) return std::optional<Rational128>();
  std::size_t n = response.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto negated = response[i].checked_neg();
    if (!negated) return arithmetic(negated.error());
    witness[i] = *negated;
  }
  witness[n] = Rational128::ONE;
  auto recomputed = full.quadratic(witness);
  if (!recomputed) return arithmetic(recomputed.error());
  if (*recomputed != *energy) return fail(SolveError::rank_certificate_rejected());
  return std::optional<Rational128>(*energy);
}

Result<Rational128, SolveError> resonant_witness_into(const LinearSystem& system, const Rational128Matrix& full,
                                                      std::span<const Rational128> coupling,
                                                      std::span<const Rational128> obstruction,
                                                      std::span<Rational128> witness) {
  auto corner = bordered_corner(system, full, coupling);
  if (!corner) return corner;
  if (witness.size() != full.rows()) return fail(SolveError::dimension_mismatch());
  auto obstructed = solve::check_inconsistency_witness(system.matrix(), coupling, obstruction);
  if (!obstructed) return fail(obstructed.error());
  if (!*obstructed) return invalid_domain();

  auto pairing = checked_dot(coupling, obstruction);
  if (!pairing) return arithmetic(pairing.error());
  auto top = Rational128::from_integer(2).checked_mul(*pairing);
  if (!top) return arithmetic(top.error());
  auto scale = Rational128::from_integer(-1).checked_sub(*corner);
  if (!scale) return arithmetic(scale.error());
  std::size_t n = obstruction.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto entry = scale->checked_mul(obstruction[i]);
    if (!entry) return arithmetic(entry.error());
    witness[i] = *entry;
  }
  witness[n] = *top;

  auto energy = full.quadratic(witness);
  if (!energy) return arithmetic(energy.error());
  auto square = top->checked_mul(*top);
  if (!square) return arithmetic(square.error());
  auto expected = square->checked_neg();
  if (!expected) return arithmetic(expected.error());
  if (*energy != *expected || *energy >= Rational128::ZERO) return fail(SolveError::rank_certificate_rejected());
  return *energy;
}

Result<bool, SolveError> check_negative_witness(const Rational128Matrix& full, std::span<const Rational128> witness) {
  if (!full.is_symmetric()) return invalid_domain();
  auto energy = full.quadratic(witness);
  if (!energy) return arithmetic(energy.error());
  return *energy < Rational128::ZERO;
}

}  // namespace quorvatrine::schur_construct
