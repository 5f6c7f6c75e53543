// section: Arithmetic and kernels
// task: Compute symbolic prime weights
// guide: docs/guide/symbolic-prime-weights.md
//
// Inverts the constant sequence under Dirichlet convolution, which gives the
// Moebius values, then writes log 12 and the ramp at 4 exactly in symbolic
// prime logarithms L_p.
// Links with talvene_quorvatrine.
#include <array>
#include <cstdint>

#include "dirichlet.hpp"
#include "prime_log.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(symbolic_prime_weights, PrimeLogError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array f{r(1), r(1), r(1), r(1)};
  std::array inverse{r(0), r(0), r(0), r(0)};
  QUORVATRINE_TRY(dirichlet::dirichlet_inverse(f, inverse));
  check(QUORVATRINE_TRY(dirichlet::verify_inverse(f, inverse)), "f * inverse is the unit");
  out.line("inverse = ", inverse[0], " ", inverse[1], " ", inverse[2], " ", inverse[3]);

  const prime_log::PrimeLogLimits limits{12, 5, 128};
  std::array<prime_log::PrimeLogTerm, 5> terms{};
  terms.fill(prime_log::PrimeLogTerm::EMPTY_SLOT);
  const prime_log::PrimeLogExpansion logarithm = QUORVATRINE_TRY(prime_log::symbolic_log(12, limits, terms));
  check(logarithm.terms().size() == 2, "12 = 2^2 · 3 has two prime terms");
  const prime_log::PrimeLogTerm two = logarithm.terms()[0];
  const prime_log::PrimeLogTerm three = logarithm.terms()[1];
  out.line("log(12) = ", two.coefficient, " L_", two.prime, " + ", three.coefficient, " L_", three.prime);

  std::array<bool, 12> marks{};
  std::array<std::uint64_t, 5> keys{};
  const prime_log::PrimeTable primes = QUORVATRINE_TRY(prime_log::prime_table_into(marks, keys, limits));

  // The same five term slots again.
  const prime_log::PrimeLogExpansion ramp = QUORVATRINE_TRY(prime_log::symbolic_ramp(r(4), primes, limits, terms));
  if (ramp.terms().size() != 2) throw InternalFault("the ramp at 4 has the terms of 2 and 3");
  const prime_log::PrimeLogTerm ramp_two = ramp.terms()[0];
  const prime_log::PrimeLogTerm ramp_three = ramp.terms()[1];
  check(ramp_three.coefficient == QUORVATRINE_TRY(Rational128::create(1, 3)), "L_3 has coefficient 4/3 - 1");

  out.line("ramp(4) = ", ramp_two.coefficient, " L_", ramp_two.prime, " + ", ramp_three.coefficient, " L_",
           ramp_three.prime);
  return {};
}
