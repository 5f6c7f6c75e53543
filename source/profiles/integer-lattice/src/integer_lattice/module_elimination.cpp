/*
 * Grows a submodule of (Z/m)^n by changing only the matrix T whose rows vanish on it. The caller's
 * slice is split into T and an image row; a pushed row is multiplied by T, its image is gathered
 * into one pivot by row operations, and scaling the pivot row then kills it. Membership is the
 * same product tested for zero. The projection search only reads T and glues its rows together
 * prime by prime. The image row is scratch for one push and carries nothing to the next.
 */
#include "integer_lattice/module_elimination.hpp"

#include <algorithm>

#include "integer_lattice/primitive.hpp"
#include "integer_lattice/residue_arithmetic.hpp"

namespace quorvatrine::integer_lattice {

using residue_arithmetic::add_mod;
using residue_arithmetic::mul_mod;

namespace module_elimination {

LatticeResult<std::size_t> workspace_len(std::size_t columns) {
  // The cap comes before the product, which therefore stays at or below 4096 * 4097 = 16781312
  // entries.
  if (columns > MAX_COLUMNS) return fail(LatticeError::Capacity);
  return columns * (columns + 1);
}

}  // namespace module_elimination

LatticeResult<ModuleEliminator> ModuleEliminator::create(std::span<u128> slice, std::size_t columns, u128 modulus) {
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  const std::size_t length = QUORVATRINE_TRY(module_elimination::workspace_len(columns));
  if (slice.size() < length) return fail(LatticeError::DimensionMismatch);
  const std::size_t square = columns * columns;
  std::span<u128> transform = slice.first(square);
  std::span<u128> image = slice.subspan(square, columns);
  std::fill(transform.begin(), transform.end(), 0);
  for (std::size_t i = 0; i < columns; ++i) transform[i * columns + i] = 1;
  std::fill(image.begin(), image.end(), 0);
  return ModuleEliminator(transform, image, columns, modulus);
}

u128 ModuleEliminator::image_entry(std::size_t j, std::span<const u128> row) const {
  const std::size_t n = columns_;
  u128 sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    u128 t = transform_[j * n + i];
    if (t != 0) sum = add_mod(sum, mul_mod(t, row[i] % modulus_, modulus_), modulus_);
  }
  return sum;
}

LatticeResult<u128> ModuleEliminator::push_row(std::span<const u128> row) {
  const std::size_t n = columns_;
  const u128 m = modulus_;
  if (row.size() != n) return fail(LatticeError::DimensionMismatch);
  for (std::size_t j = 0; j < n; ++j) image_[j] = image_entry(j, row);
  std::size_t j = 0;
  while (j < n && image_[j] == 0) ++j;
  if (j == n) return static_cast<u128>(1);

  // Merge every later nonzero image entry into j by a determinant-one
  // combination of rows j and k of T.
  u128 s = image_[j];
  std::span<u128> pivot_row = transform_.subspan(j * n, n);
  for (std::size_t k = j + 1; k < n; ++k) {
    if (image_[k] == 0) continue;
    auto [g, x, y] = residue_arithmetic::extended_gcd_mod(s, image_[k], m);
    const u128 alpha = image_[k] / g;
    const u128 beta = s / g;
    std::span<u128> other_row = transform_.subspan(k * n, n);
    for (std::size_t c = 0; c < n; ++c) {
      // Both old entries are read first because each of the two updates needs them.
      const u128 a = pivot_row[c];
      const u128 b = other_row[c];
      pivot_row[c] = add_mod(mul_mod(x, a, m), mul_mod(y, b, m), m);
      // alpha lies in 1 .. m-1, so m - alpha is the residue of -alpha; row k's image becomes (s *
      // image_[k] - image_[k] * s) / g = 0.
      other_row[c] = add_mod(mul_mod(m - alpha, a, m), mul_mod(beta, b, m), m);
    }
    image_[k] = 0;
    s = g;
    image_[j] = g;
  }

  // m / gcd(s, m) is the additive order of the new row's class.
  const u128 order = m / gcd(s, m);
  // The order is the least factor that sends s to 0: for m = 12 and s = 8 the gcd is 4 and the
  // order 3, and 3 * 8 = 24. When s is a unit the order is m, the factor is 0 and the row
  // vanishes.
  const u128 factor = order % m;
  for (u128& entry : pivot_row) entry = mul_mod(entry, factor, m);
  image_[j] = 0;
  return order;
}

LatticeResult<bool> ModuleEliminator::contains_row(std::span<const u128> row) const {
  if (row.size() != columns_) return fail(LatticeError::DimensionMismatch);
  for (std::size_t j = 0; j < columns_; ++j) {
    if (image_entry(j, row) != 0) return false;
  }
  return true;
}

LatticeResult<bool> ModuleEliminator::unit_projection_into(std::span<const std::size_t> indices,
                                                           std::span<u128> out) const {
  const std::size_t n = columns_;
  const u128 m = modulus_;
  if (out.size() != n || std::any_of(indices.begin(), indices.end(), [&](std::size_t l) { return l >= n; })) {
    return fail(LatticeError::DimensionMismatch);
  }
  std::fill(out.begin(), out.end(), 0);
  if (n == 0) return false;
  u128 target = m;
  const auto exponent = static_cast<std::uint32_t>(int128::bit_length(m));
  for (std::size_t l : indices) {
    for (std::size_t i = 0; i < n; ++i) {
      const u128 entry = transform_[i * n + l];
      if (entry == 0) continue;
      // The part of the target made of the primes that do not divide entry.
      const u128 power = residue_arithmetic::pow_mod(entry % target, exponent, target);
      // The exponent exceeds the multiplicity of any prime in m, so shared keeps the full powers
      // of the primes dividing entry: m = 12, entry = 3 gives power 9, shared 3, divisor 4.
      const u128 shared = gcd(target, power);
      const u128 divisor = target / shared;
      if (divisor == 1) continue;
      auto idempotent = primitive::split_idempotent(divisor, m);
      if (!idempotent) continue;
      for (std::size_t c = 0; c < n; ++c) {
        // The idempotent is 1 modulo divisor and 0 modulo the rest of m, so this row settles its
        // own primes without disturbing those already settled.
        out[c] = add_mod(out[c], mul_mod(*idempotent, transform_[i * n + c], m), m);
      }
      target = shared;
      if (target == 1) return true;
    }
  }
  std::fill(out.begin(), out.end(), 0);
  return false;
}

}  // namespace quorvatrine::integer_lattice
