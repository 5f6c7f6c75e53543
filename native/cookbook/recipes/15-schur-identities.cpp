// section: Linear systems and certificates
// task: Verify a supplied Schur identity
// guide: docs/guide/06-blocks-and-schur.md
//
// Checks a supplied response x with a·x = b and a supplied complement
// s = d − bᵀ·x; a singular a is accepted, since the response is supplied.
// Links with talvene_quorvatrine.
#include <cstdint>

#include "matrix.hpp"
#include "rational.hpp"
#include "recipe.hpp"
#include "schur.hpp"

using namespace quorvatrine;
using cookbook::check;

QUORVATRINE_RECIPE(schur_identities, Error) {
  auto q = [](std::int64_t n) { return Rational::from_integer(n); };
  const Rational a_data[] = {q(2)};
  const Rational b_data[] = {q(4)};
  const Rational x_data[] = {q(2)};
  const Rational d_data[] = {q(9)};
  const Rational s_data[] = {Rational::ONE};
  RationalMatrix a = QUORVATRINE_TRY(RationalMatrix::create(1, 1, a_data));
  RationalMatrix b = QUORVATRINE_TRY(RationalMatrix::create(1, 1, b_data));
  RationalMatrix x = QUORVATRINE_TRY(RationalMatrix::create(1, 1, x_data));
  RationalMatrix d = QUORVATRINE_TRY(RationalMatrix::create(1, 1, d_data));
  RationalMatrix s = QUORVATRINE_TRY(RationalMatrix::create(1, 1, s_data));

  check(QUORVATRINE_TRY(schur::check_response(a, b, x)), "2 · 2 is 4");
  bool valid = QUORVATRINE_TRY(schur::check_schur_complement(a, b, d, x, s));
  check(valid, "9 − 4 · 2 is 1");
  const Rational wrong_data[] = {q(2)};
  RationalMatrix wrong = QUORVATRINE_TRY(RationalMatrix::create(1, 1, wrong_data));
  check(!QUORVATRINE_TRY(schur::check_schur_complement(a, b, d, x, wrong)), "2 is not the complement");

  const Rational z_data[] = {Rational::ZERO};
  const Rational x2_data[] = {q(7)};
  const Rational d2_data[] = {q(3)};
  RationalMatrix z = QUORVATRINE_TRY(RationalMatrix::create(1, 1, z_data));
  RationalMatrix x2 = QUORVATRINE_TRY(RationalMatrix::create(1, 1, x2_data));
  RationalMatrix d2 = QUORVATRINE_TRY(RationalMatrix::create(1, 1, d2_data));
  bool singular = QUORVATRINE_TRY(schur::check_schur_complement(z, z, d2, x2, d2));
  check(singular, "a zero block with a zero right-hand side accepts any response");

  out.line("supplied Schur identities: ", valid);
  out.line("singular response accepted: ", singular);
  return {};
}
