// Dense polynomials over 64-bit Rational in ascending powers (slot k
// multiplies x^k); an empty slice is the zero polynomial. Trailing zero
// coefficients are allowed and mean nothing, so every output length is
// stated as a trimmed length (the length once trailing zeros are dropped),
// never as a slice length.
//
// Every function takes borrowed slices and writes only the caller's output
// and scratch. A wrong output length fails with DimensionMismatch before
// anything is written; an Overflow met later may leave the output partly
// written, and callers discard it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "error.hpp"
#include "rational.hpp"
#include "support/result.hpp"

namespace quorvatrine::polynomial {

// The length once trailing zeros are dropped; 0 for the zero polynomial.
std::size_t trimmed_length(std::span<const Rational> coefficients);

// trimmed_length − 1; the zero polynomial has no degree.
std::optional<std::size_t> degree(std::span<const Rational> coefficients);

// The output lengths of derivative_into, add_into and multiply_into: the
// degree (0 for a zero or constant polynomial); the larger trimmed length;
// the sum of the trimmed lengths minus one, or 0 when either is zero.
std::size_t derivative_length(std::span<const Rational> coefficients);
std::size_t sum_length(std::span<const Rational> left, std::span<const Rational> right);
std::size_t product_length(std::span<const Rational> left, std::span<const Rational> right);

// p(x) by Horner's rule from the highest nonzero coefficient down.
Result<Rational, Error> evaluate(std::span<const Rational> coefficients, Rational x);

// The order-th derivative at x; 0 when order exceeds the degree.
Result<Rational, Error> evaluate_derivative(std::span<const Rational> coefficients, std::uint64_t order, Rational x);

// p' into an output of exactly derivative_length(p) entries.
Result<void, Error> derivative_into(std::span<const Rational> coefficients, std::span<Rational> output);

// left + right into an output of exactly sum_length entries; not trimmed, so
// a cancelling sum ends in zeros.
Result<void, Error> add_into(std::span<const Rational> left, std::span<const Rational> right,
                             std::span<Rational> output);

// left · right into an output of exactly product_length entries.
Result<void, Error> multiply_into(std::span<const Rational> left, std::span<const Rational> right,
                                  std::span<Rational> output);

// The polynomial of degree below n through (nodes[i], samples[i]), by Newton's
// divided differences expanded into the power basis; nodes, samples,
// coefficients and scratch all of length n (DimensionMismatch), nodes pairwise
// distinct (InvalidDomain, nothing written). The n coefficients are not trimmed.
// `coefficients` may overlap `samples`; no other two spans may overlap.
Result<void, Error> interpolate_into(std::span<const Rational> nodes, std::span<const Rational> samples,
                                     std::span<Rational> coefficients, std::span<Rational> scratch);

}  // namespace quorvatrine::polynomial
