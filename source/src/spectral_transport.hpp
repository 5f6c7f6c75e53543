// Rank-one spectral transport between two self-adjoint operators.
//
// Two operators of the same order n, B_d on the domain and B_c on the
// codomain, are self-adjoint, each in its own prepared metric. An invertible
// T (with its metric adjoint) links them except for the rank-one defect
// g·uᵀ = B_c·T − T·B_d, and the transported source t with Tᵀ·t = u turns
// that defect into B_c − g·tᵀ = T·B_d·T⁻¹. So det(B_c − s·I − g·tᵀ) equals
// det(B_d − s·I) at every shift s, and the two determinants differ by the
// adjugate contraction tᵀ·adj(B_c − s·I)·g.
//
// check_self_adjoint_operator and check_rank_one_transport verify the
// evidence exactly and answer witnesses that exist only once it held;
// check_transport_determinants computes the two determinants at a shift and
// confirms the identity through the bordered determinant
// det([[B_c − s·I, g], [tᵀ, 1]]). All arithmetic is checked Rational128
// arithmetic over borrowed views and caller scratch; nothing is allocated.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "elimination.hpp"
#include "metric.hpp"
#include "schur_construct.hpp"
#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine {

// A column named alone: Name { column: 0 }.
struct ColumnPosition {
  std::size_t column;
  auto fields() const { return std::tuple(debug::field("column", column)); }
  friend bool operator==(const ColumnPosition&, const ColumnPosition&) = default;
};

namespace kinds {
QUORVATRINE_ENUM(TransportRejection, NotSelfAdjoint, MapAdjoint, SingularMap, OrientedDefect, TransportedSource,
                 DuplicateLevel, Eigenspace, Orthogonality, IncompleteSpectrum, StaleSpectrum, ResolventResponse,
                 NotBelowSpectrum);
QUORVATRINE_ENUM(TransportError, DimensionMismatch, ShortWorkspace, ShiftIsEigenvalue, Rejected, Arithmetic,
                 Elimination, Projection, Invariant);
}  // namespace kinds

// Why transport evidence is refused. The checks here produce the first five;
// the rest belong to the spectral vocabulary of the callers.
class TransportRejection
    : public errors::Variant<kinds::TransportRejection, errors::None, errors::None, errors::None, EntryPosition,
                             ColumnPosition, errors::None, errors::None, errors::None, errors::None, errors::None,
                             errors::None, errors::None> {
 public:
  using Kind = kinds::TransportRejection;
  using Variant::Variant;

  static TransportRejection not_self_adjoint() { return make<TransportRejection, Kind::NotSelfAdjoint>(); }
  static TransportRejection map_adjoint() { return make<TransportRejection, Kind::MapAdjoint>(); }
  static TransportRejection singular_map() { return make<TransportRejection, Kind::SingularMap>(); }
  // The first entry where B_c·T − T·B_d differs from g·uᵀ.
  static TransportRejection oriented_defect(std::size_t row, std::size_t column) {
    return make<TransportRejection, Kind::OrientedDefect>(EntryPosition{row, column});
  }
  // The first column h where (Tᵀ·t)[h] differs from u[h].
  static TransportRejection transported_source(std::size_t column) {
    return make<TransportRejection, Kind::TransportedSource>(ColumnPosition{column});
  }
  static TransportRejection duplicate_level() { return make<TransportRejection, Kind::DuplicateLevel>(); }
  static TransportRejection eigenspace() { return make<TransportRejection, Kind::Eigenspace>(); }
  static TransportRejection orthogonality() { return make<TransportRejection, Kind::Orthogonality>(); }
  static TransportRejection incomplete_spectrum() { return make<TransportRejection, Kind::IncompleteSpectrum>(); }
  static TransportRejection stale_spectrum() { return make<TransportRejection, Kind::StaleSpectrum>(); }
  static TransportRejection resolvent_response() { return make<TransportRejection, Kind::ResolventResponse>(); }
  static TransportRejection not_below_spectrum() { return make<TransportRejection, Kind::NotBelowSpectrum>(); }

  friend bool operator==(const TransportRejection&, const TransportRejection&) = default;
};

// The error of the transport checks. A WideError converts into Arithmetic,
// so WideError results pass on with QUORVATRINE_TRY.
class TransportError
    : public errors::Variant<kinds::TransportError, errors::None, errors::None, errors::None,
                             errors::Wraps<TransportRejection>, errors::Wraps<WideError>,
                             errors::Wraps<EliminationError>, errors::Wraps<ProjectionError>, errors::None> {
 public:
  using Kind = kinds::TransportError;
  using Variant::Variant;

  TransportError(WideError error) : TransportError(arithmetic(error)) {}

  static TransportError dimension_mismatch() { return make<TransportError, Kind::DimensionMismatch>(); }
  static TransportError short_workspace() { return make<TransportError, Kind::ShortWorkspace>(); }
  static TransportError shift_is_eigenvalue() { return make<TransportError, Kind::ShiftIsEigenvalue>(); }
  static TransportError rejected(TransportRejection reason) {
    return make<TransportError, Kind::Rejected>(errors::Wraps<TransportRejection>{reason});
  }
  static TransportError arithmetic(WideError error) {
    return make<TransportError, Kind::Arithmetic>(errors::Wraps<WideError>{error});
  }
  static TransportError elimination(EliminationError error) {
    return make<TransportError, Kind::Elimination>(errors::Wraps<EliminationError>{std::move(error)});
  }
  static TransportError projection(ProjectionError error) {
    return make<TransportError, Kind::Projection>(errors::Wraps<ProjectionError>{std::move(error)});
  }
  static TransportError invariant() { return make<TransportError, Kind::Invariant>(); }

  // The wrapped value of the matching kind.
  const TransportRejection& rejection() const { return inner<Kind::Rejected>(); }
  WideError arithmetic_error() const { return inner<Kind::Arithmetic>(); }
  const EliminationError& elimination_error() const { return inner<Kind::Elimination>(); }
  const ProjectionError& projection_error() const { return inner<Kind::Projection>(); }

  std::string message() const;

  friend bool operator==(const TransportError&, const TransportError&) = default;
};

class SelfAdjointOperator;

namespace spectral_transport {
// Whether G·B = Bᵀ·G exactly: the witness, or Rejected(NotSelfAdjoint); a
// shape that does not fit the metric is Arithmetic(DimensionMismatch).
Result<SelfAdjointOperator, TransportError> check_self_adjoint_operator(const Rational128Matrix& operator_matrix,
                                                                         const PreparedMetric& metric);
}  // namespace spectral_transport

// An operator B with the metric G in which it is self-adjoint; made only by
// check_self_adjoint_operator. A small read-only value, copied freely.
class SelfAdjointOperator {
 public:
  // B (named for the operator it holds; `operator` is reserved in C++).
  const Rational128Matrix& operator_matrix() const { return operator_; }
  const PreparedMetric& metric() const { return metric_; }
  std::size_t order() const { return operator_.rows(); }

 private:
  SelfAdjointOperator(const Rational128Matrix& matrix, const PreparedMetric& metric)
      : operator_(matrix), metric_(metric) {}
  friend Result<SelfAdjointOperator, TransportError> spectral_transport::check_self_adjoint_operator(
      const Rational128Matrix&, const PreparedMetric&);

  Rational128Matrix operator_;
  PreparedMetric metric_;
};

// The evidence of a rank-one transport: B_c·T − T·B_d = g·uᵀ and Tᵀ·t = u,
// T with its claimed metric adjoint.
struct RankOneTransportInput {
  SelfAdjointOperator domain;
  SelfAdjointOperator codomain;
  Rational128Matrix map;
  Rational128Matrix adjoint;
  std::span<const Rational128> generator;
  std::span<const Rational128> source;
  std::span<const Rational128> transported_source;
};

class RankOneTransport;

// det(B_d − s·I), det(B_c − s·I) and their difference.
struct TransportDeterminants {
  Rational128 domain;
  Rational128 codomain;
  Rational128 adjugate_contraction;
  friend bool operator==(const TransportDeterminants&, const TransportDeterminants&) = default;
};

namespace spectral_transport {
// Verifies the evidence; `integers` needs n·n entries for T's invertibility.
Result<RankOneTransport, TransportError> check_rank_one_transport(RankOneTransportInput input,
                                                                  std::span<i128> integers);
// The two determinants at s, with (n+1)² rationals and (n+1)² + (n+1)
// integers of scratch; Invariant if the bordered determinant disagrees.
Result<TransportDeterminants, TransportError> check_transport_determinants(RankOneTransport transport,
                                                                           const Rational128& shift,
                                                                           std::span<Rational128> rationals,
                                                                           std::span<i128> integers);
}  // namespace spectral_transport

// Transport evidence that check_rank_one_transport accepted, kept whole.
class RankOneTransport {
 public:
  const RankOneTransportInput& input() const { return input_; }

 private:
  explicit RankOneTransport(const RankOneTransportInput& input) : input_(input) {}
  friend Result<RankOneTransport, TransportError> spectral_transport::check_rank_one_transport(RankOneTransportInput,
                                                                                               std::span<i128>);

  RankOneTransportInput input_;
};

}  // namespace quorvatrine
