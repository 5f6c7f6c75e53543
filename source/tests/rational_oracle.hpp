// Test oracle: GMP's C++ rationals (gmpxx) for the exact values the basic
// layer computes, and random operands of mixed sizes drawn from fixed seeds.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "error.hpp"
#include "printing.hpp"
#include "rational.hpp"
#include "wide.hpp"
#include "support/int128.hpp"

namespace quorvatrine::oracle {

inline mpz_class to_mpz(i128 value) { return mpz_class(int128::to_decimal(value)); }

inline mpq_class to_mpq(Rational value) {
  mpq_class q(mpz_class(static_cast<long>(value.numerator())), mpz_class(static_cast<long>(value.denominator())));
  q.canonicalize();
  return q;
}

inline mpq_class to_mpq(i128 value) { return mpq_class(to_mpz(value)); }

inline mpq_class to_mpq(const Rational128& value) {
  return mpq_class(to_mpz(value.numerator()), to_mpz(value.denominator()));
}

// The i128 equal to z, or nothing when it leaves 128 bits.
inline std::optional<i128> to_i128(const mpz_class& z) {
  static const mpz_class lowest = to_mpz(I128_MIN);
  static const mpz_class highest = to_mpz(I128_MAX);
  if (z < lowest || z > highest) return std::nullopt;
  return *int128::parse_i128(z.get_str());
}

// The Rational128 equal to q, or nothing when a part leaves 128 bits.
inline std::optional<Rational128> to_rational128(const mpq_class& q) {
  auto numerator = to_i128(q.get_num());
  auto denominator = to_i128(q.get_den());
  if (!numerator || !denominator) return std::nullopt;
  return *Rational128::create(*numerator, *denominator);
}

// The Rational equal to q, or nothing when a part leaves 64 bits.
inline std::optional<Rational> to_rational(const mpq_class& q) {
  if (!mpz_fits_slong_p(q.get_num_mpz_t()) || !mpz_fits_slong_p(q.get_den_mpz_t())) return std::nullopt;
  return *Rational::create(mpz_get_si(q.get_num_mpz_t()), mpz_get_si(q.get_den_mpz_t()));
}

// Random operands: mostly small, sometimes near the 64-bit limits, so that
// both exact results and overflows are common.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : engine_(seed) {}

  std::int64_t integer(int max_bits) {
    std::uint64_t bits = std::uniform_int_distribution<int>(0, max_bits)(engine_);
    std::uint64_t magnitude = bits == 0 ? 0 : engine_() >> (64 - bits);
    std::int64_t value = static_cast<std::int64_t>(magnitude >> 1);
    return (engine_() & 1) ? -value : value;
  }

  // A numerator of up to 64 bits (including the most negative value) over a
  // positive denominator.
  Rational rational(int max_bits = 64) {
    std::int64_t numerator = integer(max_bits);
    if (max_bits == 64 && std::uniform_int_distribution<int>(0, 40)(engine_) == 0) {
      numerator = std::numeric_limits<std::int64_t>::min();
    }
    std::int64_t denominator = integer(max_bits);
    if (denominator < 0) denominator = -denominator;
    if (denominator == 0) denominator = 1;
    return *Rational::create(numerator, denominator);
  }

  std::vector<Rational> rationals(std::size_t count, int max_bits) {
    std::vector<Rational> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(rational(max_bits));
    return values;
  }

  std::vector<std::int64_t> integers(std::size_t count, int max_bits) {
    std::vector<std::int64_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(integer(max_bits));
    return values;
  }

  // A Rational128 whose numerator and denominator have up to max_bits bits.
  Rational128 wide(int max_bits) {
    auto part = [&](bool positive) {
      int bits = std::uniform_int_distribution<int>(0, max_bits)(engine_);
      u128 magnitude = (static_cast<u128>(engine_()) << 64) | engine_();
      magnitude = bits == 0 ? 0 : magnitude >> (128 - bits);
      i128 value = static_cast<i128>(magnitude >> 1);
      if (positive) return value + 1;
      return (engine_() & 1) ? -value : value;
    };
    i128 numerator = part(false);
    return *Rational128::create(numerator, part(true));
  }

  std::vector<Rational128> wides(std::size_t count, int max_bits) {
    std::vector<Rational128> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(wide(max_bits));
    return values;
  }

  std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace quorvatrine::oracle
