/*
 * Divides a polynomial modulo m by repeated linear factors, and verifies such a quotient by
 * multiplying it back. Both routines first price and validate their inputs through the shared
 * helpers, then work in place in one caller buffer, a single factor (x − r) per round. Division
 * shortens the sequence by one coefficient each round and gives up at the first nonzero remainder;
 * the check lengthens it by one until it has the length of f and can be compared. A mathematical
 * "no" comes back as an empty or false success, apart from the error codes.
 */
#include "multivariate/root_division.hpp"

#include <algorithm>

#include "integer_lattice/lattice.hpp"
#include "multivariate/residue.hpp"
#include "support/int128.hpp"

namespace quorvatrine::multivariate::residue {

namespace {

// Charges the sequence's length, then checks every entry below m.
MultivariateResult<std::size_t> priced_trimmed_length(std::span<const std::uint64_t> coefficients,
                                                      std::uint64_t modulus, std::uint64_t& counter) {
  QUORVATRINE_TRY(charge(counter, coefficients.size()));
  if (std::ranges::any_of(coefficients, [&](std::uint64_t c) { return c >= modulus; })) {
    return fail(MultivariateError::InvalidDomain);
  }
  return trimmed_length(coefficients);
}

// The checks both routines make on the roots after pricing f (and the
// quotient): roots priced, f nonzero and s nonzero, roots below m, and the
// total multiplicity roots × s.
MultivariateResult<std::uint64_t> total_multiplicity(std::size_t f_len, std::span<const std::uint64_t> roots,
                                                     std::uint64_t s, std::uint64_t modulus, std::uint64_t& counter) {
  QUORVATRINE_TRY(charge(counter, roots.size()));
  // An f_len of 0 means the zero polynomial, whose degree the callers' length arithmetic cannot
  // express. An empty root list is allowed and gives a total of 0.
  if (f_len == 0 || s == 0) return fail(MultivariateError::InvalidDomain);
  if (std::ranges::any_of(roots, [&](std::uint64_t r) { return r >= modulus; })) {
    return fail(MultivariateError::InvalidDomain);
  }
  std::uint64_t total;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(roots.size()), s, &total)) {
    return fail(MultivariateError::Capacity);
  }
  return total;
}

// Whether every difference of two roots is a unit modulo m, one unit per pair.
MultivariateResult<bool> roots_differ_by_units(std::span<const std::uint64_t> roots, std::uint64_t modulus,
                                               std::uint64_t& counter) {
  for (std::size_t i = 1; i < roots.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) {
      QUORVATRINE_TRY(charge(counter, 1));
      // The roots come in no fixed order, so the difference may be negative; the signed 128-bit
      // type keeps it exact. Modulo 9, roots 1 and 3 differ by the unit 2, while 1 and 4 differ by
      // 3 and end the search.
      const i128 difference = static_cast<i128>(roots[i]) - static_cast<i128>(roots[k]);
      auto coprime = integer_lattice::is_coprime(difference, modulus);
      if (!coprime.ok()) return fail(MultivariateError::InvalidDomain);
      if (!*coprime) return false;
    }
  }
  return true;
}

// Zero needs its own case, since m - 0 would be m, which is not a reduced residue and would break
// add_mod.
std::uint64_t negate_mod(std::uint64_t a, std::uint64_t m) { return a == 0 ? 0 : m - a; }

}  // namespace

MultivariateResult<std::optional<RootDivision>> divide_by_roots(std::span<const std::uint64_t> f,
                                                                std::span<const std::uint64_t> roots, std::uint64_t s,
                                                                std::uint64_t modulus, std::span<std::uint64_t> out,
                                                                std::uint64_t work) {
  using Answer = std::optional<RootDivision>;
  if (modulus < 2) return fail(MultivariateError::InvalidDomain);
  std::uint64_t counter = work;
  const std::size_t n = QUORVATRINE_TRY(priced_trimmed_length(f, modulus, counter));
  const std::uint64_t c = QUORVATRINE_TRY(total_multiplicity(n, roots, s, modulus, counter));
  // A nonzero polynomial of degree below c has no factor of degree c.
  if (c >= n) return Answer{};
  if (!QUORVATRINE_TRY(roots_differ_by_units(roots, modulus, counter))) return Answer{};
  // The buffer is tested only once a division will really be tried, so the empty answers above do
  // not depend on its size.
  if (out.size() < n) return fail(MultivariateError::Capacity);
  QUORVATRINE_TRY(charge(counter, n));
  std::copy_n(f.begin(), n, out.begin());

  std::size_t len = n;
  for (std::uint64_t r : roots) {
    for (std::uint64_t round = 0; round < s; ++round) {
      // len is at least 2 here: c < n, and each of the c rounds removes one coefficient, so at
      // least one is left at the end.
      QUORVATRINE_TRY(charge(counter, len - 1));
      // Synthetic division from the top: the quotient moves one place down.
      std::uint64_t carry = out[len - 1];
      // Each slot receives the quotient coefficient while its old value feeds the next carry. For
      // {2, 4, 1} modulo 7 and r = 1 the carries are 1, 5, 0, leaving the quotient {5, 1}.
      for (std::size_t i = len - 1; i-- > 0;) {
        const std::uint64_t t = out[i];
        out[i] = carry;
        carry = add_mod(t, mul_mod(r, carry, modulus), modulus);
      }
      // The last carry is the remainder, the current polynomial's value at r. By now out has been
      // overwritten, so there is no way back to f.
      if (carry != 0) return Answer{};
      --len;
    }
  }
  return Answer{RootDivision{n - 1, static_cast<std::size_t>(c), len}};
}

MultivariateResult<bool> check_root_quotient(std::span<const std::uint64_t> f, std::span<const std::uint64_t> roots,
                                             std::uint64_t s, std::span<const std::uint64_t> quotient,
                                             std::uint64_t modulus, std::span<std::uint64_t> scratch,
                                             std::uint64_t work) {
  if (modulus < 2) return fail(MultivariateError::InvalidDomain);
  std::uint64_t counter = work;
  const std::size_t n = QUORVATRINE_TRY(priced_trimmed_length(f, modulus, counter));
  const std::size_t qn = QUORVATRINE_TRY(priced_trimmed_length(quotient, modulus, counter));
  const std::uint64_t c = QUORVATRINE_TRY(total_multiplicity(n, roots, s, modulus, counter));
  if (n <= c) return false;
  if (!QUORVATRINE_TRY(roots_differ_by_units(roots, modulus, counter))) return false;
  // The product of the factors has leading coefficient 1, so multiplying by it adds exactly c to
  // the length; any other quotient length cannot give f.
  if (qn != n - c) return false;
  // The quotient grows from n - c to n entries. The buffer must not overlap f, which is still
  // needed for the final comparison.
  if (scratch.size() < n) return fail(MultivariateError::Capacity);
  QUORVATRINE_TRY(charge(counter, qn));
  std::copy_n(quotient.begin(), qn, scratch.begin());

  std::size_t len = qn;
  for (std::uint64_t r : roots) {
    for (std::uint64_t round = 0; round < s; ++round) {
      QUORVATRINE_TRY(charge(counter, len));
      // Multiply by (x − r) in place from the top: new[i] = old[i−1] − r·old[i].
      scratch[len] = scratch[len - 1];
      // Going downwards, scratch[i - 1] is still the old value when read. {5, 1} with r = 1 modulo
      // 7 becomes {2, 4, 1}: the top 1 is copied up, then 5 - 1 = 4, then -5 = 2.
      for (std::size_t i = len - 1; i >= 1; --i) {
        scratch[i] = add_mod(scratch[i - 1], negate_mod(mul_mod(r, scratch[i], modulus), modulus), modulus);
      }
      scratch[0] = negate_mod(mul_mod(r, scratch[0], modulus), modulus);
      ++len;
    }
  }
  // The comparison is priced but not deducted, as nothing spends from the counter afterwards.
  if (counter < n) return fail(MultivariateError::Capacity);
  return std::equal(scratch.begin(), scratch.begin() + n, f.begin());
}

}  // namespace quorvatrine::multivariate::residue
