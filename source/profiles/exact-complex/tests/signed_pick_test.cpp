/*
 * Exercises the signed Pick matrix of a table of real poles with signed weights, sampled at
 * complex points. Entry (i, j) sums weight/((p - a)(p - b)) over the poles, where a is the
 * conjugate of sample i and b is sample j. Most tests go through pick, which sizes and marks the
 * buffers, builds the matrix and keeps all of it together. The matrix is then compared with
 * hand-worked values or replayed by the checker.
 */
#include "exact_complex/signed_pick.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "complex_fixtures.hpp"

namespace quorvatrine::exact_complex {
namespace {

using signed_spectral::SpectralAtom;
using testing_support::g;
using testing_support::q;

struct Pick {
  std::vector<GaussianRational> out;
  std::vector<GaussianRational> scratch;
  // Holds a failure until pick assigns the real outcome.
  Result<HermitianMatrix, WideError> matrix = fail(WideError::InvalidDomain);
};

// Needs one output entry per pair of samples and one scratch entry per pole and sample. The 9s
// show whether a failed call wrote anything. The buffers travel in the returned Pick, so they live
// as long as the matrix built from them.
Pick pick(const RealPoleTable& table, const std::vector<GaussianRational>& samples) {
  Pick result;
  result.out.assign(samples.size() * samples.size(), g(9));
  result.scratch.assign(table.size() * samples.size(), g(9));
  result.matrix = signed_pick::pick_gram_into(table, samples, result.out, result.scratch);
  return result;
}

TEST(SignedPick, StatedMatricesReplay) {
  struct Case {
    std::vector<SpectralAtom> atoms;
    std::vector<GaussianRational> samples;
    std::vector<GaussianRational> matrix;
  };
  // Atoms read position, weight. For the pole 0 with weight 1, the sample i gives 1/((0 + i)(0 -
  // i)) = 1 and the sample 2 gives 1/(2 * 2) = 1/4. A weight of -1 flips the sign, and no atoms at
  // all give an empty sum of zeros.
  std::vector<Case> cases{
      {{{q(0), q(1)}}, {g(0, 1)}, {g(1)}},
      {{{q(0), q(-1)}}, {g(0, 1)}, {g(-1)}},
      {{{q(0), q(1)}}, {g(2)}, {g(q(1, 4), q(0))}},
      // i and −i: entry (0, 1) is confluent, F′(−i) = 1/(0 + i)² = −1.
      {{{q(0), q(1)}}, {g(0, 1), g(0, -1)}, {g(1), g(-1), g(-1), g(1)}},
      {{}, {g(1), g(0, 2)}, std::vector<GaussianRational>(4, g(0))},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    auto table = RealPoleTable::create(cases[c].atoms).value();
    Pick result = pick(table, cases[c].samples);
    ASSERT_TRUE(result.matrix.ok()) << c;
    EXPECT_EQ(result.out, cases[c].matrix) << c;
    EXPECT_TRUE(signed_pick::check_pick_gram(table, cases[c].samples, *result.matrix).value()) << c;
  }
}

TEST(SignedPick, ReplayAgreesOnMixedSamples) {
  std::vector<SpectralAtom> atoms{{q(-1), q(2)}, {q(1, 2), q(-3)}, {q(4), q(1, 5)}};
  auto table = RealPoleTable::create(atoms).value();
  // The samples mix a repeated point, a conjugate pair, a real point and a general one. None of
  // them lies on the atoms -1, 1/2 and 4.
  std::vector<GaussianRational> samples{g(0, 1), g(q(1, 3), q(0)), g(0, -1), g(2, 1), g(0, 1)};
  Pick result = pick(table, samples);
  ASSERT_TRUE(result.matrix.ok());
  EXPECT_TRUE(signed_pick::check_pick_gram(table, samples, *result.matrix).value());
  std::vector<GaussianRational> changed = result.out;
  // Entry (1, 3) is raised by 1 and its mirror is set to the conjugate, so the matrix is still
  // Hermitian and the refusal has to come from the replay itself.
  changed[1 * 5 + 3] = changed[1 * 5 + 3].checked_add(g(1)).value();
  changed[3 * 5 + 1] = changed[1 * 5 + 3].conjugate().value();
  EXPECT_FALSE(signed_pick::check_pick_gram(table, samples, HermitianMatrix::create(5, changed).value()).value());
  // A matrix of order 1 for five samples is answered with false, not with an error.
  std::vector<GaussianRational> one{g(1)};
  EXPECT_FALSE(signed_pick::check_pick_gram(table, samples, HermitianMatrix::create(1, one).value()).value());
}

TEST(SignedPick, FailuresBeforeAnyWrite) {
  std::vector<SpectralAtom> atoms{{q(0), q(1)}, {q(2), q(1)}};
  auto table = RealPoleTable::create(atoms).value();
  // The second sample sits on the pole at 2. The first one is valid, so intact markers show that
  // all samples are tested before anything is written.
  std::vector<GaussianRational> on_pole{g(0, 1), g(2)};
  Pick result = pick(table, on_pole);
  EXPECT_EQ(result.matrix.error(), WideError::DivisionByZero);
  EXPECT_EQ(result.out, std::vector<GaussianRational>(4, g(9)));
  EXPECT_EQ(result.scratch, std::vector<GaussianRational>(4, g(9)));
  // The checker reports the sample on a pole as an error as well, instead of calling the matrix
  // wrong.
  std::vector<GaussianRational> zeros(4);
  auto zero_matrix = HermitianMatrix::create(2, zeros).value();
  EXPECT_EQ(signed_pick::check_pick_gram(table, on_pole, zero_matrix).error(), WideError::DivisionByZero);

  std::vector<GaussianRational> samples{g(0, 1), g(1)};
  // Two poles and two samples need four entries in each buffer, so three is one short.
  std::vector<GaussianRational> out(4), short_scratch(3), short_out(3), scratch(4);
  EXPECT_EQ(signed_pick::pick_gram_into(table, samples, out, short_scratch).error(), WideError::DimensionMismatch);
  EXPECT_EQ(signed_pick::pick_gram_into(table, samples, short_out, scratch).error(), WideError::DimensionMismatch);
  EXPECT_EQ(signed_pick::atom_transform(atoms, g(2)).error(), WideError::DivisionByZero);
  // Between the poles 0 and 2 the two terms are 1 and -1 and cancel exactly.
  EXPECT_EQ(signed_pick::atom_transform(atoms, g(1)).value(), g(0));
}

}  // namespace
}  // namespace quorvatrine::exact_complex
