#include "fraction_free.hpp"

#include "arithmetic/rational128.hpp"
#include "support/fault.hpp"

namespace quorvatrine::fraction_free {

bool widen_multiple(u128& multiple, i128 d) {
  auto divisor = static_cast<u128>(d);
  if (int128::bit_length(multiple) + int128::bit_length(divisor) > NARROW_BITS) {
    // Only a divisor of the multiple itself keeps it within the bound.
    return divisor <= multiple && multiple % divisor == 0;
  }
  // Both fit 64 bits here.
  auto narrow = static_cast<std::uint64_t>(multiple);
  auto narrow_divisor = static_cast<std::uint64_t>(divisor);
  if (narrow % narrow_divisor == 0) return true;
  multiple = narrow / static_cast<std::uint64_t>(arithmetic::rational128::gcd(narrow, narrow_divisor)) * divisor;
  return true;
}

i128 divided_multiple(i128 multiple, i128 d) { return int128::exact_quotient(multiple, static_cast<u128>(d)); }

bool same_value(i128 numerator, i128 denominator, const Rational128& value) {
  auto left = int128::mul(numerator, value.denominator());
  auto right = int128::mul(value.numerator(), denominator);
  if (left && right) return *left == *right;
  // Lowest terms with a positive denominator; a part that needs 2^127 or
  // more equals no value's.
  u128 g = arithmetic::rational128::gcd(int128::magnitude(numerator), int128::magnitude(denominator));
  u128 reduced_numerator = int128::magnitude(numerator) / g;
  u128 reduced_denominator = int128::magnitude(denominator) / g;
  bool negative = numerator != 0 && (numerator < 0) != (denominator < 0);
  if (!int128::fits_signed(reduced_denominator)) return false;
  if (int128::magnitude(value.numerator()) != reduced_numerator) return false;
  return (value.numerator() < 0) == negative && value.denominator() == static_cast<i128>(reduced_denominator);
}

ExactDivisor::ExactDivisor(i128 divisor) : divisor_(divisor) {
  ensure(divisor != 0, "exact division by zero");
  u128 magnitude = int128::magnitude(divisor);
  auto low = static_cast<std::uint64_t>(magnitude);
  shift_ = low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(magnitude >> 64));
  odd_ = divisor >> shift_;
  // Newton's iteration x ← x·(2 − o·x) doubles the number of correct low
  // bits; o itself is its own inverse modulo 8. Five steps reach 64 bits;
  // the one more step to 128 bits is taken by the wide division alone.
  auto o = static_cast<std::uint64_t>(odd_);
  std::uint64_t x = o;
  for (int bits = 3; bits < 64; bits *= 2) x *= 2 - o * x;
  narrow_inverse_ = x;
  if (int128::fits_64(divisor)) {
    int odd_bits = int128::bit_length(int128::magnitude(odd_));
    narrow_ = NarrowDivisor{static_cast<std::int64_t>(divisor), shift_, x, (std::uint64_t{1} << (63 - odd_bits)) - 1};
  }
}

bool ExactDivisor::divide(i128 n, i128& quotient) const {
  std::int64_t narrow;
  if (narrow_ && narrow_->divide(n, narrow)) {
    quotient = narrow;
    return true;
  }
  i128 m = n;
  if (shift_ > 0) {
    if ((static_cast<u128>(n) & ((static_cast<u128>(1) << shift_) - 1)) != 0) return false;
    m = n >> shift_;
  }
  auto o = static_cast<u128>(odd_);
  u128 inverse = static_cast<u128>(narrow_inverse_) * (2 - o * narrow_inverse_);
  // |candidate| ≤ limit − 1 with limit = 2^(127 − bits of o), as one
  // unsigned comparison.
  u128 bias = (static_cast<u128>(1) << (127 - int128::bit_length(int128::magnitude(odd_)))) - 1;
  u128 candidate = static_cast<u128>(m) * inverse;
  if (candidate + bias <= 2 * bias) {
    quotient = static_cast<i128>(candidate);
    return true;
  }
  auto exact = int128::quotient_if_divisible(n, divisor_);
  if (!exact) return false;
  quotient = *exact;
  return true;
}

namespace {

// numerator / (denominator·scale) in lowest terms, scale positive, the
// product below 2^126 in magnitude.
Rational128 over(i128 numerator, i128 denominator, i128 scale) {
  i128 magnitude = static_cast<i128>(int128::magnitude(denominator)) * scale;
  return Rational128::create(denominator < 0 ? -numerator : numerator, magnitude).value();
}

// Writes the multipliers b(j, a) / b(a, a) into the pivot's column.
struct Multipliers {
  void operator()(const RationalCells& cells, std::size_t row, std::size_t col, i128 lead, i128 pivot) const {
    cells.data[row * cells.stride + col] = over(lead, pivot, 1);
  }
};

}  // namespace

GaussPrefix gauss_prefix(std::span<Rational128> block, std::size_t n, std::span<std::size_t> permutation,
                         Factors factors) {
  const bool multipliers = factors == Factors::All;
  std::span<Rational128> entries = block.first(n * n);
  u128 scale = 1;
  u128 numerators = 0;
  for (const Rational128& value : entries) {
    if (!narrow_multiple(scale, value.denominator())) return {};
    numerators |= int128::magnitude(value.numerator());
  }
  int scale_bits = int128::bit_length(scale);
  if (int128::bit_length(numerators) + scale_bits > int128::PRODUCT_BITS) return {};
  // The scale is below 2^63, so are the quotients, and each scaled entry
  // below 2^126. Integer entries stay as they are.
  auto narrow_scale = static_cast<i128>(scale);
  u128 active = numerators;
  if (narrow_scale != 1) {
    active = 0;
    const auto narrow_factor = static_cast<std::int64_t>(narrow_scale);
    for (Rational128& value : entries) {
      // Most entries have a 64-bit numerator over 1 or over S, whose scaled
      // value is one 64-bit product, the factor chosen without a branch.
      CommonDenominator kind = common_denominator(static_cast<u128>(value.denominator()), scale);
      if (kind.common && int128::fits_64(value.numerator())) [[likely]] {
        std::int64_t factor = kind.equals_multiple ? 1 : narrow_factor;
        i128 scaled = int128::narrow_product(value.numerator(), factor);
        value = Rational128::from_integer(scaled);
        active |= int128::magnitude(scaled);
        continue;
      }
      i128 scaled = value.numerator() * scale_of(narrow_scale, value.denominator());
      value = Rational128::from_integer(scaled);
      active |= int128::magnitude(scaled);
    }
  }

  RationalCells cells{entries.data(), n};
  // A symmetric block stays so until a row exchange; its steps then compute
  // the upper triangle alone, which gives the same values, and the lower
  // triangle of the remaining block is copied from it only when something
  // is to read it.
  bool symmetric = is_symmetric_block<Rational128>(entries, n, 0);
  bool stale = false;
  auto refresh = [&](std::size_t a) {
    if (stale) mirror_upper(cells, n, a);
    stale = false;
  };
  // The rational steps' state b(j, c) / (p·S) on the rows and columns from a on.
  auto hand_over = [&](std::size_t a, i128 previous) {
    refresh(a);
    for (std::size_t j = a; j < n; ++j) {
      for (std::size_t c = a; c < n; ++c) entries[j * n + c] = over(cells.get(j, c), previous, narrow_scale);
    }
  };
  i128 previous = 1;
  for (std::size_t a = 0; a < n; ++a) {
    if (cells.get(a, a) == 0) refresh(a);
    std::size_t pivot = a;
    while (pivot < n && cells.get(pivot, a) == 0) ++pivot;
    if (pivot == n) {
      hand_over(a, previous);
      return {a, false};
    }
    if (pivot != a) {
      symmetric = false;
      for (std::size_t c = 0; c < n; ++c) std::swap(entries[a * n + c], entries[pivot * n + c]);
      if (!permutation.empty()) std::swap(permutation[a], permutation[pivot]);
    }
    i128 lead = cells.get(a, a);
    int denominator_bits = int128::bit_length(int128::magnitude(previous)) + scale_bits;
    if (int128::bit_length(active) > NARROW_BITS ||
        int128::bit_length(int128::magnitude(lead)) + denominator_bits > int128::PRODUCT_BITS) {
      // p·S is below 2^126: it passed as the denominator bound of the step before.
      hand_over(a, previous);
      return {a, std::nullopt};
    }
    ExactDivisor divisor(previous);
    std::optional<u128> written;
    if (symmetric) {
      written = multipliers ? narrow_step<Block::Upper>(cells, n, n, a, a, divisor, active, Multipliers{})
                            : narrow_step<Block::Upper>(cells, n, n, a, a, divisor, active);
      stale = true;
    } else {
      written = multipliers ? narrow_step(cells, n, n, a, a, divisor, active, Multipliers{})
                            : narrow_step(cells, n, n, a, a, divisor, active);
    }
    ensure(written.has_value(), "fraction-free update not divisible by the previous pivot");
    // Row a is finished: no later step reads it.
    if (multipliers) {
      for (std::size_t c = a; c < n; ++c) entries[a * n + c] = over(cells.get(a, c), previous, narrow_scale);
    } else if (factors == Factors::Pivots) {
      entries[a * n + a] = over(lead, previous, narrow_scale);
    }
    active = *written;
    previous = lead;
  }
  return {n, true};
}

}  // namespace quorvatrine::fraction_free
