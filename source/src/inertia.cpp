#include "inertia.hpp"

#include <optional>
#include <utility>

#include "support/fault.hpp"

namespace quorvatrine {

void debug_write(debug::Writer& out, const Inertia& inertia) {
  out.record("Inertia", debug::field("positive", inertia.positive), debug::field("negative", inertia.negative),
             debug::field("zero", inertia.zero));
}

std::string InertiaError::message() const {
  switch (kind()) {
    case Kind::NotSquare:
      return "matrix must be square";
    case Kind::NotSymmetric:
      return "matrix must be symmetric";
    case Kind::InsufficientWorkspace:
      return std::string(variant_name(scratch())) + " requires " + int128::to_decimal(u128{required()}) +
             " entries, got " + int128::to_decimal(u128{available()});
    case Kind::Arithmetic:
      return "congruence arithmetic failed: " + arithmetic_error().message();
    case Kind::IndependentRank:
      return "independent rank failed: " + elimination_error().message();
    case Kind::Rejected:
      return "congruence certificate rejected: " + debug_text(rejection());
  }
  throw InternalFault("unknown InertiaError");
}

namespace inertia {
namespace {

Failure<InertiaError> short_slice(CongruenceScratch scratch, std::size_t required, std::size_t available) {
  return fail(InertiaError::insufficient_workspace(scratch, required, available));
}

// n² and 2n for order n, or IndependentRank(SizeOverflow).
struct OrderSizes {
  std::size_t n = 0;
  std::size_t square = 0;
  std::size_t twice = 0;
};

Result<OrderSizes, InertiaError> order_sizes(std::size_t n) {
  auto square = sizes::product(n, n);
  auto twice = sizes::sum(n, n);
  if (!square || !twice) return fail(InertiaError::independent_rank(EliminationError::size_overflow()));
  return OrderSizes{n, *square, *twice};
}

// The first checks of both operations: a square, exactly symmetric form
// whose workspace sizes fit.
Result<OrderSizes, InertiaError> symmetric_order(const Rational128Matrix& form) {
  if (form.stored_rows() != form.stored_cols()) return fail(InertiaError::not_square());
  if (!form.is_symmetric()) return fail(InertiaError::not_symmetric());
  return order_sizes(form.rows());
}

Result<void, InertiaError> check_rank_workspace(const RankWorkspace& rank, const OrderSizes& lengths) {
  if (rank.integers.size() < lengths.square) {
    return short_slice(CongruenceScratch::Integer, lengths.square, rank.integers.size());
  }
  if (rank.indices.size() < lengths.twice) {
    return short_slice(CongruenceScratch::Index, lengths.twice, rank.indices.size());
  }
  if (rank.rationals.size() < lengths.square) {
    return short_slice(CongruenceScratch::Rational, lengths.square, rank.rationals.size());
  }
  return {};
}

// a − b·c with the checked operations (b·c is not formed when a factor is
// zero, and a zero product is not subtracted).
Result<Rational128, WideError> minus_product(const Rational128& a, const Rational128& b, const Rational128& c) {
  Rational128 product = QUORVATRINE_TRY(b.checked_mul(c));
  return a.checked_sub(product);
}

// The elimination state: the working matrix W and the outputs, all n x n
// row-major where square.
class Congruence {
 public:
  Congruence(std::size_t n, std::span<Rational128> work, std::span<Rational128> lower,
             std::span<std::size_t> permutation, std::span<PivotBlock> pivots)
      : n_(n), work_(work), lower_(lower), permutation_(permutation), pivots_(pivots) {}

  void initialise(const Rational128Matrix& form) {
    for (std::size_t u = 0; u < n_; ++u) {
      for (std::size_t j = 0; j < n_; ++j) {
        lower(u, j) = u == j ? Rational128::ONE : Rational128::ZERO;
        w(u, j) = form.at(u, j);
      }
      pivots_[u] = PivotBlock::zero();
      permutation_[u] = u;
    }
  }

  Result<void, WideError> factor() {
    std::size_t i = 0;
    while (i < n_) {
      std::optional<std::size_t> diagonal = first_nonzero_diagonal(i);
      if (diagonal) {
        exchange(i, *diagonal, i);
        const Rational128 pivot = w(i, i);
        pivots_[i] = PivotBlock::scalar(pivot);
        QUORVATRINE_TRY(eliminate(i, i + 1, pivot));
        i += 1;
        continue;
      }
      std::optional<std::pair<std::size_t, std::size_t>> pair = first_nonzero_pair(i);
      if (!pair) return {};
      exchange(i, pair->first, i);
      exchange(i + 1, pair->second, i);
      const Rational128 coupling = w(i, i + 1);
      ensure(!coupling.is_zero(), "pair pivot without a coupling");
      pivots_[i] = PivotBlock::zero_diagonal_pair(coupling);
      pivots_[i + 1] = PivotBlock::pair_continuation();
      QUORVATRINE_TRY(eliminate(i, i + 2, coupling));
      i += 2;
    }
    return {};
  }

 private:
  Rational128& w(std::size_t row, std::size_t col) { return work_[row * n_ + col]; }
  Rational128& lower(std::size_t row, std::size_t col) { return lower_[row * n_ + col]; }

  std::optional<std::size_t> first_nonzero_diagonal(std::size_t from) {
    for (std::size_t j = from; j < n_; ++j) {
      if (!w(j, j).is_zero()) return j;
    }
    return std::nullopt;
  }

  std::optional<std::pair<std::size_t, std::size_t>> first_nonzero_pair(std::size_t from) {
    for (std::size_t g = from; g < n_; ++g) {
      for (std::size_t l = g + 1; l < n_; ++l) {
        if (!w(g, l).is_zero()) return std::pair{g, l};
      }
    }
    return std::nullopt;
  }

  // Exchanges positions a and b: rows and columns of W, the written columns
  // t < i of the lower factor, and the permutation.
  void exchange(std::size_t a, std::size_t b, std::size_t i) {
    if (a == b) return;
    for (std::size_t c = 0; c < n_; ++c) std::swap(w(a, c), w(b, c));
    for (std::size_t r = 0; r < n_; ++r) std::swap(w(r, a), w(r, b));
    for (std::size_t t = 0; t < i; ++t) std::swap(lower(a, t), lower(b, t));
    std::swap(permutation_[a], permutation_[b]);
  }

  // Eliminates the block [s, e) (a scalar pivot p, or for e = s + 2 the
  // pair [[0, p], [p, 0]]) from the rows below it: multipliers into the
  // lower factor, then the Schur complement on the upper triangle, mirrored.
  Result<void, WideError> eliminate(std::size_t s, std::size_t e, const Rational128& p) {
    if (e >= n_) return {};
    bool pair = e == s + 2;
    for (std::size_t f = e; f < n_; ++f) {
      lower(f, s) = QUORVATRINE_TRY(w(f, pair ? s + 1 : s).checked_div(p));
      if (pair) lower(f, s + 1) = QUORVATRINE_TRY(w(f, s).checked_div(p));
    }
    for (std::size_t f = e; f < n_; ++f) {
      for (std::size_t t = f; t < n_; ++t) {
        Rational128 value = w(f, t);
        for (std::size_t k = s; k < e; ++k) value = QUORVATRINE_TRY(minus_product(value, lower(f, k), w(k, t)));
        w(f, t) = value;
        w(t, f) = value;
      }
    }
    return {};
  }

  std::size_t n_;
  std::span<Rational128> work_;
  std::span<Rational128> lower_;
  std::span<std::size_t> permutation_;
  std::span<PivotBlock> pivots_;
};

// Structure checks of a certificate of order n (permutation, triangle of
// the lower factor, pivot walk); the counts on success.
Result<CongruenceVerdict, InertiaError> check_structure(const CongruenceCertificate& certificate, std::size_t n) {
  auto lower = [&](std::size_t row, std::size_t col) -> const Rational128& { return certificate.lower[row * n + col]; };
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t index = certificate.permutation[i];
    if (index >= n) return CongruenceVerdict::rejected(CongruenceRejection::permutation());
    for (std::size_t k = 0; k < i; ++k) {
      if (certificate.permutation[k] == index) return CongruenceVerdict::rejected(CongruenceRejection::permutation());
    }
    if (lower(i, i) != Rational128::ONE) return CongruenceVerdict::rejected(CongruenceRejection::lower_factor());
    for (std::size_t t = i + 1; t < n; ++t) {
      if (!lower(i, t).is_zero()) return CongruenceVerdict::rejected(CongruenceRejection::lower_factor());
    }
  }

  Inertia counts;
  std::size_t k = 0;
  while (k < n) {
    const PivotBlock& block = certificate.pivots[k];
    switch (block.kind()) {
      case PivotBlock::Kind::Scalar:
        if (block.value().is_zero()) return CongruenceVerdict::rejected(CongruenceRejection::pivot_blocks());
        ++(block.value() > Rational128::ZERO ? counts.positive : counts.negative);
        k += 1;
        break;
      case PivotBlock::Kind::ZeroDiagonalPair:
        if (block.value().is_zero() || k + 1 >= n ||
            certificate.pivots[k + 1].kind() != PivotBlock::Kind::PairContinuation) {
          return CongruenceVerdict::rejected(CongruenceRejection::pivot_blocks());
        }
        if (!lower(k + 1, k).is_zero()) return CongruenceVerdict::rejected(CongruenceRejection::lower_factor());
        ++counts.positive;
        ++counts.negative;
        k += 2;
        break;
      case PivotBlock::Kind::PairContinuation:
        return CongruenceVerdict::rejected(CongruenceRejection::pivot_blocks());
      case PivotBlock::Kind::Zero:
        for (std::size_t m = k; m < n; ++m) {
          if (certificate.pivots[m].kind() != PivotBlock::Kind::Zero) {
            return CongruenceVerdict::rejected(CongruenceRejection::pivot_blocks());
          }
        }
        for (std::size_t m = k; m < n; ++m) {
          for (std::size_t t = k; t < m; ++t) {
            if (!lower(m, t).is_zero()) return CongruenceVerdict::rejected(CongruenceRejection::lower_factor());
          }
        }
        counts.zero = n - k;
        k = n;
        break;
    }
  }
  return CongruenceVerdict::verified(counts);
}

// acc + (a·b)·c with the checked operations.
Result<Rational128, WideError> plus_product(const Rational128& acc, const Rational128& a, const Rational128& b,
                                            const Rational128& c) {
  Rational128 first = QUORVATRINE_TRY(a.checked_mul(b));
  Rational128 second = QUORVATRINE_TRY(first.checked_mul(c));
  return acc.checked_add(second);
}

// Rebuilds (L D Lᵀ)[h][s] over the lower triangle, rows outer, block by
// block up to the first Zero, and compares it with
// A[permutation[h]][permutation[s]].
Result<CongruenceVerdict, InertiaError> check_reconstruction(const Rational128Matrix& form,
                                                             const CongruenceCertificate& certificate, std::size_t n,
                                                             std::size_t nonzero_positions) {
  auto lower = [&](std::size_t row, std::size_t col) -> const Rational128& { return certificate.lower[row * n + col]; };
  for (std::size_t h = 0; h < n; ++h) {
    for (std::size_t s = 0; s <= h; ++s) {
      Rational128 acc = Rational128::ZERO;
      for (std::size_t k = 0; k < nonzero_positions;) {
        const PivotBlock& block = certificate.pivots[k];
        const Rational128& d = block.value();
        if (block.kind() == PivotBlock::Kind::Scalar) {
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, plus_product(acc, d, lower(h, k), lower(s, k)));
          k += 1;
        } else {
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, plus_product(acc, d, lower(h, k), lower(s, k + 1)));
          acc = QUORVATRINE_TRY_AS(InertiaError::arithmetic, plus_product(acc, d, lower(h, k + 1), lower(s, k)));
          k += 2;
        }
      }
      std::size_t row = certificate.permutation[h];
      std::size_t column = certificate.permutation[s];
      if (acc != form.at(row, column)) {
        return CongruenceVerdict::rejected(CongruenceRejection::reconstruction(row, column));
      }
    }
  }
  return CongruenceVerdict::verified({});
}

}  // namespace

Result<CongruenceWorkspaceSize, InertiaError> congruence_workspace_size(std::size_t order) {
  OrderSizes lengths = QUORVATRINE_TRY(order_sizes(order));
  return CongruenceWorkspaceSize{order, lengths.square, order,
                                 RankWorkspaceSize{lengths.square, lengths.twice, lengths.square}};
}

Result<CongruenceFactor, InertiaError> symmetric_congruence_into(const Rational128Matrix& form,
                                                                 CongruenceOutput outputs, RankWorkspace rank) {
  OrderSizes lengths = QUORVATRINE_TRY(symmetric_order(form));
  std::size_t n = lengths.n;
  if (outputs.permutation.size() < n) return short_slice(CongruenceScratch::Permutation, n, outputs.permutation.size());
  if (outputs.lower.size() < lengths.square) {
    return short_slice(CongruenceScratch::LowerFactor, lengths.square, outputs.lower.size());
  }
  if (outputs.pivots.size() < n) return short_slice(CongruenceScratch::PivotBlocks, n, outputs.pivots.size());
  QUORVATRINE_TRY(check_rank_workspace(rank, lengths));

  std::span<std::size_t> permutation = outputs.permutation.first(n);
  std::span<Rational128> lower = outputs.lower.first(lengths.square);
  std::span<PivotBlock> pivots = outputs.pivots.first(n);
  Congruence congruence(n, rank.rationals.first(lengths.square), lower, permutation, pivots);
  congruence.initialise(form);
  QUORVATRINE_TRY_AS(InertiaError::arithmetic, congruence.factor());

  CongruenceCertificate certificate{permutation, lower, pivots};
  CongruenceVerdict verdict = QUORVATRINE_TRY(check_congruence(form, certificate, rank));
  if (!verdict.is_verified()) return fail(InertiaError::rejected(verdict.rejection()));
  return CongruenceFactor(verdict.inertia(), certificate);
}

Result<CongruenceVerdict, InertiaError> check_congruence(const Rational128Matrix& form,
                                                         const CongruenceCertificate& certificate, RankWorkspace rank) {
  OrderSizes lengths = QUORVATRINE_TRY(symmetric_order(form));
  std::size_t n = lengths.n;
  if (certificate.permutation.size() != n || certificate.lower.size() != lengths.square ||
      certificate.pivots.size() != n) {
    return CongruenceVerdict::rejected(CongruenceRejection::shape());
  }
  auto structure = check_structure(certificate, n);
  if (!structure || !structure->is_verified()) return structure;
  Inertia counts = structure->inertia();

  QUORVATRINE_TRY(check_rank_workspace(rank, lengths));
  auto rebuilt = check_reconstruction(form, certificate, n, n - counts.zero);
  if (!rebuilt || !rebuilt->is_verified()) return rebuilt;

  RankCertificate independent =
      QUORVATRINE_TRY_AS(InertiaError::independent_rank, elimination::rank_with_certificate(form, rank));
  if (counts.positive + counts.negative != independent.rank()) {
    return CongruenceVerdict::rejected(CongruenceRejection::rank_mismatch());
  }
  return CongruenceVerdict::verified(counts);
}

}  // namespace inertia
}  // namespace quorvatrine
