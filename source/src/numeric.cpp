/*
 * Turns the optional answers of the int128 helpers into Results, a missing value becoming
 * Overflow, and builds both dot products from checked steps that stop at the first failure.
 */
#include "numeric.hpp"

namespace quorvatrine::numeric {
namespace {

Result<i128, Error> checked(std::optional<i128> value) {
  if (!value) return fail(Error::Overflow);
  return *value;
}

}  // namespace

Result<i128, Error> add(i128 a, i128 b) { return checked(int128::add(a, b)); }
Result<i128, Error> sub(i128 a, i128 b) { return checked(int128::sub(a, b)); }
Result<i128, Error> mul(i128 a, i128 b) { return checked(int128::mul(a, b)); }
Result<i128, Error> square(i128 a) { return checked(int128::mul(a, a)); }

Result<i128, Error> dot(std::span<const std::int64_t> a, std::span<const std::int64_t> b) {
  if (a.size() != b.size()) return fail(Error::DimensionMismatch);
  i128 sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Widening a[i] first makes the product exact, since two 64-bit factors give at most 2^126 in
    // magnitude. Only the running sum can leave the range, even if later terms would have brought
    // it back.
    sum = QUORVATRINE_TRY(add(sum, i128{a[i]} * b[i]));
  }
  return sum;
}

Result<Rational, Error> rational_dot(std::span<const Rational> a, std::span<const Rational> b) {
  if (a.size() != b.size()) return fail(Error::DimensionMismatch);
  Rational sum = Rational::ZERO;
  for (std::size_t i = 0; i < a.size(); ++i) {
    Rational product = QUORVATRINE_TRY(a[i].checked_mul(b[i]));
    sum = QUORVATRINE_TRY(sum.checked_add(product));
  }
  return sum;
}

}  // namespace quorvatrine::numeric
