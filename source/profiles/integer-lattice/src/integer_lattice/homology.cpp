/*
 * Finds the homology at the middle of two chained integer maps from a Smith certificate of each.
 * Both entry points check the shapes and the zero product first, then end in the same replay,
 * which reads the ranks and the torsion off the replayed diagonals. Constructing fills the
 * caller's scratch before that replay, while verifying takes the certificates as given. The two
 * maps use the work slice in turn, so it keeps only the latest product, and the answer borrows the
 * certificates' storage, which has to outlive it.
 */
#include "integer_lattice/homology.hpp"

#include <algorithm>

namespace quorvatrine::integer_lattice::homology {
namespace {

using HomologyResult = Result<std::optional<Homology>, HomologyError>;

// The matrices chain and the work slice holds either working matrix.
Result<void, HomologyError> check_shapes(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                                         std::span<i128> work) {
  // The slice may be longer than needed, because later steps cut it to the exact length with
  // first(). For b = 1, n = 3, a = 2 the maps hold 3 and 6 entries, so 6 is enough.
  if (outgoing.cols != incoming.rows ||
      work.size() < std::max(outgoing.data.size(), incoming.data.size())) {
    return fail(HomologyError::of_lattice(LatticeError::DimensionMismatch));
  }
  return {};
}

// Whether outgoing * incoming is zero, entry by entry in row-major order.
Result<bool, HomologyError> is_chain_complex(const IntegerMatrix& outgoing, const IntegerMatrix& incoming) {
  for (std::size_t i = 0; i < outgoing.rows; ++i) {
    for (std::size_t k = 0; k < incoming.cols; ++k) {
      // An overflow leaves here as an error, so it is not mistaken for a nonzero entry.
      if (QUORVATRINE_TRY_AS(HomologyError::of_lattice, product_entry(outgoing, incoming, i, k)) != 0) return false;
    }
  }
  return true;
}

// Capacity, then DimensionMismatch, for a scratch of an r x c map.
Result<void, HomologyError> check_scratch(const SmithScratch& scratch, std::size_t rows, std::size_t cols) {
  // The left pair has order rows and the right pair order cols: a 2 x 3 map needs 4 entries in
  // each left slice, 9 in each right slice and 2 on the diagonal.
  for (auto [order, first, second] : {std::tuple(rows, scratch.left, scratch.left_inverse),
                                      std::tuple(cols, scratch.right, scratch.right_inverse)}) {
    auto length = sizes::product(order, order);
    if (!length) return fail(HomologyError::of_lattice(LatticeError::Capacity));
    if (first.size() != *length || second.size() != *length) {
      return fail(HomologyError::of_lattice(LatticeError::DimensionMismatch));
    }
  }
  if (scratch.diagonal.size() != std::min(rows, cols)) {
    return fail(HomologyError::of_lattice(LatticeError::DimensionMismatch));
  }
  return {};
}

// Builds the matrices without IntegerMatrix::create, so check_scratch must have accepted the same
// scratch with the same rows and cols.
SmithCertificate view(const SmithScratch& scratch, std::size_t rows, std::size_t cols) {
  return SmithCertificate{IntegerMatrix{scratch.left, rows, rows}, IntegerMatrix{scratch.left_inverse, rows, rows},
                          IntegerMatrix{scratch.right, cols, cols},
                          IntegerMatrix{scratch.right_inverse, cols, cols}, scratch.diagonal};
}

// Replays both certificates and reads off the ranks and the torsion.
HomologyResult assemble(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                        const HomologyCertificates& certificates, std::span<i128> work) {
  auto out = QUORVATRINE_TRY_AS(HomologyError::of_lattice,
                                certificates.outgoing.verify(outgoing, work.first(outgoing.data.size())));
  if (!out) return std::optional<Homology>{};
  // Overwrites the product that the outgoing replay left in work; out refers only to certificate
  // storage and stays valid.
  auto in = QUORVATRINE_TRY_AS(HomologyError::of_lattice,
                               certificates.incoming.verify(incoming, work.first(incoming.data.size())));
  if (!in) return std::optional<Homology>{};
  const std::size_t n = outgoing.cols;
  // Keeps the subtraction in free_rank() from wrapping below zero. n - out->rank cannot wrap, as a
  // replayed rank is at most min(b, n).
  if (in->rank > n - out->rank) return std::optional<Homology>{};
  // In a divisor chain the ones come first. A diagonal 1, 1, 2, 6, 0 has rank 4 and two units,
  // which leaves the torsion 2, 6.
  std::size_t units = 0;
  while (units < in->rank && in->diagonal[units] == 1) ++units;
  return std::optional<Homology>(
      Homology{certificates, *out, in->diagonal.subspan(units, in->rank - units), in->rank});
}

}  // namespace

Result<Homology, HomologyError> construct(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                                          const HomologyScratch& scratch, std::span<i128> work,
                                          std::uint64_t work_limit) {
  QUORVATRINE_TRY(check_shapes(outgoing, incoming, work));
  const std::size_t b = outgoing.rows, n = outgoing.cols, a = incoming.cols;
  QUORVATRINE_TRY(check_scratch(scratch.outgoing, b, n));
  QUORVATRINE_TRY(check_scratch(scratch.incoming, n, a));
  // Tested before the constructions, so a pair that does not chain costs no work units.
  if (!QUORVATRINE_TRY(is_chain_complex(outgoing, incoming))) return fail(HomologyError::not_chain_complex());
  QUORVATRINE_TRY_AS(HomologyError::lattice, construct::smith_certificate(outgoing, scratch.outgoing,
                                                                          work.first(outgoing.data.size()),
                                                                          work_limit));
  QUORVATRINE_TRY_AS(HomologyError::lattice, construct::smith_certificate(incoming, scratch.incoming,
                                                                          work.first(incoming.data.size()),
                                                                          work_limit));
  const HomologyCertificates certificates{view(scratch.outgoing, b, n), view(scratch.incoming, n, a)};
  auto homology = QUORVATRINE_TRY(assemble(outgoing, incoming, certificates, work));
  // A certificate built here that does not replay is an error, whereas verify answers nothing for
  // a supplied one.
  if (!homology) return fail(HomologyError::verification_failed());
  return *homology;
}

Result<std::optional<Homology>, HomologyError> verify(const IntegerMatrix& outgoing, const IntegerMatrix& incoming,
                                                      const HomologyCertificates& certificates,
                                                      std::span<i128> work) {
  QUORVATRINE_TRY(check_shapes(outgoing, incoming, work));
  if (!QUORVATRINE_TRY(is_chain_complex(outgoing, incoming))) return std::optional<Homology>{};
  return assemble(outgoing, incoming, certificates, work);
}

}  // namespace quorvatrine::integer_lattice::homology
