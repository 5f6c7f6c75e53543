#include "sylvester.hpp"

#include <algorithm>

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Variant names in declared order.
constexpr const char* SCRATCH_NAMES[] = {"Output",       "Application", "DenseOperator", "KernelWitness",
                                         "RankIntegers", "RankIndices", "RankRationals"};
constexpr const char* ERROR_NAMES[] = {"DimensionMismatch", "SizeOverflow", "DenseOrderLimit", "InsufficientWorkspace",
                                       "Arithmetic",        "Rank",         "Invariant"};

template <class E, std::size_t N>
const char* variant_name(const char* const (&names)[N], E value) {
  auto index = static_cast<std::size_t>(value);
  ensure(index < N, "enumeration value without a name");
  return names[index];
}

std::string decimal(std::size_t value) { return int128::to_decimal(u128{value}); }

}  // namespace

KernelVerdict KernelVerdict::nonzero_residual(std::size_t row, std::size_t column) {
  KernelVerdict verdict(Kind::NonzeroResidual);
  verdict.row_ = row;
  verdict.column_ = column;
  return verdict;
}

std::size_t KernelVerdict::row() const {
  ensure(kind_ == Kind::NonzeroResidual, "row of a KernelVerdict without one");
  return row_;
}
std::size_t KernelVerdict::column() const {
  ensure(kind_ == Kind::NonzeroResidual, "column of a KernelVerdict without one");
  return column_;
}

void debug_write(debug::Writer& out, const KernelVerdict& verdict) {
  switch (verdict.kind()) {
    case KernelVerdict::Kind::Verified:
      out.unit("Verified");
      return;
    case KernelVerdict::Kind::ZeroWitness:
      out.unit("ZeroWitness");
      return;
    case KernelVerdict::Kind::NonzeroResidual:
      out.record("NonzeroResidual", debug::field("row", verdict.row()), debug::field("column", verdict.column()));
      return;
  }
  throw InternalFault("unknown KernelVerdict");
}

std::string message(SylvesterScratch scratch) { return variant_name(SCRATCH_NAMES, scratch); }
void debug_write(debug::Writer& out, SylvesterScratch scratch) { out.unit(variant_name(SCRATCH_NAMES, scratch)); }

SylvesterError SylvesterError::dense_order_limit(std::size_t requested, std::size_t maximum) {
  SylvesterError error(Kind::DenseOrderLimit);
  error.first_ = requested;
  error.second_ = maximum;
  return error;
}
SylvesterError SylvesterError::insufficient_workspace(SylvesterScratch scratch, std::size_t required,
                                                      std::size_t available) {
  SylvesterError error(Kind::InsufficientWorkspace);
  error.scratch_ = scratch;
  error.first_ = required;
  error.second_ = available;
  return error;
}
SylvesterError SylvesterError::arithmetic(WideError inner) {
  SylvesterError error(Kind::Arithmetic);
  error.wide_ = inner;
  return error;
}
SylvesterError SylvesterError::rank(EliminationError inner) {
  SylvesterError error(Kind::Rank);
  error.elimination_ = inner;
  return error;
}

std::size_t SylvesterError::requested() const {
  ensure(kind_ == Kind::DenseOrderLimit, "requested order of a SylvesterError without one");
  return first_;
}
std::size_t SylvesterError::maximum() const {
  ensure(kind_ == Kind::DenseOrderLimit, "maximum order of a SylvesterError without one");
  return second_;
}
SylvesterScratch SylvesterError::scratch() const {
  ensure(kind_ == Kind::InsufficientWorkspace, "scratch of a SylvesterError without one");
  return scratch_;
}
std::size_t SylvesterError::required() const {
  ensure(kind_ == Kind::InsufficientWorkspace, "required length of a SylvesterError without one");
  return first_;
}
std::size_t SylvesterError::available() const {
  ensure(kind_ == Kind::InsufficientWorkspace, "available length of a SylvesterError without one");
  return second_;
}
WideError SylvesterError::arithmetic_error() const {
  ensure(kind_ == Kind::Arithmetic, "WideError of a SylvesterError without one");
  return wide_;
}
const EliminationError& SylvesterError::elimination_error() const {
  ensure(kind_ == Kind::Rank, "EliminationError of a SylvesterError without one");
  return elimination_;
}

std::string SylvesterError::message() const {
  switch (kind_) {
    case Kind::DimensionMismatch:
      return "Sylvester witness dimensions do not agree";
    case Kind::SizeOverflow:
      return "Sylvester workspace size overflow";
    case Kind::DenseOrderLimit:
      return "dense Sylvester order " + decimal(first_) + " exceeds the maximum " + decimal(second_);
    case Kind::InsufficientWorkspace:
      return quorvatrine::message(scratch_) + " scratch requires " + decimal(first_) + " entries, got " +
             decimal(second_);
    case Kind::Arithmetic:
      return wide_.message();
    case Kind::Rank:
      return elimination_.message();
    case Kind::Invariant:
      return "Sylvester witness invariant failed";
  }
  throw InternalFault("unknown SylvesterError");
}

void debug_write(debug::Writer& out, const SylvesterError& error) {
  const char* name = variant_name(ERROR_NAMES, error.kind());
  switch (error.kind()) {
    case SylvesterError::Kind::DenseOrderLimit:
      out.record(name, debug::field("requested", error.requested()), debug::field("maximum", error.maximum()));
      return;
    case SylvesterError::Kind::InsufficientWorkspace:
      out.record(name, debug::field("scratch", error.scratch()), debug::field("required", error.required()),
                 debug::field("available", error.available()));
      return;
    case SylvesterError::Kind::Arithmetic:
      out.tuple(name, error.arithmetic_error());
      return;
    case SylvesterError::Kind::Rank:
      out.tuple(name, error.elimination_error());
      return;
    default:
      out.unit(name);
  }
}

namespace sylvester {
namespace {

// The widths of the band holding the nonzero entries of X: the largest
// k − l below the diagonal and l − k above it (each at least 0).
struct Band {
  std::size_t lower = 0;
  std::size_t upper = 0;
  bool any_nonzero = false;
};

Band band_of(const Rational128Matrix& x) {
  Band band;
  for (std::size_t k = 0; k < x.rows(); ++k) {
    for (std::size_t l = 0; l < x.cols(); ++l) {
      if (x.at(k, l).is_zero()) continue;
      band.any_nonzero = true;
      if (k > l && k - l > band.lower) band.lower = k - l;
      if (l > k && l - k > band.upper) band.upper = l - k;
    }
  }
  return band;
}

// (a·b)·c with the checked operations.
Result<Rational128, WideError> triple(const Rational128& a, const Rational128& b, const Rational128& c) {
  auto first = a.checked_mul(b);
  if (!first) return first;
  return first->checked_mul(c);
}

// Entry (i, j) of H₂ X G₁ − G₂ X H₁, summed over the nonzero entries of X
// inside its band, rows of X outer.
Result<Rational128, WideError> residual(const GeneralizedPair& first, const GeneralizedPair& second,
                                        const Rational128Matrix& x, const Band& band, std::size_t i, std::size_t j) {
  Rational128 sum = Rational128::ZERO;
  for (std::size_t k = 0; k < x.rows(); ++k) {
    std::size_t begin = k > band.lower ? k - band.lower : 0;
    std::size_t end = std::min(x.cols(), k + band.upper + 1);
    for (std::size_t l = begin; l < end; ++l) {
      const Rational128& entry = x.at(k, l);
      if (entry.is_zero()) continue;
      auto kept = triple(second.form().at(i, k), entry, first.metric().at(l, j));
      if (!kept) return kept;
      auto removed = triple(second.metric().at(i, k), entry, first.form().at(l, j));
      if (!removed) return removed;
      auto difference = kept->checked_sub(*removed);
      if (!difference) return difference;
      auto next = sum.checked_add(*difference);
      if (!next) return next;
      sum = *next;
    }
  }
  return sum;
}

}  // namespace

Result<KernelVerdict, SylvesterError> check_sylvester_kernel_witness(const GeneralizedPair& first,
                                                                     const GeneralizedPair& second,
                                                                     const Rational128Matrix& witness) {
  std::size_t n1 = first.order();
  std::size_t n2 = second.order();
  if (witness.rows() != n2 || witness.cols() != n1) return fail(SylvesterError::dimension_mismatch());
  Band band = band_of(witness);
  if (!band.any_nonzero) return KernelVerdict::zero_witness();
  for (std::size_t i = 0; i < n2; ++i) {
    for (std::size_t j = 0; j < n1; ++j) {
      auto entry = residual(first, second, witness, band, i, j);
      if (!entry) return fail(SylvesterError::arithmetic(entry.error()));
      if (!entry->is_zero()) return KernelVerdict::nonzero_residual(i, j);
    }
  }
  return KernelVerdict::verified();
}

}  // namespace sylvester
}  // namespace quorvatrine
