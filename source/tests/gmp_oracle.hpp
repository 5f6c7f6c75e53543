// GMP rationals as an independent oracle for the exact 128-bit layer: the
// shared GMP rational, read from and compared with Rational128 values.
#pragma once

#include <gmp.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gmp_rational.hpp"
#include "inertia.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

namespace quorvatrine::oracle {

class Q : public testing::GmpRational {
 public:
  using GmpRational::GmpRational;
  Q() = default;
  explicit Q(const Rational128& x) { set(x); }

  void set(const Rational128& x) {
    std::string text = int128::to_decimal(x.numerator()) + "/" + int128::to_decimal(x.denominator());
    mpq_set_str(get(), text.c_str(), 10);
    mpq_canonicalize(get());
  }
};

// Whether an integer fits a signed 128-bit value: |z| < 2^127, or z = -2^127
// (the only 128-bit magnitude whose lowest set bit is bit 127).
inline bool fits_i128(mpz_srcptr z) {
  std::size_t bits = mpz_sizeinbase(z, 2);
  return bits <= 127 || (bits == 128 && mpz_sgn(z) < 0 && mpz_scan1(z, 0) == 127);
}

// The determinant of the leading order x order block of the row-major n x n
// `entries`: the product of the Gaussian pivots over GMP, negated once for
// every row exchange.
inline Q leading_determinant(std::span<const Rational128> entries, std::size_t n, std::size_t order) {
  std::vector<std::vector<Q>> a(order, std::vector<Q>(order));
  for (std::size_t i = 0; i < order; ++i) {
    for (std::size_t j = 0; j < order; ++j) a[i][j].set(entries[i * n + j]);
  }
  Q det, factor, product;
  mpq_set_ui(det.get(), 1, 1);
  for (std::size_t c = 0; c < order; ++c) {
    std::size_t p = c;
    while (p < order && a[p][c].is_zero()) ++p;
    if (p == order) {
      mpq_set_ui(det.get(), 0, 1);
      break;
    }
    if (p != c) {
      std::swap(a[p], a[c]);
      mpq_neg(det.get(), det.get());
    }
    mpq_mul(det.get(), det.get(), a[c][c].get());
    for (std::size_t i = c + 1; i < order; ++i) {
      mpq_div(factor.get(), a[i][c].get(), a[c][c].get());
      for (std::size_t j = c; j < order; ++j) {
        mpq_mul(product.get(), factor.get(), a[c][j].get());
        mpq_sub(a[i][j].get(), a[i][j].get(), product.get());
      }
    }
  }
  return det;
}

// The inertia of a symmetric GMP matrix by congruence: a nonzero diagonal
// pivot when there is one, else row and column j added to i so that the new
// diagonal entry 2·M(i, j) is nonzero; Sylvester's law counts the pivots.
inline Inertia inertia(std::vector<testing::GmpRational> m, std::size_t n) {
  auto at = [&](std::size_t r, std::size_t c) -> testing::GmpRational& { return m[r * n + c]; };
  auto exchange = [&](std::size_t a, std::size_t b) {
    for (std::size_t c = 0; c < n; ++c) std::swap(at(a, c), at(b, c));
    for (std::size_t r = 0; r < n; ++r) std::swap(at(r, a), at(r, b));
  };
  Inertia counts;
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    while (p < n && at(p, p).is_zero()) ++p;
    if (p == n) {
      std::optional<std::pair<std::size_t, std::size_t>> coupled;
      for (std::size_t i = k; i < n && !coupled; ++i) {
        for (std::size_t j = k; j < n && !coupled; ++j) {
          if (!at(i, j).is_zero()) coupled = std::pair{i, j};
        }
      }
      if (!coupled) {
        counts.zero += n - k;
        break;
      }
      auto [i, j] = *coupled;
      for (std::size_t c = 0; c < n; ++c) at(i, c) = at(i, c) + at(j, c);
      for (std::size_t r = 0; r < n; ++r) at(r, i) = at(r, i) + at(r, j);
      p = i;
    }
    exchange(k, p);
    testing::GmpRational pivot = at(k, k);
    (pivot.sign() > 0 ? counts.positive : counts.negative) += 1;
    for (std::size_t r = k + 1; r < n; ++r) {
      testing::GmpRational ratio = at(r, k) / pivot;
      for (std::size_t c = k; c < n; ++c) at(r, c) = at(r, c) - ratio * at(k, c);
    }
    for (std::size_t r = k + 1; r < n; ++r) at(k, r) = testing::GmpRational();
  }
  return counts;
}

}  // namespace quorvatrine::oracle
