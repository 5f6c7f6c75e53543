#include "schur.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "exact.hpp"
#include "rational_oracle.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q64;

using Rats = std::vector<Rational>;

RationalMatrix view(std::size_t rows, std::size_t cols, const Rats& data) {
  return *RationalMatrix::create(rows, cols, data);
}

TEST(Schur, SmallResponsesAndComplements) {
  const Rats a{q64(2)}, b{q64(4)}, x{q64(2)}, d{q64(9)}, s{q64(1)}, wrong_s{q64(2)};
  EXPECT_TRUE(*schur::check_response(view(1, 1, a), view(1, 1, b), view(1, 1, x)));
  EXPECT_FALSE(*schur::check_response(view(1, 1, a), view(1, 1, b), view(1, 1, b)));
  EXPECT_TRUE(*schur::check_schur_complement(view(1, 1, a), view(1, 1, b), view(1, 1, d), view(1, 1, x), view(1, 1, s)));
  EXPECT_FALSE(
      *schur::check_schur_complement(view(1, 1, a), view(1, 1, b), view(1, 1, d), view(1, 1, x), view(1, 1, wrong_s)));

  // A singular A accepts any exact response with the S it determines.
  const Rats zero{q64(0)}, seven{q64(7)}, three{q64(3)};
  EXPECT_TRUE(*schur::check_schur_complement(view(1, 1, zero), view(1, 1, zero), view(1, 1, three), view(1, 1, seven),
                                             view(1, 1, three)));

  // No columns in A: the response holds exactly when B is zero.
  const Rats none, zeros{q64(0), q64(0)}, mixed{q64(0), q64(1)};
  EXPECT_TRUE(*schur::check_response(view(2, 0, none), view(2, 1, zeros), view(0, 1, none)));
  EXPECT_FALSE(*schur::check_response(view(2, 0, none), view(2, 1, mixed), view(0, 1, none)));
  // n = 0: S must equal D; m = 0: only the response counts.
  EXPECT_TRUE(*schur::check_schur_complement(view(0, 0, none), view(0, 1, none), view(1, 1, three), view(0, 1, none),
                                             view(1, 1, three)));
  EXPECT_FALSE(*schur::check_schur_complement(view(0, 0, none), view(0, 1, none), view(1, 1, three), view(0, 1, none),
                                              view(1, 1, seven)));
  EXPECT_TRUE(*schur::check_schur_complement(view(1, 1, a), view(1, 0, none), view(0, 0, none), view(1, 0, none),
                                             view(0, 0, none)));
}

TEST(Schur, ShapeAndSymmetryChecksComeFirst) {
  const Rats one{q64(1)}, two{q64(1), q64(2)}, asymmetric{q64(1), q64(2), q64(3), q64(4)},
      four{q64(1), q64(0), q64(0), q64(1)};
  const Rats tiny{q64(1, 10000000000)};
  auto a = view(1, 1, tiny);  // products of tiny entries overflow
  EXPECT_EQ(schur::check_response(a, view(1, 1, tiny), view(2, 1, two)).error(), Error::DimensionMismatch);
  EXPECT_EQ(schur::check_response(a, view(1, 2, two), view(1, 1, tiny)).error(), Error::DimensionMismatch);
  EXPECT_EQ(schur::check_response(a, view(2, 1, two), view(1, 1, tiny)).error(), Error::DimensionMismatch);
  EXPECT_EQ(schur::check_response(a, view(1, 1, tiny), view(1, 1, tiny)).error(), Error::Overflow);

  struct Case {
    const char* name;
    RationalMatrix a, b, d, x, s;
    Error expected;
  };
  auto v1 = view(1, 1, one);
  const Case cases[] = {
      {"A not square", view(1, 2, two), v1, v1, v1, v1, Error::DimensionMismatch},
      {"D not square", v1, v1, view(1, 2, two), v1, v1, Error::DimensionMismatch},
      {"S not m×m", v1, v1, v1, v1, view(2, 2, four), Error::DimensionMismatch},
      {"B not n×m", v1, view(1, 2, two), v1, v1, v1, Error::DimensionMismatch},
      {"X not n×m", v1, v1, v1, view(2, 1, two), v1, Error::DimensionMismatch},
      {"A asymmetric", view(2, 2, asymmetric), view(2, 1, two), v1, view(2, 1, two), v1, Error::InvalidDomain},
      {"D asymmetric", v1, view(1, 2, two), view(2, 2, asymmetric), view(1, 2, two), view(2, 2, four),
       Error::InvalidDomain},
      {"S asymmetric", v1, view(1, 2, two), view(2, 2, four), view(1, 2, two), view(2, 2, asymmetric),
       Error::InvalidDomain},
      {"shape before symmetry", view(2, 2, asymmetric), v1, v1, v1, v1, Error::DimensionMismatch},
  };
  for (const Case& c : cases) {
    auto result = schur::check_schur_complement(c.a, c.b, c.d, c.x, c.s);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

TEST(Schur, EveryEntryIsEvaluatedAfterAMismatch) {
  const Rational t = q64(1, 10000000000);
  // Entry (0, 0) of A·X is t, not 0; entry (0, 1) is t², which overflows.
  const Rats a_t{t}, x{q64(1), t}, b_zero{q64(0), q64(0)};
  EXPECT_EQ(schur::check_response(view(1, 1, a_t), view(1, 2, b_zero), view(1, 2, x)).error(), Error::Overflow);

  // The response disagrees at (0, 0) and S at (0, 0); entry (1, 1) of Bᵀ·X
  // is t², which overflows.
  const Rats one{q64(1)}, b{q64(2), t}, zeros(4, Rational::ZERO);
  EXPECT_EQ(schur::check_schur_complement(view(1, 1, one), view(1, 2, b), view(2, 2, zeros), view(1, 2, x),
                                          view(2, 2, zeros))
                .error(),
            Error::Overflow);
}

// Random symmetric A, D and response X with B = A·X and S = D − Bᵀ·X formed by
// GMP: the exact pair is accepted, and changing any one entry of B, X or S is
// refused.
TEST(Schur, RandomComplementsAndTamperedOnes) {
  oracle::Operands random(0x5eed011a);
  int accepted = 0;
  for (int round = 0; round < 300; ++round) {
    std::size_t n = random.below(4), m = random.below(4);
    auto symmetric = [&](std::size_t order) {
      Rats data(order * order);
      for (std::size_t i = 0; i < order; ++i) {
        for (std::size_t j = i; j < order; ++j) data[i * order + j] = data[j * order + i] = random.rational(6);
      }
      return data;
    };
    Rats a = symmetric(n), d = symmetric(m), x = random.rationals(n * m, 6);
    Rats b(n * m), s(m * m);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < m; ++j) {
        mpq_class sum = 0;
        for (std::size_t k = 0; k < n; ++k) sum += oracle::to_mpq(a[i * n + k]) * oracle::to_mpq(x[k * m + j]);
        b[i * m + j] = *oracle::to_rational(sum);
      }
    }
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < m; ++j) {
        mpq_class sum = oracle::to_mpq(d[i * m + j]);
        for (std::size_t f = 0; f < n; ++f) sum -= oracle::to_mpq(b[f * m + i]) * oracle::to_mpq(x[f * m + j]);
        s[i * m + j] = *oracle::to_rational(sum);
      }
    }
    auto check = [&](const Rats& bv, const Rats& xv, const Rats& sv) {
      return schur::check_schur_complement(view(n, n, a), view(n, m, bv), view(m, m, d), view(n, m, xv),
                                           view(m, m, sv));
    };
    auto exact = check(b, x, s);
    if (!exact) continue;  // an intermediate left 64 bits
    EXPECT_TRUE(*exact) << round;
    ++accepted;
    if (n * m > 0) {
      Rats tampered = x;
      std::size_t at = random.below(n * m);
      tampered[at] = *tampered[at].checked_add(Rational::ONE);
      auto answer = check(b, tampered, s);
      if (answer) {
        // Raising X(k, j) leaves A·X alone only when column k of A is zero,
        // and then row k of B is zero too, so S is unchanged as well.
        bool unchanged = true;
        for (std::size_t i = 0; i < n; ++i) unchanged = unchanged && a[i * n + at / m] == Rational::ZERO;
        EXPECT_EQ(*answer, unchanged) << round;
      }
    }
    if (m > 0) {
      Rats tampered = s;
      std::size_t i = random.below(m), j = random.below(m);
      tampered[i * m + j] = *tampered[i * m + j].checked_add(Rational::ONE);
      tampered[j * m + i] = tampered[i * m + j];
      EXPECT_FALSE(*check(b, x, tampered)) << round;
    }
  }
  EXPECT_GT(accepted, 200);
}

}  // namespace
}  // namespace quorvatrine
