#include "inertia.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "fraction_free.hpp"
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

using fraction_free::ExactDivisor;
using fraction_free::NARROW_BITS;
using int128::bit_length;
using int128::PRODUCT_BITS;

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

// numerator / denominator in lowest terms, the denominator nonzero and both
// below 2^127 in magnitude.
Rational128 ratio(i128 numerator, i128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return Rational128::create(numerator, denominator).value();
}

// The working matrix of a congruence in integers. After the leading
// positions [0, k) are eliminated, the working matrix on the positions from
// k on is B / (S·D): S the least common multiple of the form's denominators
// and D the determinant of the eliminated leading block of S·P A Pᵀ (1 at
// first), so that every B is a minor of S·P A Pᵀ and stays as small as the
// form allows. A scalar pivot P = B(k, k) updates B(f, t) to
// (P·B(f, t) − B(f, k)·B(k, t)) / D and D to P. A zero-diagonal pair with
// coupling γ = B(k, k + 1) updates B(f, t) to −γ·N / D², N = γ·B(f, t) −
// B(f, k + 1)·B(k, t) − B(f, k)·B(k + 1, t), and D to −γ² / D. Every
// division is exact.
//
// The bounds below let the callers prove that the checked rational steps
// they stand for cannot overflow: every such step of position k works on
// values whose numerators and denominators, brought to the common
// denominator M = S·D·P (or S·D·γ), are the products and differences of B
// formed here and M itself.
class IntegerSchur {
 public:
  IntegerSchur(std::size_t n, std::span<i128> cells) : n_(n), cells_{cells.data(), n} {}

  // Loads B = S·A(order[u], order[j]) (the identity order when `order` is
  // empty); false when S or an entry would not be narrow.
  bool load(const Rational128Matrix& form, std::span<const std::size_t> order) {
    auto position = [&](std::size_t u) { return order.empty() ? u : order[u]; };
    u128 scale = 1;
    for (std::size_t u = 0; u < n_; ++u) {
      for (std::size_t j = 0; j < n_; ++j) {
        if (!fraction_free::narrow_multiple(scale, form.at(position(u), position(j)).denominator())) return false;
      }
    }
    scale_ = static_cast<i128>(scale);
    for (std::size_t u = 0; u < n_; ++u) {
      for (std::size_t j = 0; j < n_; ++j) {
        const Rational128& entry = form.at(position(u), position(j));
        auto scaled = int128::mul(entry.numerator(), fraction_free::scale_of(scale_, entry.denominator()));
        if (!scaled) return false;
        cells_.set(u, j, *scaled);
        active_ |= int128::magnitude(*scaled);
      }
    }
    entry_bits_ = bit_length(active_);
    return true;
  }

  // B is symmetric, and its steps keep only the upper triangle up to date:
  // every entry is read from there.
  i128 at(std::size_t f, std::size_t t) const { return f <= t ? cells_.get(f, t) : cells_.get(t, f); }

  // Exchanges positions a and b, neither eliminated: rows and columns of
  // B. Of the lower triangle the exchange moves into the upper one only
  // entries whose row and column are both from the smaller position on, so
  // those are brought up to date first.
  void exchange(std::size_t a, std::size_t b) {
    if (a == b) return;
    if (stale_) fraction_free::mirror_upper(cells_, n_, std::min(a, b));
    stale_ = false;
    for (std::size_t c = 0; c < n_; ++c) std::swap(cells_.data[a * n_ + c], cells_.data[b * n_ + c]);
    for (std::size_t r = 0; r < n_; ++r) std::swap(cells_.data[r * n_ + a], cells_.data[r * n_ + b]);
  }

  // Whether the checked steps eliminating a scalar pivot P (or a pair with
  // coupling P) cannot overflow: the entries from the pivot on narrow (for
  // a pair one bit less, as its N sums three products), S·D·P below 2^126.
  // For a pair, the next B must fit as well.
  bool scalar_fits(i128 pivot) const {
    return bit_length(active_) <= NARROW_BITS && denominator_bits(pivot) <= PRODUCT_BITS;
  }
  bool pair_fits(i128 coupling) const {
    int entry_bits = bit_length(active_);
    if (entry_bits >= NARROW_BITS || denominator_bits(coupling) > PRODUCT_BITS ||
        bits(coupling) + 2 * entry_bits + 2 > PRODUCT_BITS || 2 * bits(previous_) > PRODUCT_BITS) {
      return false;
    }
    auto next = next_determinant(coupling);
    return next && bits(scale_) + bits(*next) <= PRODUCT_BITS;
  }
  // Whether, in addition, the checked rebuild of L D Lᵀ cannot overflow
  // across the pivot: its running sums, brought to M, stay below
  // (|A'|·|D| + |B|)·|P| < 2^limit_bits, A' = S·A. A scalar pivot needs
  // PRODUCT_BITS, a pair one bit less, as its two terms follow each other.
  bool rebuild_fits(i128 pivot, int limit_bits) const {
    int before = std::max(entry_bits_ + bits(previous_), bit_length(active_)) + 1;
    return before + bits(pivot) <= limit_bits;
  }

  // P / (S·D) or γ / (S·D): the pivot value of the rational steps.
  Rational128 value(i128 pivot) const { return ratio(pivot, denominator()); }
  // S·D, the denominator of the working matrix.
  i128 denominator() const { return scale_ * previous_; }
  // Whether `claimed` is P / (S·D).
  bool is_value(i128 pivot, const Rational128& claimed) const {
    return fraction_free::same_value(pivot, denominator(), claimed);
  }

  // Eliminates the scalar pivot at k; scalar_fits must hold.
  void scalar_step(std::size_t k) {
    i128 pivot = at(k, k);
    auto written = fraction_free::narrow_step<fraction_free::Block::Upper>(cells_, n_, n_, k, k,
                                                                            ExactDivisor(previous_), active_);
    ensure(written.has_value(), "congruence update not divisible by the previous pivot");
    active_ = *written;
    previous_ = pivot;
    stale_ = true;
  }

  // Eliminates the zero-diagonal pair at k, k + 1; pair_fits must hold.
  void pair_step(std::size_t k) {
    i128 coupling = at(k, k + 1);
    ExactDivisor square(previous_ * previous_);
    u128 written = 0;
    for (std::size_t f = k + 2; f < n_; ++f) {
      for (std::size_t t = f; t < n_; ++t) {
        // Each product is below 2^124, N below 2^126 and γ·N below 2^127.
        i128 sum = int128::narrow_product(coupling, at(f, t)) -
                   int128::narrow_product(at(f, k + 1), at(k, t)) -
                   int128::narrow_product(at(f, k), at(k + 1, t));
        i128 quotient;
        ensure(square.divide(-(coupling * sum), quotient), "congruence update not divisible by the previous pivot");
        cells_.set(f, t, quotient);
        written |= int128::magnitude(quotient);
      }
    }
    active_ = written;
    previous_ = *next_determinant(coupling);
    stale_ = true;
  }

 private:
  static int bits(i128 value) { return bit_length(int128::magnitude(value)); }
  int denominator_bits(i128 pivot) const { return bits(scale_) + bits(previous_) + bits(pivot); }

  // −γ² / D, the determinant after the pair; γ is narrow, so γ² fits.
  std::optional<i128> next_determinant(i128 coupling) const {
    return int128::quotient_if_divisible(-(coupling * coupling), previous_);
  }

  std::size_t n_;
  fraction_free::IntegerCells cells_;
  i128 scale_ = 1;
  i128 previous_ = 1;
  // The bitwise or of the magnitudes of B on the positions not yet
  // eliminated, and the bit length of S·A's largest entry.
  u128 active_ = 0;
  int entry_bits_ = 0;
  // Whether the lower triangle of the positions not yet eliminated lags the upper.
  bool stale_ = false;
};

// The elimination state: the working matrix W and the outputs, all n x n
// row-major where square, and the integers the leading positions are
// factored in.
class Congruence {
 public:
  Congruence(std::size_t n, std::span<Rational128> work, std::span<i128> integers, std::span<Rational128> lower,
             std::span<std::size_t> permutation, std::span<PivotBlock> pivots)
      : n_(n), work_(work), integers_(integers), lower_(lower), permutation_(permutation), pivots_(pivots) {}

  void initialise() {
    for (std::size_t u = 0; u < n_; ++u) {
      for (std::size_t j = 0; j < n_; ++j) lower(u, j) = u == j ? Rational128::ONE : Rational128::ZERO;
      pivots_[u] = PivotBlock::zero();
      permutation_[u] = u;
    }
  }

  Result<void, WideError> factor(const Rational128Matrix& form) {
    std::optional<std::size_t> from = integer_prefix(form);
    if (!from) return {};
    std::size_t i = *from;
    auto nonzero = [&](std::size_t f, std::size_t t) { return !w(f, t).is_zero(); };
    while (i < n_) {
      std::optional<std::size_t> diagonal = first_nonzero_diagonal(i, nonzero);
      if (diagonal) {
        exchange(i, *diagonal, i);
        const Rational128 pivot = w(i, i);
        pivots_[i] = PivotBlock::scalar(pivot);
        QUORVATRINE_TRY(eliminate(i, i + 1, pivot));
        i += 1;
        continue;
      }
      std::optional<std::pair<std::size_t, std::size_t>> pair = first_nonzero_pair(i, nonzero);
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

  // The steps below in integers, as long as the rational steps they stand
  // for provably cannot overflow: the same pivots (B and W vanish together),
  // the same exchanges, and the factors P / (S·D), B(f, k) / P and
  // B(f, k + 1) / γ, B(f, k) / γ reduced. Nothing when that finished the
  // factorisation; else the position from which the rational steps go on,
  // with W holding the working matrix from there.
  std::optional<std::size_t> integer_prefix(const Rational128Matrix& form) {
    IntegerSchur schur(n_, integers_);
    if (!schur.load(form, {})) {
      for (std::size_t u = 0; u < n_; ++u) {
        for (std::size_t j = 0; j < n_; ++j) w(u, j) = form.at(u, j);
      }
      return 0;
    }
    auto nonzero = [&](std::size_t f, std::size_t t) { return schur.at(f, t) != 0; };
    std::size_t i = 0;
    while (i < n_) {
      std::optional<std::size_t> diagonal = first_nonzero_diagonal(i, nonzero);
      if (diagonal) {
        i128 pivot = schur.at(*diagonal, *diagonal);
        if (!schur.scalar_fits(pivot)) return hand_over(schur, i);
        schur.exchange(i, *diagonal);
        exchange_factors(i, *diagonal, i);
        pivots_[i] = PivotBlock::scalar(schur.value(pivot));
        for (std::size_t f = i + 1; f < n_; ++f) lower(f, i) = ratio(schur.at(f, i), pivot);
        schur.scalar_step(i);
        i += 1;
        continue;
      }
      std::optional<std::pair<std::size_t, std::size_t>> pair = first_nonzero_pair(i, nonzero);
      if (!pair) return std::nullopt;
      i128 coupling = schur.at(pair->first, pair->second);
      if (!schur.pair_fits(coupling)) return hand_over(schur, i);
      schur.exchange(i, pair->first);
      exchange_factors(i, pair->first, i);
      schur.exchange(i + 1, pair->second);
      exchange_factors(i + 1, pair->second, i);
      pivots_[i] = PivotBlock::zero_diagonal_pair(schur.value(coupling));
      pivots_[i + 1] = PivotBlock::pair_continuation();
      for (std::size_t f = i + 2; f < n_; ++f) {
        lower(f, i) = ratio(schur.at(f, i + 1), coupling);
        lower(f, i + 1) = ratio(schur.at(f, i), coupling);
      }
      schur.pair_step(i);
      i += 2;
    }
    return std::nullopt;
  }

  // W = B / (S·D) on the positions from i on, the only ones the rational
  // steps read.
  std::size_t hand_over(const IntegerSchur& schur, std::size_t i) {
    for (std::size_t f = i; f < n_; ++f) {
      for (std::size_t t = i; t < n_; ++t) w(f, t) = ratio(schur.at(f, t), schur.denominator());
    }
    return i;
  }

  template <class Nonzero>
  std::optional<std::size_t> first_nonzero_diagonal(std::size_t from, Nonzero nonzero) {
    for (std::size_t j = from; j < n_; ++j) {
      if (nonzero(j, j)) return j;
    }
    return std::nullopt;
  }

  template <class Nonzero>
  std::optional<std::pair<std::size_t, std::size_t>> first_nonzero_pair(std::size_t from, Nonzero nonzero) {
    for (std::size_t g = from; g < n_; ++g) {
      for (std::size_t l = g + 1; l < n_; ++l) {
        if (nonzero(g, l)) return std::pair{g, l};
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
    exchange_factors(a, b, i);
  }
  void exchange_factors(std::size_t a, std::size_t b, std::size_t i) {
    if (a == b) return;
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
  std::span<i128> integers_;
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

// The number of leading rows of the rebuild below that provably match P A Pᵀ
// without an overflow. The certificate is replayed in integers on S·P A Pᵀ
// with its own permutation and blocks: while each pivot value and each
// column of the lower factor equals the one the replay derives, the running
// sums of the rebuild of (h, s) are A(h, s) minus the working matrix at the
// positions reached, down to A(h, s) itself, and the replay's bounds keep
// every checked step of rows up to that block below 2^127. Rows past the
// trailing zero block match as long as the replay's working matrix there is
// zero. The first block that does not match or fit ends the proof there.
std::size_t proven_rows(const Rational128Matrix& form, const CongruenceCertificate& certificate, std::size_t n,
                        std::size_t nonzero_positions, std::span<i128> integers) {
  IntegerSchur schur(n, integers);
  if (!schur.load(form, certificate.permutation)) return 0;
  auto lower = [&](std::size_t row, std::size_t col) -> const Rational128& { return certificate.lower[row * n + col]; };
  std::size_t k = 0;
  while (k < nonzero_positions) {
    const PivotBlock& block = certificate.pivots[k];
    if (block.kind() == PivotBlock::Kind::Scalar) {
      i128 pivot = schur.at(k, k);
      if (pivot == 0 || !schur.scalar_fits(pivot) || !schur.rebuild_fits(pivot, PRODUCT_BITS) ||
          !schur.is_value(pivot, block.value())) {
        return k;
      }
      for (std::size_t h = k + 1; h < n; ++h) {
        if (!fraction_free::same_value(schur.at(h, k), pivot, lower(h, k))) return k;
      }
      schur.scalar_step(k);
      k += 1;
      continue;
    }
    i128 coupling = schur.at(k, k + 1);
    if (coupling == 0 || schur.at(k, k) != 0 || schur.at(k + 1, k + 1) != 0 || !schur.pair_fits(coupling) ||
        !schur.rebuild_fits(coupling, PRODUCT_BITS - 1) || !schur.is_value(coupling, block.value())) {
      return k;
    }
    for (std::size_t h = k + 2; h < n; ++h) {
      if (!fraction_free::same_value(schur.at(h, k + 1), coupling, lower(h, k)) ||
          !fraction_free::same_value(schur.at(h, k), coupling, lower(h, k + 1))) {
        return k;
      }
    }
    schur.pair_step(k);
    k += 2;
  }
  for (std::size_t h = nonzero_positions; h < n; ++h) {
    for (std::size_t s = nonzero_positions; s <= h; ++s) {
      if (schur.at(h, s) != 0) return h;
    }
  }
  return n;
}

// x·y with the checked product; x·1 is x and needs none.
Result<Rational128, WideError> times(const Rational128& x, const Rational128& y) {
  if (y == Rational128::ONE) return x;
  return x.checked_mul(y);
}

// Whether two spans share an element.
bool overlaps(std::span<const Rational128> a, std::span<const Rational128> b) {
  std::less<const Rational128*> before;
  return !a.empty() && !b.empty() && before(a.data(), b.data() + b.size()) && before(b.data(), a.data() + a.size());
}

// Rebuilds (L D Lᵀ)[h][s] over the lower triangle, rows outer, block by
// block up to the first Zero (a scalar d contributes (d·L(h, k))·L(s, k); a
// pair c first (c·L(h, k))·L(s, k + 1), then (c·L(h, k + 1))·L(s, k)), and
// compares it with A[permutation[h]][permutation[s]].
// The rows proven_rows vouches for are skipped. Each row's d·L(h, k) are
// formed first, all of them: an overflow among them ends the rebuild at the
// same row whichever entry needs it. They are kept in the rational scratch,
// unless that is storage of the lower factor, and formed again where used
// then. Terms with k > s vanish, as L is zero above its diagonal.
Result<CongruenceVerdict, InertiaError> check_reconstruction(const Rational128Matrix& form,
                                                             const CongruenceCertificate& certificate, std::size_t n,
                                                             std::size_t nonzero_positions, RankWorkspace rank) {
  auto lower = [&](std::size_t row, std::size_t col) -> const Rational128& { return certificate.lower[row * n + col]; };
  std::size_t first = proven_rows(form, certificate, n, nonzero_positions, rank.integers);
  std::span<Rational128> scaled = rank.rationals.first(n);
  const bool keep = !overlaps(scaled, certificate.lower);
  // d·L(h, k), d the value of the block that position k belongs to.
  auto scaled_entry = [&](std::size_t h, std::size_t k) -> Result<Rational128, WideError> {
    bool continuation = certificate.pivots[k].kind() == PivotBlock::Kind::PairContinuation;
    return certificate.pivots[continuation ? k - 1 : k].value().checked_mul(lower(h, k));
  };
  // The first column of row h whose rebuilt entry differs, if any.
  auto rebuild = [&](std::size_t h) -> Result<std::optional<std::size_t>, WideError> {
    for (std::size_t k = 0; k < nonzero_positions; ++k) {
      Rational128 product = QUORVATRINE_TRY(scaled_entry(h, k));
      if (keep) scaled[k] = product;
    }
    for (std::size_t s = 0; s <= h; ++s) {
      Rational128 acc = Rational128::ZERO;
      // Adds (d·L(h, k))·L(s, j).
      auto add_term = [&](std::size_t k, std::size_t j) -> Result<void, WideError> {
        Rational128 left = keep ? scaled[k] : QUORVATRINE_TRY(scaled_entry(h, k));
        acc = QUORVATRINE_TRY(acc.checked_add(QUORVATRINE_TRY(times(left, lower(s, j)))));
        return {};
      };
      for (std::size_t k = 0; k < nonzero_positions && k <= s;) {
        if (certificate.pivots[k].kind() == PivotBlock::Kind::Scalar) {
          QUORVATRINE_TRY(add_term(k, k));
          k += 1;
        } else {
          QUORVATRINE_TRY(add_term(k, k + 1));
          QUORVATRINE_TRY(add_term(k + 1, k));
          k += 2;
        }
      }
      if (acc != form.at(certificate.permutation[h], certificate.permutation[s])) return std::optional(s);
    }
    return std::optional<std::size_t>();
  };
  for (std::size_t h = first; h < n; ++h) {
    std::optional<std::size_t> differs = QUORVATRINE_TRY_AS(InertiaError::arithmetic, rebuild(h));
    if (differs) {
      return CongruenceVerdict::rejected(
          CongruenceRejection::reconstruction(certificate.permutation[h], certificate.permutation[*differs]));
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
  Congruence congruence(n, rank.rationals.first(lengths.square), rank.integers.first(lengths.square), lower,
                        permutation, pivots);
  congruence.initialise();
  QUORVATRINE_TRY_AS(InertiaError::arithmetic, congruence.factor(form));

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
  auto rebuilt = check_reconstruction(form, certificate, n, n - counts.zero, rank);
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
