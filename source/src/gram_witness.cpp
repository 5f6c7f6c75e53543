#include "gram_witness.hpp"

#include <algorithm>
#include <iterator>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Debug names and messages of GramWitnessError, in declared order; the
// message of Arithmetic is that of the carried error.
constexpr const char* GRAM_WITNESS_ERROR_NAMES[] = {
    "DimensionMismatch", "InsufficientScratch", "MissingStrictWitness",
    "AsymmetricBackground", "WitnessMismatch", "Arithmetic",
};
constexpr const char* GRAM_WITNESS_ERROR_MESSAGES[] = {
    "dimension mismatch",
    "insufficient Gram-witness scratch",
    "a strict Gram witness is required",
    "the background is not transpose-symmetric",
    "the witness coordinates or invariants do not agree",
    nullptr,
};

std::size_t position(GramWitnessError::Kind kind) {
  auto index = static_cast<std::size_t>(kind);
  ensure(index < std::size(GRAM_WITNESS_ERROR_NAMES), "unknown GramWitnessError");
  return index;
}

}  // namespace

GramWitnessError GramWitnessError::arithmetic(WideError error) {
  GramWitnessError wrapped(Kind::Arithmetic);
  wrapped.arithmetic_ = error;
  return wrapped;
}

WideError GramWitnessError::arithmetic_error() const {
  ensure(kind_ == Kind::Arithmetic, "arithmetic error of a GramWitnessError without one");
  return arithmetic_;
}

std::optional<WideError> GramWitnessError::source() const {
  if (kind_ != Kind::Arithmetic) return std::nullopt;
  return arithmetic_;
}

std::string GramWitnessError::message() const {
  if (kind_ == Kind::Arithmetic) return arithmetic_.message();
  return GRAM_WITNESS_ERROR_MESSAGES[position(kind_)];
}

void debug_write(debug::Writer& out, const GramWitnessError& error) {
  const char* name = GRAM_WITNESS_ERROR_NAMES[position(error.kind())];
  if (error.kind() == GramWitnessError::Kind::Arithmetic) {
    out.tuple(name, error.arithmetic_error());
  } else {
    out.unit(name);
  }
}

namespace gram_witness {
namespace {

template <class T>
using Wide = Result<T, WideError>;

// The public answer of an internal step: its WideError becomes Arithmetic.
template <class T>
Result<T, GramWitnessError> lift(Wide<T>&& step) {
  if (!step) return fail(GramWitnessError::arithmetic(step.error()));
  return std::move(step).value();
}

// −w·q², grouped so that a positive w·q is negated before the second product
// and a negative one after it.
Wide<Rational128> negative_weighted_square(const Rational128& w, const Rational128& q) {
  if (w.is_zero() || q.is_zero()) return Rational128::ZERO;
  auto t = w.checked_mul(q);
  if (!t) return t;
  if (*t > Rational128::ZERO) {
    auto negated = t->checked_neg();
    if (!negated) return negated;
    return negated->checked_mul(q);
  }
  auto u = t->checked_mul(q);
  if (!u) return u;
  return u->checked_neg();
}

// aa, ab, bb and the determinant aa·bb − ab², in this order.
struct Invariants {
  Rational128 aa;
  Rational128 ab;
  Rational128 bb;
  Rational128 determinant;
};

Wide<Invariants> invariants(std::span<const Rational128> x, std::span<const Rational128> y) {
  auto aa = checked_dot(x, x);
  if (!aa) return fail(aa.error());
  auto ab = checked_dot(x, y);
  if (!ab) return fail(ab.error());
  auto bb = checked_dot(y, y);
  if (!bb) return fail(bb.error());
  auto p = aa->checked_mul(*bb);
  if (!p) return fail(p.error());
  auto q = ab->checked_mul(*ab);
  if (!q) return fail(q.error());
  auto determinant = p->checked_sub(*q);
  if (!determinant) return fail(determinant.error());
  return Invariants{*aa, *ab, *bb, *determinant};
}

// z_i = (aa·y_i) − (ab·x_i).
Wide<Rational128> direction_entry(const Invariants& g, const Rational128& x_i, const Rational128& y_i) {
  auto left = g.aa.checked_mul(y_i);
  if (!left) return left;
  auto right = g.ab.checked_mul(x_i);
  if (!right) return right;
  return left->checked_sub(*right);
}

bool strictly_negative(const Rational128& weight, const Rational128& determinant) {
  return weight > Rational128::ZERO && determinant > Rational128::ZERO;
}

}  // namespace

Result<SignedBlock, GramWitnessError> SignedBlock::create(std::span<const Rational128> x,
                                                          std::span<const Rational128> y, Rational128 weight) {
  if (x.size() != y.size()) return fail(GramWitnessError::dimension_mismatch());
  return SignedBlock(x, y, weight);
}

Result<GramWitnessClaim, GramWitnessError> SignedBlock::witness_into(std::span<Rational128> direction) const {
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  auto g = lift(invariants(x_, y_));
  if (!g) return fail(g.error());
  auto energy = lift(negative_weighted_square(weight_, g->determinant));
  if (!energy) return fail(energy.error());
  std::size_t length = std::min(direction.size(), y_.size());
  for (std::size_t i = 0; i < length; ++i) {
    auto z = lift(direction_entry(*g, x_[i], y_[i]));
    if (!z) return fail(z.error());
    direction[i] = *z;
  }
  return GramWitnessClaim{g->aa, g->ab, g->bb, g->determinant, *energy, strictly_negative(weight_, g->determinant)};
}

Result<CheckedGramWitness, GramWitnessError> SignedBlock::check_witness(const GramWitnessClaim& claim,
                                                                        std::span<const Rational128> direction) const {
  const auto mismatch = fail(GramWitnessError::witness_mismatch());
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  auto g = lift(invariants(x_, y_));
  if (!g) return fail(g.error());
  if (claim.aa != g->aa || claim.ab != g->ab || claim.bb != g->bb) return mismatch;
  if (claim.determinant != g->determinant) return mismatch;
  std::size_t length = std::min(direction.size(), y_.size());
  for (std::size_t i = 0; i < length; ++i) {
    auto z = lift(direction_entry(*g, x_[i], y_[i]));
    if (!z) return fail(z.error());
    if (direction[i] != *z) return mismatch;
  }
  bool expected_strict = strictly_negative(weight_, claim.determinant);
  auto p = lift(checked_dot(x_, direction));
  if (!p) return fail(p.error());
  auto q = lift(checked_dot(y_, direction));
  if (!q) return fail(q.error());
  if (!p->is_zero() || *q != claim.determinant) return mismatch;
  auto energy = lift(negative_weighted_square(weight_, claim.determinant));
  if (!energy) return fail(energy.error());
  if (*energy != claim.energy) return mismatch;
  if (claim.strict_negative != expected_strict) return mismatch;
  if ((claim.energy < Rational128::ZERO) != expected_strict) return mismatch;
  return CheckedGramWitness(*this, direction, claim);
}

Result<Rational128, GramWitnessError> SignedBlock::energy(std::span<const Rational128> direction) const {
  if (direction.size() != x_.size()) return fail(GramWitnessError::dimension_mismatch());
  if (weight_.is_zero()) return Rational128::ZERO;
  auto p = lift(checked_dot(x_, direction));
  if (!p) return p;
  auto q = lift(checked_dot(y_, direction));
  if (!q) return q;
  if (p->is_zero()) return lift(negative_weighted_square(weight_, *q));
  if (q->is_zero()) {
    auto t = weight_.checked_mul(*p);
    if (!t) return lift(std::move(t));
    return lift(t->checked_mul(*p));
  }
  auto pp = p->checked_mul(*p);
  if (!pp) return lift(std::move(pp));
  auto qq = q->checked_mul(*q);
  if (!qq) return lift(std::move(qq));
  auto difference = pp->checked_sub(*qq);
  if (!difference) return lift(std::move(difference));
  return lift(weight_.checked_mul(*difference));
}

}  // namespace gram_witness
}  // namespace quorvatrine
