/*
 * Tests 64-bit rational polynomials, stored as coefficient lists with the constant term first:
 * evaluation, derivatives, sums, products, interpolation and constraint checks. Small cases fix
 * values and the exact output lengths, which follow the trimmed inputs for derivatives, sums and
 * products. Random cases compare successful results with GMP arithmetic and accept overflow as the
 * sole failure. For products, stepwise_product also predicts whether the call must overflow, and
 * expect_stepwise_product compares both outcomes.
 */
#include "polynomial.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basis.hpp"
#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Rats = std::vector<Rational>;

const Rats SAMPLE{q64(1), q64(-2), q64(3), q64(0)};  // 1 − 2x + 3x², with a trailing zero

// Trailing zeros do not count towards the degree, and a zero or empty polynomial has none.
// Evaluating the empty list gives 0.
TEST(Polynomial, DegreeAndEvaluation) {
  EXPECT_EQ(polynomial::degree(SAMPLE), 2u);
  EXPECT_EQ(polynomial::degree(Rats{q64(0)}), std::nullopt);
  EXPECT_EQ(polynomial::degree(Rats{}), std::nullopt);

  EXPECT_EQ(*polynomial::evaluate(SAMPLE, q64(2)), q64(9));
  // 1 − 2/3 + 3·(1/9) = 2/3.
  EXPECT_EQ(*polynomial::evaluate(SAMPLE, q64(1, 3)), q64(2, 3));
  EXPECT_EQ(*polynomial::evaluate(Rats{}, q64(5)), q64(0));
  EXPECT_EQ(*polynomial::evaluate_derivative(SAMPLE, 0, q64(2)), q64(9));
  // The first derivative is −2 + 6x, which is 10 at x = 2.
  EXPECT_EQ(*polynomial::evaluate_derivative(SAMPLE, 1, q64(2)), q64(10));
  EXPECT_EQ(*polynomial::evaluate_derivative(SAMPLE, 2, q64(2)), q64(6));
  EXPECT_EQ(*polynomial::evaluate_derivative(SAMPLE, 3, q64(2)), q64(0));
  // An order far above the degree must give 0 directly; counting up to it would never finish in
  // practice.
  EXPECT_EQ(*polynomial::evaluate_derivative(SAMPLE, UINT64_MAX, q64(2)), q64(0));
  EXPECT_EQ(*polynomial::evaluate_derivative(Rats{q64(0), q64(0)}, 1, q64(2)), q64(0));
}

TEST(Polynomial, EvaluationOverflow) {
  // This is 2^62·x: at 4 it would be 2^64, while at 1 it still fits.
  const Rats big{q64(0), q64(std::int64_t{1} << 62)};
  EXPECT_EQ(polynomial::evaluate(big, q64(4)).error(), Error::Overflow);
  EXPECT_EQ(*polynomial::evaluate(big, q64(1)), q64(std::int64_t{1} << 62));
  // The term c_n · n overflows although x is 0: terms are formed first.
  EXPECT_EQ(polynomial::evaluate_derivative(Rats{q64(0), q64(0), q64(std::int64_t{1} << 62)}, 1, q64(0)).error(),
            Error::Overflow);
}

TEST(Polynomial, DerivativeSumAndProduct) {
  // Outputs start filled with 7 so that an entry left unwritten shows up in the comparison.
  Rats two(2, q64(7));
  ASSERT_TRUE(polynomial::derivative_into(SAMPLE, two));
  EXPECT_EQ(two, (Rats{q64(-2), q64(6)}));
  // A constant or zero polynomial has a derivative of length 0, so an empty output is the exact
  // fit. It also fits the zero products below.
  Rats none;
  EXPECT_TRUE(polynomial::derivative_into(Rats{q64(5)}, none));
  EXPECT_TRUE(polynomial::derivative_into(Rats{q64(0), q64(0)}, none));

  // SAMPLE has four stored coefficients but a trimmed length of 3, and the sum takes the longer
  // trimmed length of its inputs.
  Rats three(3, q64(7));
  ASSERT_TRUE(polynomial::add_into(SAMPLE, Rats{q64(-1), q64(2), q64(-3)}, three));
  EXPECT_EQ(three, Rats(3, q64(0)));  // cancelled, not trimmed
  Rats sum(2);
  ASSERT_TRUE(polynomial::add_into(Rats{q64(1, 2), q64(1)}, Rats{q64(-1, 2)}, sum));
  EXPECT_EQ(sum, (Rats{q64(0), q64(1)}));

  // (1 + x)(1 − x) = 1 − x². The trailing zero of the left factor is dropped first, so the length
  // is 2 + 2 − 1 = 3.
  Rats product(3, q64(7));
  ASSERT_TRUE(polynomial::multiply_into(Rats{q64(1), q64(1), q64(0)}, Rats{q64(1), q64(-1)}, product));
  EXPECT_EQ(product, (Rats{q64(1), q64(0), q64(-1)}));
  EXPECT_TRUE(polynomial::multiply_into(Rats{}, Rats{q64(1), q64(2)}, none));
  EXPECT_TRUE(polynomial::multiply_into(Rats{q64(1)}, Rats{q64(0)}, none));
}

// Every output length is exact and refused before anything is written.
TEST(Polynomial, LengthMismatchWritesNothing) {
  const Rats untouched(5, q64(7));
  struct Case {
    const char* name;
    std::size_t length;
    // A plain function pointer is enough: the lambdas capture nothing, as SAMPLE lives at
    // namespace scope.
    Result<void, Error> (*call)(std::span<Rational>);
  };
  // Several lengths are those that untrimmed inputs would suggest. The product offers 2 + 4 − 1 =
  // 5 entries where the trimmed inputs need 1 + 3 − 1 = 3, and the sum offers 4 where 3 are
  // needed.
  const Case cases[] = {
      {"derivative short", 1, [](std::span<Rational> out) { return polynomial::derivative_into(SAMPLE, out); }},
      {"derivative long", 3, [](std::span<Rational> out) { return polynomial::derivative_into(SAMPLE, out); }},
      {"derivative of a constant", 1,
       [](std::span<Rational> out) { return polynomial::derivative_into(Rats{q64(5)}, out); }},
      {"sum by slice length", 4,
       [](std::span<Rational> out) { return polynomial::add_into(SAMPLE, Rats{q64(1)}, out); }},
      {"product by slice length", 5,
       [](std::span<Rational> out) { return polynomial::multiply_into(Rats{q64(1), q64(0)}, SAMPLE, out); }},
      {"product with zero", 1,
       [](std::span<Rational> out) { return polynomial::multiply_into(Rats{q64(0)}, SAMPLE, out); }},
  };
  for (const Case& c : cases) {
    // Starts as a prefix of untouched, so the comparison after the call detects a write to any
    // entry.
    Rats output(untouched.begin(), untouched.begin() + static_cast<std::ptrdiff_t>(c.length));
    EXPECT_EQ(c.call(output).error(), Error::DimensionMismatch) << c.name;
    EXPECT_TRUE(std::equal(output.begin(), output.end(), untouched.begin())) << c.name;
  }
}

TEST(Polynomial, Interpolation) {
  // 1 − 2x + 3x² takes the values 6, 1 and 9 at these nodes, so its coefficients must come back.
  const Rats nodes{q64(-1), q64(0), q64(2)};
  Rats coefficients(3), scratch(3);
  ASSERT_TRUE(polynomial::interpolate_into(nodes, Rats{q64(6), q64(1), q64(9)}, coefficients, scratch));
  EXPECT_EQ(coefficients, (Rats{q64(1), q64(-2), q64(3)}));
  // The output keeps one coefficient per node: a constant through three points is padded with
  // zeros, not shortened.
  ASSERT_TRUE(polynomial::interpolate_into(nodes, Rats{q64(1), q64(1), q64(1)}, coefficients, scratch));
  EXPECT_EQ(coefficients, (Rats{q64(1), q64(0), q64(0)}));

  // No nodes is a valid problem with an empty answer.
  Rats empty;
  EXPECT_TRUE(polynomial::interpolate_into(empty, empty, empty, empty));

  // Repeated nodes have to be found before either the coefficients or the scratch is written; both
  // are compared with this copy.
  const Rats before{q64(4), q64(5), q64(6)};
  Rats kept = before, kept_scratch = before;
  EXPECT_EQ(polynomial::interpolate_into(Rats(3, q64(0)), nodes, kept, kept_scratch).error(), Error::InvalidDomain);
  EXPECT_EQ(kept, before);
  EXPECT_EQ(kept_scratch, before);
  // A repeat anywhere, not only next to its twin.
  EXPECT_EQ(polynomial::interpolate_into(Rats{q64(1), q64(2), q64(1)}, nodes, kept, kept_scratch).error(),
            Error::InvalidDomain);

  // Scratch needs one entry per node, and so do the samples.
  Rats short_scratch(2);
  EXPECT_EQ(polynomial::interpolate_into(nodes, nodes, coefficients, short_scratch).error(), Error::DimensionMismatch);
  EXPECT_EQ(polynomial::interpolate_into(nodes, Rats{q64(1)}, coefficients, scratch).error(), Error::DimensionMismatch);
}

TEST(Polynomial, ConstraintCheck) {
  const Rats p{q64(1), q64(-2), q64(3)};
  const Rats points{q64(0), q64(0)};
  // Entry i asks for the derivative of this order at points[i]. Here p(0) = 1 and p′(0) = −2, so
  // one point may carry several conditions.
  const std::vector<std::uint64_t> orders{0, 1};
  EXPECT_TRUE(*basis::check_polynomial_constraints(p, points, orders, Rats{q64(1), q64(-2)}));
  // An unmet condition is a successful answer of false, not an error.
  EXPECT_FALSE(*basis::check_polynomial_constraints(p, points, orders, Rats{q64(1), q64(0)}));
  // With no conditions the answer is true.
  EXPECT_TRUE(*basis::check_polynomial_constraints(p, Rats{}, std::vector<std::uint64_t>{}, Rats{}));
  EXPECT_EQ(basis::check_polynomial_constraints(p, points, orders, Rats{q64(1)}).error(), Error::DimensionMismatch);
  // A mismatch does not stop the loop: the later overflow is still met.
  const Rats big{q64(0), q64(std::int64_t{1} << 62)};
  // The slope at 1 is 2^62 and misses its target 0; the value at 4 would then be 2^64.
  const std::vector<std::uint64_t> slope_then_value{1, 0};
  EXPECT_EQ(
      basis::check_polynomial_constraints(big, Rats{q64(1), q64(4)}, slope_then_value, Rats{q64(0), q64(0)}).error(),
      Error::Overflow);
}

// GMP's value of p at x by plain powers, independent of Horner's rule.
mpq_class oracle_value(const Rats& p, const mpq_class& x) {
  mpq_class total = 0, power = 1;
  for (Rational c : p) {
    total += oracle::to_mpq(c) * power;
    power *= x;
  }
  return total;
}

TEST(Polynomial, InterpolationReproducesSamplesOnRandomInputs) {
  // A fixed seed per test makes a failing round repeatable.
  oracle::Operands random(1801);
  int exact = 0;
  for (int round = 0; round < 400; ++round) {
    std::size_t n = 1 + random.below(6);
    Rats nodes;
    // Draws again on a repeated node, because interpolation refuses repeats with InvalidDomain and
    // the check below accepts just Overflow.
    while (nodes.size() < n) {
      Rational node = random.rational(6);
      if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
    }
    Rats samples = random.rationals(n, 8);
    Rats coefficients(n), scratch(n);
    auto done = polynomial::interpolate_into(nodes, samples, coefficients, scratch);
    // Intermediate values may leave 64 bits even for small inputs, so overflow skips the round
    // instead of failing it.
    if (!done) {
      EXPECT_EQ(done.error(), Error::Overflow);
      continue;
    }
    ++exact;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(oracle_value(coefficients, oracle::to_mpq(nodes[i])) == oracle::to_mpq(samples[i])) << round;
    }
  }
  // Guards against a test that passes because nearly every round overflowed.
  EXPECT_GT(exact, 200);
}

TEST(Polynomial, ProductAndDerivativeAgreeWithGmpOnRandomInputs) {
  oracle::Operands random(1802);
  int exact_products = 0, exact_derivatives = 0;
  for (int round = 0; round < 300; ++round) {
    Rats left = random.rationals(random.below(8), 6), right = random.rationals(random.below(8), 6);
    // Trailing zeros must not change the lengths or values.
    if (round % 3 == 0) left.push_back(Rational::ZERO);

    // One entry more than a product can have, which keeps the size valid when both factors are
    // empty. The spare entries stay 0.
    std::vector<mpq_class> expected(left.size() + right.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      for (std::size_t j = 0; j < right.size(); ++j) expected[i + j] += oracle::to_mpq(left[i]) * oracle::to_mpq(right[j]);
    }
    Rats product(polynomial::product_length(left, right));
    auto multiplied = polynomial::multiply_into(left, right, product);
    if (multiplied) {
      ++exact_products;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        // The product is trimmed, so coefficients past its end must be zero in the full GMP
        // result.
        mpq_class got = k < product.size() ? oracle::to_mpq(product[k]) : mpq_class(0);
        EXPECT_TRUE(got == expected[k]) << round << " " << k << ": " << got.get_str() << " against "
                                        << expected[k].get_str();
      }
      if (!product.empty()) {
        // Sizes come from trimmed factors, and the product of two nonzero leading coefficients is
        // nonzero.
        EXPECT_NE(product.back(), Rational::ZERO);
      }
    } else {
      EXPECT_EQ(multiplied.error(), Error::Overflow);
    }

    // The order-k derivative at x, against the term-by-term derivative in GMP.
    std::uint64_t order = random.below(4);
    Rational x = random.rational(6);
    mpq_class value = 0, power = 1;
    // Terms below the order vanish, so power starts at x⁰ for n = order. If the order reaches past
    // the list, the loop does not run and the value is 0.
    for (std::size_t n = order; n < left.size(); ++n) {
      mpq_class term = oracle::to_mpq(left[n]);
      // Multiplies by n(n − 1)…, one factor per derivative: for n = 3 and order 2 the term gains
      // 3·2 = 6 and goes with x¹.
      for (std::uint64_t f = 0; f < order; ++f) term *= static_cast<long>(n - f);
      value += term * power;
      power *= oracle::to_mpq(x);
    }
    auto derived = polynomial::evaluate_derivative(left, order, x);
    if (derived) {
      ++exact_derivatives;
      EXPECT_TRUE(oracle::to_mpq(*derived) == value) << round << ": " << value.get_str();
    } else {
      EXPECT_EQ(derived.error(), Error::Overflow);
    }
  }
  // At least half of the 300 rounds must give real values to compare, for products and derivatives
  // alike.
  EXPECT_GT(exact_products, 150);
  EXPECT_GT(exact_derivatives, 150);
}

// The product as the term-by-term loop forms it, in GMP: every term and
// every partial sum, reduced, must fit 64 bits, else the product overflows.
std::optional<std::vector<mpq_class>> stepwise_product(const Rats& left, const Rats& right) {
  const std::size_t l = polynomial::trimmed_length(left), r = polynomial::trimmed_length(right);
  std::vector<mpq_class> out(polynomial::product_length(left, right));
  for (std::size_t i = 0; i < l && !out.empty(); ++i) {
    for (std::size_t j = 0; j < r; ++j) {
      mpq_class term = oracle::to_mpq(left[i]) * oracle::to_mpq(right[j]);
      // The single term is tested before it is added, since it may not fit even where the sum
      // would.
      if (!oracle::to_rational(term)) return std::nullopt;
      out[i + j] += term;
      // Adding in i, then j order matters: another order could pass through different partial sums
      // and change the verdict.
      if (!oracle::to_rational(out[i + j])) return std::nullopt;
    }
  }
  return out;
}

// Compares success or failure first and values second. ASSERT_EQ leaves this function on a
// mismatch, so the optional read further down holds a value.
void expect_stepwise_product(const Rats& left, const Rats& right, const std::string& name) {
  Rats product(polynomial::product_length(left, right));
  auto multiplied = polynomial::multiply_into(left, right, product);
  auto expected = stepwise_product(left, right);
  ASSERT_EQ(multiplied.ok(), expected.has_value()) << name;
  if (!expected) {
    EXPECT_EQ(multiplied.error(), Error::Overflow) << name;
    return;
  }
  for (std::size_t k = 0; k < product.size(); ++k) {
    EXPECT_TRUE(oracle::to_mpq(product[k]) == (*expected)[k]) << name << " entry " << k;
  }
}

TEST(Polynomial, ProductFailsExactlyWhereTheStepwiseLoopDoes) {
  constexpr std::int64_t P62 = std::int64_t{1} << 62;
  struct Case {
    const char* name;
    Rats left, right;
  };
  // The verdict for each case comes from stepwise_product; the names just describe the inputs.
  // Several sit at the edge of the range: 2^62 + (2^62 − 1) = 2^63 − 1 is the largest signed
  // 64-bit value, and 2^62·2 is one past it. In the last case (2^62/3)·(3/2^62) reduces to 1,
  // although its unreduced numerator is 3·2^62.
  const Case cases[] = {
      // 2^62 + 2^62 − 2^62: the middle partial sum is 2^63.
      {"partial sum overflows, final would fit", {q64(1), q64(1), q64(1)}, {q64(-P62), q64(P62), q64(P62)}},
      {"sum reaches 2^63 - 1", {q64(1), q64(1)}, {q64(P62), q64(P62 - 1)}},
      {"sum reaches -2^63", {q64(1), q64(1)}, {q64(-P62), q64(-P62)}},
      {"term reaches -2^63", {q64(-P62)}, {q64(2)}},
      {"term one past 2^63 - 1", {q64(P62)}, {q64(2)}},
      // Denominators whose lcm leaves 64 bits although every value is small.
      {"lcm beyond 64 bits", {q64(1, 2147483647), q64(1, 2147483629), q64(1, 2147483587)}, {q64(1), q64(1)}},
      {"denominators multiply past 2^63",
       {q64(1, 3037000493)},
       {q64(3037000493), q64(1, 3037000499)}},
      {"reduced term fits though its scaled numerator does not",
       {q64(P62, 3), q64(1, 2)},
       {q64(3, P62), q64(1)}},
  };
  for (const Case& c : cases) expect_stepwise_product(c.left, c.right, c.name);

  // Random pairs: small coefficients (one reduction per entry), full-width
  // ones (term-by-term), and mixed sizes between.
  oracle::Operands random(1803);
  for (int round = 0; round < 600; ++round) {
    // Cycles through 8, 64 and 40 bits, so consecutive rounds exercise different sizes.
    const int bits = round % 3 == 0 ? 8 : round % 3 == 1 ? 64 : 40;
    Rats left = random.rationals(random.below(12), bits), right = random.rationals(random.below(12), bits);
    expect_stepwise_product(left, right, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace quorvatrine
