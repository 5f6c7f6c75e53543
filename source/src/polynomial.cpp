#include "polynomial.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::polynomial {
namespace {

// An index or falling-factorial factor as a Rational; a slice never has 2^63
// entries, so a larger one is an internal fault.
Rational integer_value(std::uint64_t value) {
  ensure(value <= static_cast<std::uint64_t>(INT64_MAX), "polynomial index beyond the 64-bit range");
  return Rational::from_integer(static_cast<std::int64_t>(value));
}

// The coefficient at k, or 0 beyond the slice.
Rational coefficient_or_zero(std::span<const Rational> coefficients, std::size_t k) {
  return k < coefficients.size() ? coefficients[k] : Rational::ZERO;
}

bool is_zero(Rational value) { return value.numerator() == 0; }

// The least common multiple of the denominators, or nothing past 64 bits.
std::optional<std::int64_t> denominator_lcm(std::span<const Rational> coefficients) {
  std::int64_t lcm = 1;
  for (Rational c : coefficients) {
    const std::int64_t d = c.denominator();
    if (lcm % d == 0) continue;
    i128 next = i128{lcm} / std::gcd(lcm, d) * d;
    if (!int128::fits_64(next)) return std::nullopt;
    lcm = static_cast<std::int64_t>(next);
  }
  return lcm;
}

// c · (lcm / d): the coefficient as an integer over the common denominator.
std::optional<std::int64_t> scaled_numerator(Rational c, std::int64_t lcm) {
  std::int64_t scaled = 0;
  if (__builtin_mul_overflow(c.numerator(), lcm / c.denominator(), &scaled)) return std::nullopt;
  return scaled;
}

// How many right coefficients are scaled at once, on the stack.
constexpr std::size_t SCALED_CHUNK = 64;

// The product of two trimmed nonzero polynomials with every coefficient
// written over the common denominator D = lcm(left) · lcm(right). Each term
// left_i · right_j and each partial sum of the term-by-term loop is then an
// integer over D; while those integers and D fit 64 bits, so do their
// reduced forms, and that loop cannot overflow anywhere. Each output entry
// is reduced once at the end. False, with the output left as scratch, when
// a bound does not hold: the caller then runs that loop.
//
// Blocks of right coefficients go from the highest down, i ascending within
// each, so every output entry meets its terms in the loop's order (i
// ascending) and the partial sums checked are the loop's own.
bool multiply_over_common_denominator(std::span<const Rational> left, std::span<const Rational> right,
                                      std::span<Rational> output) {
  auto left_lcm = denominator_lcm(left);
  auto right_lcm = denominator_lcm(right);
  if (!left_lcm || !right_lcm) return false;
  std::int64_t denominator = 0;
  if (__builtin_mul_overflow(*left_lcm, *right_lcm, &denominator)) return false;

  // The accumulators live in the output's numerators until the reduction.
  std::fill(output.begin(), output.end(), Rational::ZERO);
  std::array<std::int64_t, SCALED_CHUNK> scaled_right{};
  for (std::size_t end = right.size(); end > 0;) {
    const std::size_t begin = end > SCALED_CHUNK ? end - SCALED_CHUNK : 0;
    for (std::size_t j = begin; j < end; ++j) {
      auto b = scaled_numerator(right[j], *right_lcm);
      if (!b) return false;
      scaled_right[j - begin] = *b;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
      auto a = scaled_numerator(left[i], *left_lcm);
      if (!a) return false;
      if (*a == 0) continue;
      for (std::size_t j = begin; j < end; ++j) {
        std::int64_t term = 0, sum = 0;
        if (__builtin_mul_overflow(*a, scaled_right[j - begin], &term) ||
            __builtin_add_overflow(output[i + j].numerator(), term, &sum)) {
          return false;
        }
        output[i + j] = Rational::from_integer(sum);
      }
    }
    end = begin;
  }
  for (Rational& entry : output) entry = Rational::create(entry.numerator(), denominator).value();
  return true;
}

}  // namespace

std::size_t trimmed_length(std::span<const Rational> coefficients) {
  std::size_t length = coefficients.size();
  while (length > 0 && is_zero(coefficients[length - 1])) --length;
  return length;
}

std::optional<std::size_t> degree(std::span<const Rational> coefficients) {
  std::size_t length = trimmed_length(coefficients);
  if (length == 0) return std::nullopt;
  return length - 1;
}

std::size_t derivative_length(std::span<const Rational> coefficients) { return degree(coefficients).value_or(0); }

std::size_t sum_length(std::span<const Rational> left, std::span<const Rational> right) {
  return std::max(trimmed_length(left), trimmed_length(right));
}

std::size_t product_length(std::span<const Rational> left, std::span<const Rational> right) {
  std::size_t left_length = trimmed_length(left);
  std::size_t right_length = trimmed_length(right);
  if (left_length == 0 || right_length == 0) return 0;
  std::optional<std::size_t> total = sizes::sum(left_length, right_length);
  ensure(total.has_value(), "polynomial product length overflows");
  return *total - 1;
}

Result<Rational, Error> evaluate(std::span<const Rational> coefficients, Rational x) {
  Rational acc = Rational::ZERO;
  for (std::size_t k = trimmed_length(coefficients); k-- > 0;) {
    Rational scaled = QUORVATRINE_TRY(acc.checked_mul(x));
    acc = QUORVATRINE_TRY(scaled.checked_add(coefficients[k]));
  }
  return acc;
}

Result<Rational, Error> evaluate_derivative(std::span<const Rational> coefficients, std::uint64_t order, Rational x) {
  std::optional<std::size_t> top = degree(coefficients);
  if (!top || order > *top) return Rational::ZERO;
  if (order == 0) return evaluate(coefficients, x);

  Rational acc = Rational::ZERO;
  for (std::size_t n = *top + 1; n-- > order;) {
    // t_n = c_n · n · (n − 1) · ... · (n − order + 1), one product at a time.
    Rational term = coefficients[n];
    if (!is_zero(term)) {
      for (std::uint64_t factor = n; factor > n - order; --factor) {
        term = QUORVATRINE_TRY(term.checked_mul(integer_value(factor)));
      }
    }
    Rational scaled = QUORVATRINE_TRY(acc.checked_mul(x));
    acc = QUORVATRINE_TRY(scaled.checked_add(term));
  }
  return acc;
}

Result<void, Error> derivative_into(std::span<const Rational> coefficients, std::span<Rational> output) {
  std::size_t length = derivative_length(coefficients);
  if (output.size() != length) return fail(Error::DimensionMismatch);
  for (std::size_t k = 1; k <= length; ++k) {
    output[k - 1] = QUORVATRINE_TRY(coefficients[k].checked_mul(integer_value(k)));
  }
  return {};
}

Result<void, Error> add_into(std::span<const Rational> left, std::span<const Rational> right,
                             std::span<Rational> output) {
  if (output.size() != sum_length(left, right)) return fail(Error::DimensionMismatch);
  for (std::size_t k = 0; k < output.size(); ++k) {
    output[k] = QUORVATRINE_TRY(coefficient_or_zero(left, k).checked_add(coefficient_or_zero(right, k)));
  }
  return {};
}

Result<void, Error> multiply_into(std::span<const Rational> left, std::span<const Rational> right,
                                  std::span<Rational> output) {
  if (output.size() != product_length(left, right)) return fail(Error::DimensionMismatch);
  if (output.empty()) return {};
  left = left.first(trimmed_length(left));
  right = right.first(trimmed_length(right));
  if (multiply_over_common_denominator(left, right, output)) return {};
  std::fill(output.begin(), output.end(), Rational::ZERO);
  for (std::size_t i = 0; i < left.size(); ++i) {
    for (std::size_t j = 0; j < right.size(); ++j) {
      Rational product = QUORVATRINE_TRY(left[i].checked_mul(right[j]));
      output[i + j] = QUORVATRINE_TRY(output[i + j].checked_add(product));
    }
  }
  return {};
}

Result<void, Error> interpolate_into(std::span<const Rational> nodes, std::span<const Rational> samples,
                                     std::span<Rational> coefficients, std::span<Rational> scratch) {
  const std::size_t n = nodes.size();
  if (samples.size() != n || coefficients.size() != n || scratch.size() != n) return fail(Error::DimensionMismatch);
  if (n == 0) return {};
  for (std::size_t k = 1; k < n; ++k) {
    if (std::find(nodes.begin(), nodes.begin() + k, nodes[k]) != nodes.begin() + k) {
      return fail(Error::InvalidDomain);
    }
  }

  // Divided differences in place, each level from the top down so that
  // scratch[j − 1] still holds the previous level's value.
  std::copy(samples.begin(), samples.end(), scratch.begin());
  for (std::size_t level = 1; level < n; ++level) {
    for (std::size_t j = n - 1; j >= level; --j) {
      Rational rise = QUORVATRINE_TRY(scratch[j].checked_sub(scratch[j - 1]));
      Rational run = QUORVATRINE_TRY(nodes[j].checked_sub(nodes[j - level]));
      scratch[j] = QUORVATRINE_TRY(rise.checked_div(run));
    }
  }

  // Expansion: multiply the partial polynomial by (x − x_l) and add s_l, for
  // l from n − 2 down to 0.
  std::fill(coefficients.begin(), coefficients.end(), Rational::ZERO);
  coefficients[0] = scratch[n - 1];
  for (std::size_t filled = 1; filled < n; ++filled) {
    const Rational node = nodes[n - 1 - filled];
    coefficients[filled] = coefficients[filled - 1];
    for (std::size_t t = filled - 1; t >= 1; --t) {
      Rational shifted = QUORVATRINE_TRY(node.checked_mul(coefficients[t]));
      coefficients[t] = QUORVATRINE_TRY(coefficients[t - 1].checked_sub(shifted));
    }
    Rational shifted = QUORVATRINE_TRY(node.checked_mul(coefficients[0]));
    coefficients[0] = QUORVATRINE_TRY(scratch[n - 1 - filled].checked_sub(shifted));
  }
  return {};
}

}  // namespace quorvatrine::polynomial
