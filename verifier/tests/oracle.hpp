// The independent oracle of the verifier's property tests: GMP's own
// rationals, and random reduced rational texts.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <random>
#include <string>

#include "gmp_rational.hpp"

namespace quorvatrine::verifier::testing {

// GMP's rationals, the independent oracle.
using Oracle = ::quorvatrine::testing::GmpRational;

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}

  // A reduced rational text: often 0 or 1, otherwise components of up to
  // `bits` bits.
  std::string rational(int bits) {
    std::uint64_t pick = engine_() % 10;
    if (pick == 0) return "0";
    if (pick == 1) return "1";
    Oracle q;
    mpz_t n, d;
    mpz_init(n);
    mpz_init(d);
    mpz_set_ui(n, 0);
    mpz_set_ui(d, 0);
    int n_bits = 1 + static_cast<int>(engine_() % static_cast<std::uint64_t>(bits));
    int d_bits = pick < 4 ? 1 : 1 + static_cast<int>(engine_() % static_cast<std::uint64_t>(bits));
    for (int i = 0; i < n_bits; ++i) mpz_mul_2exp(n, n, 1), mpz_add_ui(n, n, engine_() & 1);
    for (int i = 0; i < d_bits; ++i) mpz_mul_2exp(d, d, 1), mpz_add_ui(d, d, engine_() & 1);
    if (mpz_sgn(n) == 0) mpz_set_ui(n, 1);
    if (mpz_sgn(d) == 0) mpz_set_ui(d, 1);
    if (engine_() & 1) mpz_neg(n, n);
    mpq_set_num(q.value, n);
    mpq_set_den(q.value, d);
    mpq_canonicalize(q.value);
    mpz_clear(n);
    mpz_clear(d);
    return q.text();
  }

  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace quorvatrine::verifier::testing
