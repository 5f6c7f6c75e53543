// Homology at the middle of Z^a -> Z^n -> Z^b, given by incoming (n x a) and
// outgoing (b x n) with outgoing * incoming = 0, from one Smith certificate
// of each map: ker(outgoing) / im(incoming) = Z^f plus the torsion.
//
// One work slice of max(b * n, n * a) entries serves both constructions and
// both replays in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/lattice.hpp"

namespace quorvatrine::integer_lattice {

namespace kinds {
QUORVATRINE_ENUM(HomologyError, Lattice, NotChainComplex, VerificationFailed);
}  // namespace kinds

// "Lattice(WorkLimit)", "Lattice(Lattice(DimensionMismatch))",
// "NotChainComplex", "VerificationFailed".
class HomologyError : public errors::Variant<kinds::HomologyError, errors::Wraps<ConstructError>, errors::None,
                                             errors::None> {
 public:
  using Kind = kinds::HomologyError;
  using Variant::Variant;

  static HomologyError lattice(ConstructError error) {
    return make<HomologyError, Kind::Lattice>(errors::Wraps<ConstructError>{error});
  }
  // A library error of a shape or a product, inside Lattice(Lattice(...)).
  static HomologyError of_lattice(LatticeError error) { return lattice(ConstructError::lattice(error)); }
  static HomologyError not_chain_complex() { return make<HomologyError, Kind::NotChainComplex>(); }
  static HomologyError verification_failed() { return make<HomologyError, Kind::VerificationFailed>(); }

  friend bool operator==(const HomologyError&, const HomologyError&) = default;
};

// The certificates of the outgoing (b x n) and the incoming (n x a) map.
struct HomologyCertificates {
  SmithCertificate outgoing;
  SmithCertificate incoming;
};

struct HomologyScratch {
  SmithScratch outgoing;
  SmithScratch incoming;
};

// The homology, borrowing the certificates' storage.
struct Homology {
  HomologyCertificates certificates;
  VerifiedSmith outgoing;
  // The invariant factors of the incoming map above 1, in diagonal order.
  std::span<const i128> torsion;
  std::size_t boundary_rank = 0;

  // n - r_out.
  std::size_t cycle_rank() const { return outgoing.right.rows - outgoing.rank; }
  // n - r_out - r_in.
  std::size_t free_rank() const { return cycle_rank() - boundary_rank; }
};

namespace homology {

// Constructs both certificates (each with the full work limit), then
// replays them.
Result<Homology, HomologyError> construct(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                                          const HomologyScratch& scratch, std::span<i128> work,
                                          std::uint64_t work_limit);

// Replays two supplied certificates; nothing when the chain condition or a
// certificate does not hold.
Result<std::optional<Homology>, HomologyError> verify(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                                                      const HomologyCertificates& certificates,
                                                      std::span<i128> work);

}  // namespace homology
}  // namespace quorvatrine::integer_lattice
