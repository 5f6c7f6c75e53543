// The Bernstein boundary proof of the filter bounds certificate: the
// Chebyshev series P_a with coefficients a (constant term first) has the
// constant coefficient 1 and takes no negative value on [-1, 1], where P_a is
// the sum over k < d of a_k times T_k.
//
// The witness {"kind", "left", "right", "square", "residual", "tree"} claims
// that P_a is R(x) S(x)^2 times (1 + x)^left (1 - x)^right, with S and R in
// the power basis, and gives a subdivision tree in preorder ("1" splits a
// cell at its midpoint, "0" is a leaf). The check multiplies the factors out
// and compares them with P_a exactly, converts R to its Bernstein control
// values on [-1, 1] and recomputes every leaf's controls from the root by de
// Casteljau halving; every leaf must have nonnegative controls. The witness never
// supplies a control value. Every exact operation charges the meter, so the
// ticks depend only on the shapes of the witness and on where a check stops.
// The tree is walked with an explicit stack bounded by its depth limit.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "arithmetic.hpp"

namespace quorvatrine::verifier::bernstein {

// The most characters of a tree string.
inline constexpr std::size_t TREE_NODES = 4095;
// An inner node must lie above this depth, so leaves are at most this deep.
inline constexpr std::size_t TREE_DEPTH = 30;

// The integer tables below are exact in 32 bits for degrees up to 23 only.
static_assert(wire::MAX_DIMENSION <= 24, "the Bernstein tables hold degrees up to 23");

// The power-basis coefficients of T_0 to T_(D-1), the binomial coefficients
// C(j, k) for j below D and the powers 2^k below D, in signed 32 bits. Built
// at compile time, where an overflow would stop the build.
struct Tables {
  static constexpr std::size_t D = wire::MAX_DIMENSION;
  std::array<std::array<std::int32_t, D>, D> chebyshev{};
  std::array<std::array<std::int32_t, D>, D> binomial{};
  std::array<std::int32_t, D> power_of_two{};

  constexpr Tables() {
    chebyshev[0][0] = 1;
    if (D > 1) chebyshev[1][1] = 1;
    for (std::size_t j = 2; j < D; ++j)
      for (std::size_t k = 0; k < j; ++k) {
        chebyshev[j][k + 1] += 2 * chebyshev[j - 1][k];
        chebyshev[j][k] -= chebyshev[j - 2][k];
      }
    for (std::size_t j = 0; j < D; ++j) {
      binomial[j][0] = 1;
      for (std::size_t k = 1; k <= j; ++k) binomial[j][k] = binomial[j - 1][k - 1] + binomial[j - 1][k];
    }
    power_of_two[0] = 1;
    for (std::size_t k = 1; k < D; ++k) power_of_two[k] = 2 * power_of_two[k - 1];
  }
};

inline constexpr Tables TABLES{};

// The power-basis coefficients of the polynomial with Chebyshev coefficients
// `chebyshev` (d of them, at most the dimension ceiling); d (d + 1) ticks,
// zero table entries included.
inline Result<arithmetic::Vector> power_basis(const arithmetic::Vector& chebyshev, arithmetic::Arithmetic& meter) {
  ensure(chebyshev.size() <= Tables::D, "power basis beyond the table degree");
  arithmetic::Vector out(chebyshev.size());
  for (std::size_t j = 0; j < chebyshev.size(); ++j)
    for (std::size_t k = 0; k <= j; ++k) {
      arithmetic::Scalar term = VERIFIER_TRY(meter.mul(chebyshev[j], arithmetic::integer(TABLES.chebyshev[j][k])));
      out[k] = VERIFIER_TRY(meter.add(out[k], term));
    }
  return out;
}

// The product of two nonempty power-basis polynomials; two ticks per pair of
// coefficients.
inline Result<arithmetic::Vector> convolve(const arithmetic::Vector& left, const arithmetic::Vector& right,
                                           arithmetic::Arithmetic& meter) {
  ensure(!left.empty() && !right.empty(), "convolution of an empty polynomial");
  arithmetic::Vector out(left.size() + right.size() - 1);
  for (std::size_t i = 0; i < left.size(); ++i)
    for (std::size_t j = 0; j < right.size(); ++j) {
      arithmetic::Scalar product = VERIFIER_TRY(meter.mul(left[i], right[j]));
      out[i + j] = VERIFIER_TRY(meter.add(out[i + j], product));
    }
  return out;
}

// The Bernstein control values on [-1, 1] of a nonempty power-basis
// polynomial R of m coefficients: first the coefficients c_k of R(2t - 1),
// then b_i = sum over k <= i of c_k C(i, k) / C(n, k) with n = m - 1.
inline Result<arithmetic::Vector> bernstein_basis(const arithmetic::Vector& residual, arithmetic::Arithmetic& meter) {
  ensure(!residual.empty() && residual.size() <= Tables::D, "Bernstein basis of an unsupported degree");
  const std::size_t n = residual.size() - 1;
  arithmetic::Vector shifted;
  shifted.reserve(residual.size());
  for (std::size_t k = 0; k <= n; ++k) {
    arithmetic::Scalar sum;
    for (std::size_t j = k; j <= n; ++j) {
      const std::int32_t binomial = TABLES.binomial[j][k];
      arithmetic::Scalar term =
          VERIFIER_TRY(meter.mul(residual[j], arithmetic::integer((j - k) % 2 == 0 ? binomial : -binomial)));
      sum = VERIFIER_TRY(meter.add(sum, term));
    }
    shifted.push_back(VERIFIER_TRY(meter.mul(arithmetic::integer(TABLES.power_of_two[k]), sum)));
  }
  arithmetic::Vector controls;
  controls.reserve(residual.size());
  for (std::size_t i = 0; i <= n; ++i) {
    arithmetic::Scalar sum;
    for (std::size_t k = 0; k <= i; ++k) {
      arithmetic::Scalar scaled = VERIFIER_TRY(meter.mul(shifted[k], arithmetic::integer(TABLES.binomial[i][k])));
      arithmetic::Scalar quotient = VERIFIER_TRY(meter.div(scaled, arithmetic::integer(TABLES.binomial[n][k])));
      sum = VERIFIER_TRY(meter.add(sum, quotient));
    }
    controls.push_back(std::move(sum));
  }
  return controls;
}

// The control values of the two halves of a cell, by de Casteljau's
// construction at t = 1/2; m (m - 1) ticks for m values.
inline Result<std::pair<arithmetic::Vector, arithmetic::Vector>> halve(arithmetic::Vector row,
                                                                       arithmetic::Arithmetic& meter) {
  arithmetic::Vector lower;
  arithmetic::Vector upper;
  lower.reserve(row.size());
  upper.reserve(row.size());
  while (!row.empty()) {
    lower.push_back(row.front());
    upper.push_back(row.back());
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
      arithmetic::Scalar sum = VERIFIER_TRY(meter.add(row[i], row[i + 1]));
      row[i] = VERIFIER_TRY(meter.div(sum, arithmetic::integer(2)));
    }
    row.pop_back();
  }
  std::reverse(upper.begin(), upper.end());
  return std::pair{std::move(lower), std::move(upper)};
}

// Walks a tree of "0" and "1" characters in preorder over the control values
// of the whole interval: a leaf needs nonnegative controls, an inner node
// above depth 30 is halved and its lower half comes next. One tick per
// character, before the character is looked at.
inline Result<void> cover(std::string_view tree, const arithmetic::Vector& controls, arithmetic::Arithmetic& meter) {
  struct Cell {
    arithmetic::Vector controls;
    std::size_t depth;
  };
  std::vector<Cell> pending;
  pending.push_back(Cell{controls, 0});
  for (char node : tree) {
    ensure(node == '0' || node == '1', "subdivision tree not validated");
    VERIFIER_TRY(meter.tick());
    VERIFIER_TRY(require(!pending.empty(), Status::InvalidInput, "trailing Bernstein subtree"));
    Cell cell = std::move(pending.back());
    pending.pop_back();
    if (node == '0') {
      bool nonnegative = std::all_of(cell.controls.begin(), cell.controls.end(),
                                     [](const arithmetic::Scalar& value) { return value.sign() >= 0; });
      VERIFIER_TRY(require(nonnegative, Status::Rejected, "negative Bernstein control"));
      continue;
    }
    VERIFIER_TRY(require(cell.depth < TREE_DEPTH, Status::ResourceLimit, "Bernstein subdivision depth exceeded"));
    auto [lower, upper] = VERIFIER_TRY(halve(std::move(cell.controls), meter));
    pending.push_back(Cell{std::move(upper), cell.depth + 1});
    pending.push_back(Cell{std::move(lower), cell.depth + 1});
  }
  return require(pending.empty(), Status::InvalidInput, "incomplete Bernstein cover");
}

// Checks a Bernstein boundary witness for the coefficient vector a (d of
// them, 1 to the dimension ceiling). a_0 is tested before the witness is
// read; the shapes of the factors and the tree before any arithmetic.
inline Result<void> check(const arithmetic::Vector& a, const wire::Value& witness, arithmetic::Arithmetic& meter) {
  ensure(!a.empty() && a.size() <= Tables::D, "Bernstein proof of an unsupported degree");
  VERIFIER_TRY(require(a[0].is_one(), Status::Rejected, "constant coefficient must equal one"));
  const std::size_t d = a.size();
  auto [kind, left_value, right_value, square_value, residual_value, tree_value] =
      VERIFIER_TRY(wire::fields(witness, "kind", "left", "right", "square", "residual", "tree"));
  const std::string_view kind_text = VERIFIER_TRY(wire::string(kind));
  VERIFIER_TRY(require(kind_text == "bernsteinV1", Status::Unsupported, "unknown boundary proof"));
  const std::size_t left = VERIFIER_TRY(wire::index(left_value));
  const std::size_t right = VERIFIER_TRY(wire::index(right_value));
  std::span<const wire::Value> square_entries = VERIFIER_TRY(wire::array(square_value));
  const std::size_t square_length = square_entries.size();
  VERIFIER_TRY(require(left < d && right < d && square_length >= 1 && square_length <= d, Status::InvalidInput,
                       "invalid boundary factor shape"));
  const std::size_t removed = left + right + 2 * (square_length - 1);
  VERIFIER_TRY(require(removed < d, Status::InvalidInput, "boundary factors exceed degree"));
  const arithmetic::Vector square = VERIFIER_TRY(arithmetic::parse_entries(meter, square_entries));
  VERIFIER_TRY(require(!square.back().is_zero(), Status::InvalidInput, "square factor has trailing zero"));
  const arithmetic::Vector residual = VERIFIER_TRY(meter.vector(residual_value, d - removed));
  const std::string_view tree = VERIFIER_TRY(wire::string(tree_value));
  VERIFIER_TRY(require(tree.size() <= TREE_NODES, Status::ResourceLimit, "Bernstein tree length exceeded"));
  const bool binary =
      !tree.empty() && std::all_of(tree.begin(), tree.end(), [](char c) { return c == '0' || c == '1'; });
  VERIFIER_TRY(require(binary, Status::InvalidInput, "expected a binary subdivision tree"));

  const arithmetic::Vector target = VERIFIER_TRY(power_basis(a, meter));
  const arithmetic::Vector square_of_s = VERIFIER_TRY(convolve(square, square, meter));
  arithmetic::Vector product = VERIFIER_TRY(convolve(square_of_s, residual, meter));
  const arithmetic::Vector one_plus_x{arithmetic::integer(1), arithmetic::integer(1)};
  const arithmetic::Vector one_minus_x{arithmetic::integer(1), arithmetic::integer(-1)};
  for (std::size_t i = 0; i < left; ++i) product = VERIFIER_TRY(convolve(product, one_plus_x, meter));
  for (std::size_t i = 0; i < right; ++i) product = VERIFIER_TRY(convolve(product, one_minus_x, meter));
  ensure(product.size() == target.size(), "boundary product of the wrong length");
  VERIFIER_TRY(require(product == target, Status::Rejected, "incorrect boundary factorization"));

  const arithmetic::Vector controls = VERIFIER_TRY(bernstein_basis(residual, meter));
  return cover(tree, controls, meter);
}

}  // namespace quorvatrine::verifier::bernstein
