// The dense product of two degree-23 polynomials of small 64-bit rationals,
// term by term with every coefficient reduced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "polynomial.hpp"
#include "polynomials.hpp"

namespace quorvatrine::bench {
namespace {

// Draws one fixed pair of polynomials from a seeded generator and times their product into a
// buffer allocated beforehand. The pair is made on the first call of polynomial_pair and then
// shared, so building it stays outside the timed loop. A failed multiplication ends the benchmark
// with its error message.
std::vector<Rational> make_polynomial(std::mt19937_64& engine) {
  std::vector<Rational> coefficients(POLYNOMIAL_LENGTH);
  for (std::size_t k = 0; k < POLYNOMIAL_LENGTH; ++k) {
    // Only the last coefficient is drawn again when zero, which keeps the degree at exactly 23.
    do {
      auto n = static_cast<std::int64_t>(engine() % 19) - 9;
      auto d = 1 + static_cast<std::int64_t>(engine() % 4);
      coefficients[k] = Rational::create(n, d).value();
    } while (k + 1 == POLYNOMIAL_LENGTH && coefficients[k] == Rational::ZERO);
  }
  return coefficients;
}

PolynomialPair make_pair() {
  std::mt19937_64 engine(1);
  // Both factors draw from one engine, so the right one continues the sequence where the left one
  // stopped.
  std::vector<Rational> left = make_polynomial(engine);
  return {std::move(left), make_polynomial(engine)};
}

void polynomial_product(benchmark::State& state, const PolynomialPair& (*fixture)()) {
  const PolynomialPair& pair = fixture();
  std::vector<Rational> product(polynomial::product_length(pair.left, pair.right));
  for (auto _ : state) {
    auto done = polynomial::multiply_into(pair.left, pair.right, product);
    if (!done) {
      state.SkipWithError(done.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(product.data());
  }
}

BENCHMARK_CAPTURE(polynomial_product, degree_23, &polynomial_pair);

}  // namespace

const PolynomialPair& polynomial_pair() {
  static const PolynomialPair pair = make_pair();
  return pair;
}

}  // namespace quorvatrine::bench
