/*
 * Checks arithmetic on Laurent series with rational coefficients, where a series is either exact
 * or a prefix known only below some exponent. Hand-worked tables fix the answer, the error kind
 * and the buffer contents for sums, products and inverses. Seeded random series are then compared
 * with long multiplication over GMP rationals. Operands are held in owning descriptions that lend
 * views, and each operation writes into a buffer the test supplies. An answer is always judged
 * against the cutoff it was asked for, because the cutoff is also the upper exponent of the
 * result.
 */
#include "laurent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using laurent::Laurent;
using quorvatrine::testing::q;
using Rats = std::vector<Rational128>;
using Kind = LaurentError::Kind;

// The two ends of the exponent range serve as overflow probes and, in the random tests, as bounds
// that exclude nothing.
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();

// An owned series description; view() borrows its coefficients.
struct Series {
  // Exponent of the first coefficient. Entry k belongs to exponent lower + k, so the stored range
  // ends just before lower + size.
  std::int64_t lower;
  Rats coefficients;
  // Coefficients below lower are zero either way. From the upper exponent on they are zero when
  // this is true and unknown when it is false.
  bool exact;

  // The view points into this object's coefficients, so the Series must outlive it. Calling view()
  // on a temporary works inside one full expression, as the short-buffer test does, but the view
  // must not be kept past it.
  Laurent view() const {
    auto built = exact ? Laurent::exact(lower, coefficients) : Laurent::truncated(lower, coefficients);
    EXPECT_TRUE(built.ok());
    return *built;
  }
};

Series exact(std::int64_t lower, Rats coefficients) { return {lower, std::move(coefficients), true}; }
Series truncated(std::int64_t lower, Rats coefficients) { return {lower, std::move(coefficients), false}; }

// What an operation should answer: a result series, or an error kind.
struct Expected {
  // When this is set, expect_answer compares the kind and returns, so the remaining fields carry
  // no meaning.
  std::optional<Kind> error;
  std::int64_t lower = 0;
  Rats coefficients;
  bool exact = false;
};

// The upper exponent is not part of the expectation. It must equal the cutoff, which expect_answer
// receives separately.
Expected gives(std::int64_t lower, Rats coefficients, bool is_exact) {
  return {std::nullopt, lower, std::move(coefficients), is_exact};
}
Expected fails(Kind kind) { return {kind, 0, {}, false}; }

// Fatal assertions leave this function but not the calling test, so a table loop goes on to its
// next row after a failure.
void expect_answer(const Result<Laurent, LaurentError>& got, const Expected& want, std::int64_t cutoff) {
  if (want.error) {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().kind(), *want.error) << debug_text(got.error());
    return;
  }
  // The streamed text is evaluated only if the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(got.ok()) << debug_text(got.error());
  EXPECT_EQ(got->lower(), want.lower);
  EXPECT_EQ(got->upper(), cutoff);
  EXPECT_EQ(Rats(got->coefficients().begin(), got->coefficients().end()), want.coefficients);
  EXPECT_EQ(got->is_exact(), want.exact);
  // An exact answer has no precision bound. A truncated one must claim knowledge up to the cutoff
  // and no further.
  EXPECT_EQ(got->known_below(), want.exact ? std::nullopt : std::optional<std::int64_t>(cutoff));
}

TEST(LaurentError, MessagesAndDebugTexts) {
  struct Case {
    LaurentError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {LaurentError::exponent_overflow(), "Laurent exponent or dimension overflow", "ExponentOverflow"},
      {LaurentError::dimension_mismatch(), "Laurent output length mismatch", "DimensionMismatch"},
      {LaurentError::insufficient_precision(), "requested Laurent coefficient is unknown", "InsufficientPrecision"},
      {LaurentError::leading_coefficient_unknown(), "Laurent leading coefficient is unknown",
       "LeadingCoefficientUnknown"},
      {LaurentError::zero_series(), "the zero Laurent series is not invertible", "ZeroSeries"},
      {LaurentError::invalid_domain(), "invalid Laurent mathematical domain", "InvalidDomain"},
      {LaurentError::arithmetic(WideError::Overflow), "wide arithmetic capacity exceeded", "Arithmetic(Overflow)"},
      {LaurentError::arithmetic(WideError::DivisionByZero), "division by zero", "Arithmetic(DivisionByZero)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // Copy-initialisation compiles only through an implicit conversion, which lets code returning a
  // LaurentError hand back a WideError directly.
  LaurentError converted = WideError::Overflow;
  EXPECT_EQ(converted, LaurentError::arithmetic(WideError::Overflow));
}

TEST(Laurent, ConstructionAndCoefficients) {
  Rats one = {q(1)};
  // One coefficient at the largest exponent would put the upper exponent at 2^63, which does not
  // fit. With no coefficients upper equals lower, so the same start is accepted.
  EXPECT_EQ(Laurent::exact(I64_MAX, one).error(), LaurentError::exponent_overflow());
  EXPECT_EQ(Laurent::truncated(I64_MAX, one).error(), LaurentError::exponent_overflow());
  EXPECT_EQ(Laurent::exact(I64_MAX, {})->upper(), I64_MAX);
  EXPECT_EQ(Laurent::truncated(I64_MIN, one)->upper(), I64_MIN + 1);

  // Outer zeros are stored, not trimmed: three entries from exponent -1 give upper 2. For the
  // prefix the trailing zero is information, since it makes exponent 1 known.
  Rats stored = {q(0), q(3, 2), q(0)};
  Laurent exact_series = *Laurent::exact(-1, stored);
  Laurent prefix = *Laurent::truncated(-1, stored);
  EXPECT_EQ(exact_series.upper(), 2);
  EXPECT_EQ(exact_series.known_below(), std::nullopt);
  EXPECT_EQ(prefix.known_below(), std::optional<std::int64_t>(2));
  // Exactness makes no difference below the upper exponent: stored entries read back, and anything
  // before the start is a known zero.
  for (const Laurent& series : {exact_series, prefix}) {
    EXPECT_EQ(*series.coefficient(-2), q(0));
    EXPECT_EQ(*series.coefficient(I64_MIN), q(0));
    EXPECT_EQ(*series.coefficient(0), q(3, 2));
    EXPECT_EQ(*series.coefficient(1), q(0));
  }
  // From exponent 2 on the two series part: the exact one answers zero, the prefix refuses because
  // its value there is unknown.
  EXPECT_EQ(*exact_series.coefficient(2), q(0));
  EXPECT_EQ(*exact_series.coefficient(I64_MAX), q(0));
  EXPECT_EQ(prefix.coefficient(2).error(), LaurentError::insufficient_precision());
  EXPECT_EQ(prefix.coefficient(I64_MAX).error(), LaurentError::insufficient_precision());
}

TEST(Laurent, TruncatedProductReadsBackItsCoefficients) {
  // The prefix is known below 2. Multiplying by a single term at exponent -2 moves that bound to
  // 0, so cutoff 0 is the highest that can be answered, and it needs exactly the two buffer
  // entries for exponents -2 and -1.
  Series prefix = truncated(0, {q(1), q(0)});
  Series shift = exact(-2, {q(1)});
  Rats buffer(2);
  auto product = laurent::multiply_into(prefix.view(), shift.view(), 0, buffer);
  expect_answer(product, gives(-2, {q(1), q(0)}, false), 0);
  EXPECT_EQ(product->known_below(), std::optional<std::int64_t>(0));
  EXPECT_EQ(*product->coefficient(-2), q(1));
  EXPECT_EQ(*product->coefficient(-3), q(0));
  EXPECT_EQ(product->coefficient(0).error(), LaurentError::insufficient_precision());
}

enum class Op { Add, Subtract, Multiply };

// The operands are taken by reference so that the coefficients behind both views stay alive for
// the call.
Result<Laurent, LaurentError> apply(Op op, const Series& left, const Series& right, std::int64_t cutoff,
                                    std::span<Rational128> buffer) {
  switch (op) {
    case Op::Add:
      return laurent::add_into(left.view(), right.view(), cutoff, buffer);
    case Op::Subtract:
      return laurent::subtract_into(left.view(), right.view(), cutoff, buffer);
    case Op::Multiply:
      return laurent::multiply_into(left.view(), right.view(), cutoff, buffer);
  }
  // The switch returns for each enumerator, so control gets here only with a value outside the
  // enumeration.
  throw InternalFault("unknown operation");
}

TEST(Laurent, BinaryOperationTable) {
  struct Case {
    const char* name;
    Op op;
    Series left;
    Series right;
    std::int64_t cutoff;
    Expected want;
  };
  // A sum starts at the smaller operand start and is known below the smaller bound. A product's
  // bound is the smaller of each truncated factor's upper plus the other's first nonzero exponent:
  // uppers 1 and 3 with starts -1 and 0 give min(1 + 0, 3 - 1) = 1. Leading zeros are skipped
  // first, so {0, 1} from exponent 3 counts as starting at 4, and a factor known below 2 gives 2 +
  // 4 = 6. An exact zero factor makes the product exact at any cutoff. An answer with no terms to
  // store starts at the cutoff.
  const Case cases[] = {
      {"sum below the cutoff is exact", Op::Add, exact(0, {q(1), q(2)}), exact(1, {q(3)}), 5,
       gives(0, {q(1), q(5), q(0), q(0), q(0)}, true)},
      {"sum cut at its last term", Op::Add, exact(0, {q(1), q(2)}), exact(1, {q(3)}), 1, gives(0, {q(1)}, false)},
      {"cancellation keeps the operands' start", Op::Subtract, exact(0, {q(1)}), exact(0, {q(1)}), 2,
       gives(0, {q(0), q(0)}, true)},
      {"sum at the truncated precision", Op::Add, truncated(0, {q(1), q(1)}), exact(0, {q(1)}), 2,
       gives(0, {q(2), q(1)}, false)},
      {"sum beyond the truncated precision", Op::Add, truncated(0, {q(1), q(1)}), exact(0, {q(1)}), 3,
       fails(Kind::InsufficientPrecision)},
      {"the smaller known bound counts", Op::Subtract, truncated(0, {q(1), q(1), q(1)}), truncated(1, {q(1)}), 3,
       fails(Kind::InsufficientPrecision)},
      {"difference of truncated prefixes", Op::Subtract, truncated(0, {q(1), q(1), q(1)}), truncated(1, {q(1)}), 2,
       gives(0, {q(1), q(0)}, false)},
      {"two exact zero series", Op::Add, exact(-3, {q(0)}), exact(4, {}), 2, gives(2, {}, true)},
      {"an exact zero operand adds no start", Op::Add, exact(-9, {q(0), q(0)}), exact(1, {q(1, 2)}), 3,
       gives(1, {q(1, 2), q(0)}, true)},
      {"a truncated prefix without terms starts at its upper", Op::Subtract, truncated(-2, {q(0), q(0)}),
       exact(3, {q(1)}), 0, gives(0, {}, false)},
      {"an operand above the cutoff", Op::Add, exact(5, {q(1)}), exact(6, {q(1)}), 2, gives(2, {}, false)},
      {"exact product", Op::Multiply, exact(0, {q(1), q(1)}), exact(0, {q(1), q(-1)}), 3,
       gives(0, {q(1), q(0), q(-1)}, true)},
      {"product cut at its last term", Op::Multiply, exact(0, {q(1), q(1)}), exact(0, {q(1), q(-1)}), 2,
       gives(0, {q(1), q(0)}, false)},
      {"exact zero times a truncated prefix beyond its precision", Op::Multiply, exact(0, {q(0)}),
       truncated(0, {q(1)}), 100, gives(100, {}, true)},
      {"truncated prefix times exact zero", Op::Multiply, truncated(0, {}), exact(0, {}), -7, gives(-7, {}, true)},
      {"product precision from the other start", Op::Multiply, truncated(0, {q(1), q(2)}), exact(3, {q(0), q(1)}),
       7, fails(Kind::InsufficientPrecision)},
      {"product at its precision", Op::Multiply, truncated(0, {q(1), q(2)}), exact(3, {q(0), q(1)}), 6,
       gives(4, {q(1), q(2)}, false)},
      {"two truncated factors", Op::Multiply, truncated(-1, {q(2), q(1)}), truncated(0, {q(1), q(3), q(5)}), 1,
       gives(-1, {q(2), q(7)}, false)},
      {"two truncated factors beyond the smaller bound", Op::Multiply, truncated(-1, {q(2), q(1)}),
       truncated(0, {q(1), q(3), q(5)}), 2, fails(Kind::InsufficientPrecision)},
      {"empty truncated factor is known below its upper plus the other start", Op::Multiply, truncated(2, {}),
       exact(-1, {q(0), q(4)}), 2, gives(2, {}, false)},
      {"product start bounds beyond 64 bits", Op::Multiply, exact(I64_MIN, {q(1)}), exact(-1, {q(1)}), 0,
       fails(Kind::ExponentOverflow)},
      {"product bound compared in 128 bits", Op::Multiply, truncated(I64_MAX - 1, {q(1)}),
       truncated(I64_MAX - 1, {q(1)}), I64_MAX, fails(Kind::ExponentOverflow)},
      {"sum over the full exponent range", Op::Add, exact(I64_MIN, {q(1)}), exact(I64_MAX - 1, {q(1)}),
       I64_MIN + 2, gives(I64_MIN, {q(1), q(0)}, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eight entries exceed the longest wanted result, which has five, so each successful row
    // leaves a tail that shows whether the operation wrote past its own coefficients.
    Rats buffer(8, q(7));
    expect_answer(apply(c.op, c.left, c.right, c.cutoff, buffer), c.want, c.cutoff);
    if (!c.want.error) {
      for (std::size_t k = c.want.coefficients.size(); k < buffer.size(); ++k) EXPECT_EQ(buffer[k], q(7)) << k;
    }
  }
}

TEST(Laurent, InverseTable) {
  struct Case {
    const char* name;
    Series series;
    std::int64_t cutoff;
    Expected want;
  };
  // With first nonzero exponent v, the inverse starts at -v and a truncated series determines it
  // below upper - 2v. For {2, 1} from exponent 1 that is 3 - 2 = 1: cutoff 1 yields 1/2 and -(1 ·
  // 1/2)/2 = -1/4, while cutoff 2 is refused. A single exact term has an exact inverse unless the
  // cutoff removes it. A prefix of zeros fails even at cutoff -10, because its lead is unknown. In
  // the last row 2v exceeds 64 bits although the bound itself, -I64_MAX + 2, fits.
  const Case cases[] = {
      {"geometric series", exact(0, {q(1), q(-1)}), 4, gives(0, {q(1), q(1), q(1), q(1)}, false)},
      {"monomial", exact(1, {q(2)}), 0, gives(-1, {q(1, 2)}, true)},
      {"monomial with zeros around it", exact(-1, {q(0), q(-3), q(0)}), 3, gives(0, {q(-1, 3), q(0), q(0)}, true)},
      {"monomial cut before its term", exact(1, {q(2)}), -1, gives(-1, {}, false)},
      {"monomial cut below its term", exact(1, {q(2)}), -5, gives(-5, {}, false)},
      {"truncated at its precision", truncated(0, {q(1), q(1), q(0)}), 3, gives(0, {q(1), q(-1), q(1)}, false)},
      {"truncated beyond its precision", truncated(0, {q(1), q(1), q(0)}), 4, fails(Kind::InsufficientPrecision)},
      {"truncated with a shifted lead", truncated(1, {q(2), q(1)}), 1, gives(-1, {q(1, 2), q(-1, 4)}, false)},
      {"precision is upper minus twice the lead", truncated(1, {q(2), q(1)}), 2, fails(Kind::InsufficientPrecision)},
      {"precision before the buffer", truncated(0, {q(1)}), 200, fails(Kind::InsufficientPrecision)},
      {"exact zero series", exact(0, {q(0), q(0)}), 1, fails(Kind::ZeroSeries)},
      {"empty exact series", exact(0, {}), 1, fails(Kind::ZeroSeries)},
      {"empty truncated series", truncated(0, {}), -10, fails(Kind::LeadingCoefficientUnknown)},
      {"truncated zeros", truncated(0, {q(0), q(0)}), -10, fails(Kind::LeadingCoefficientUnknown)},
      {"negated lead exponent beyond 64 bits", exact(I64_MIN, {q(1)}), 0, fails(Kind::ExponentOverflow)},
      {"twice the lead exponent in 128 bits", truncated(I64_MAX - 1, {q(1)}), -I64_MAX + 2,
       gives(-I64_MAX + 1, {q(1)}, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rats buffer(8, q(7));
    expect_answer(laurent::invert_into(c.series.view(), c.cutoff, buffer), c.want, c.cutoff);
    if (!c.want.error) {
      // Entries after the result must still hold the filler, so a caller may pass a larger buffer
      // and keep what lies beyond.
      for (std::size_t k = c.want.coefficients.size(); k < buffer.size(); ++k) EXPECT_EQ(buffer[k], q(7)) << k;
    }
  }
}

// A buffer one entry short is refused before anything is written; precision
// is tested first.
TEST(Laurent, ShortBufferWritesNothing) {
  Series a = exact(0, {q(1), q(2)});
  Series b = exact(-1, {q(3)});
  for (Op op : {Op::Add, Op::Subtract, Op::Multiply}) {
    Rats buffer(2, q(7));  // each result runs from exponent -1 to the cutoff 2
    EXPECT_EQ(apply(op, a, b, 2, buffer).error(), LaurentError::dimension_mismatch());
    EXPECT_EQ(buffer, Rats(2, q(7)));
  }
  Rats buffer(3, q(7));
  // The lead sits at exponent -1, so the inverse runs from 1 up to cutoff 5 and needs four entries
  // where three are offered.
  EXPECT_EQ(laurent::invert_into(exact(-1, {q(2), q(1)}).view(), 5, buffer).error(),
            LaurentError::dimension_mismatch());
  EXPECT_EQ(buffer, Rats(3, q(7)));
  // Both conditions fail here: the prefix is known only below 1 and the buffer is empty. The
  // reported error shows which check comes first.
  Rats none;
  EXPECT_EQ(laurent::add_into(truncated(0, {q(1)}).view(), b.view(), 2, none).error(),
            LaurentError::insufficient_precision());
}

// Overflow is Arithmetic and leaves the coefficients computed before it.
TEST(Laurent, ArithmeticFailureKeepsEarlierCoefficients) {
  const Rational128 huge = Rational128::from_integer(I128_MAX);
  Rats buffer(3, q(7));
  // Exponent 0 gives 1 and is stored; exponent 1 then needs 2^127 - 1 + 1, one more than fits.
  EXPECT_EQ(laurent::add_into(exact(0, {q(1), huge}).view(), exact(1, {q(1)}).view(), 3, buffer).error(),
            LaurentError::arithmetic(WideError::Overflow));
  EXPECT_EQ(buffer[0], q(1));

  // Refilled because the previous case also left 1 in the first entry, which would satisfy the
  // next check without any write.
  buffer.assign(3, q(7));
  // At exponent 1 the two products, 2 and 2^127 - 1, fit on their own; it is their sum that
  // overflows.
  EXPECT_EQ(laurent::multiply_into(exact(0, {q(1), huge}).view(), exact(0, {q(1), q(2)}).view(), 3, buffer).error(),
            LaurentError::arithmetic(WideError::Overflow));
  EXPECT_EQ(buffer[0], q(1));

  // b_1 = −(−2^127 / 1) does not fit.
  buffer.assign(3, q(7));
  const Rational128 lowest = Rational128::from_integer(I128_MIN);
  EXPECT_EQ(laurent::invert_into(exact(0, {q(1), lowest}).view(), 2, buffer).error(),
            LaurentError::arithmetic(WideError::Overflow));
  EXPECT_EQ(buffer[0], q(1));
  // The coefficient that failed must leave its slot as it was, not hold a partial value.
  EXPECT_EQ(buffer[1], q(7));
}

// ---- Long multiplication over GMP rationals ----

using oracle::Q;
using Dense = std::map<std::int64_t, testing::GmpRational>;

// Small random series: short, with zeros, small numerators and denominators,
// so no coefficient arithmetic can overflow.
class SeriesSource {
 public:
  explicit SeriesSource(std::uint64_t seed) : engine_(seed) {}

  // Both ends are included. The engine's sequence is fixed by the standard but the distribution's
  // mapping is not, so the series drawn from one seed can differ between standard libraries.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(engine_);
  }

  Rats coefficients(std::size_t count) {
    Rats values;
    for (std::size_t k = 0; k < count; ++k) {
      // Forcing a zero about one time in three makes leading zeros, all-zero series and
      // cancellations common, which are the cases that move the start and the precision.
      values.push_back(between(0, 2) == 0 ? q(0) : q(between(-9, 9), between(1, 4)));
    }
    return values;
  }

  Series series() {
    // A count of zero is intended: it yields the empty exact series and the empty prefix. The
    // braces below evaluate left to right, so the draws happen in a fixed order.
    std::size_t count = static_cast<std::size_t>(between(0, 6));
    return {between(-4, 4), coefficients(count), between(0, 1) == 0};
  }

 private:
  std::mt19937_64 engine_;
};

// The stored coefficients with, for a truncated series, a random tail in
// place of the unknown ones: one of the series the prefix stands for.
Dense completion(const Series& s, SeriesSource& source) {
  Dense dense;
  for (std::size_t k = 0; k < s.coefficients.size(); ++k) {
    dense[s.lower + static_cast<std::int64_t>(k)] = Q(s.coefficients[k]);
  }
  if (!s.exact) {
    // Each call draws a new tail, so completing the same prefix twice gives different series that
    // agree below its upper exponent. The draws also advance the shared engine and so affect later
    // rounds.
    Rats tail = source.coefficients(12);
    auto upper = s.lower + static_cast<std::int64_t>(s.coefficients.size());
    for (std::size_t k = 0; k < tail.size(); ++k) dense[upper + static_cast<std::int64_t>(k)] = Q(tail[k]);
  }
  return dense;
}

Dense long_product(const Dense& a, const Dense& b) {
  Dense product;
  for (const auto& [i, x] : a) {
    // An exponent seen for the first time starts from a default value, which is zero. Terms that
    // cancel stay in the map as zeros, so readers must test values and not the presence of a key.
    for (const auto& [j, y] : b) product[i + j] = product[i + j] + x * y;
  }
  return product;
}

// An absent exponent means a zero coefficient; looking it up with find leaves the map unchanged.
testing::GmpRational at(const Dense& dense, std::int64_t exponent) {
  auto found = dense.find(exponent);
  return found == dense.end() ? testing::GmpRational() : found->second;
}

// Whether `dense` has a nonzero coefficient with exponent below `low` or at
// or above `high`.
bool nonzero_outside(const Dense& dense, std::int64_t low, std::int64_t high) {
  for (const auto& [e, value] : dense) {
    // Stored zeros are skipped, since padding and cancellation leave them at exponents where the
    // series has no term.
    if ((e < low || e >= high) && !value.is_zero()) return true;
  }
  return false;
}

// The answered coefficients agree with the oracle series below the cutoff,
// the oracle has nothing below the answered lower exponent, and an exact
// answer leaves nothing at or above the cutoff.
void expect_agrees(const Laurent& got, const Dense& truth, std::int64_t cutoff) {
  ASSERT_EQ(got.upper(), cutoff);
  // An answer without coefficients has its lower exponent at the cutoff, so this loop is empty and
  // the check below carries the whole comparison.
  for (std::int64_t e = got.lower(); e < cutoff; ++e) {
    EXPECT_EQ(Q(*got.coefficient(e)), at(truth, e)) << "exponent " << e;
  }
  EXPECT_FALSE(nonzero_outside(truth, got.lower(), I64_MAX)) << "terms below the answered lower exponent";
  // A truncated answer says nothing about exponents from the cutoff on, so terms there are an
  // error only for an exact one.
  if (got.is_exact()) {
    EXPECT_FALSE(nonzero_outside(truth, I64_MIN, cutoff)) << "an exact answer leaves terms";
  }
}

TEST(Laurent, ProductsAgreeWithLongMultiplication) {
  SeriesSource source(0x1a0e);
  int answered = 0;
  for (int round = 0; round < 400; ++round) {
    Series left = source.series(), right = source.series();
    std::int64_t cutoff = source.between(-10, 12);
    // Starts are at least -4 each, so a product starts no lower than -8 and at cutoff 12 needs at
    // most 20 entries. Sixty-four rule out a length mismatch, which leaves precision as the one
    // expected refusal.
    Rats buffer(64);
    auto got = laurent::multiply_into(left.view(), right.view(), cutoff, buffer);
    SCOPED_TRACE(round);
    if (!got) {
      EXPECT_EQ(got.error(), LaurentError::insufficient_precision());
      continue;
    }
    ++answered;
    // Every series the prefixes stand for has the same product below the cutoff.
    for (int completion_round = 0; completion_round < 3; ++completion_round) {
      expect_agrees(*got, long_product(completion(left, source), completion(right, source)), cutoff);
    }
  }
  // Refused rounds skip the comparison, so this keeps the test from passing with few products
  // compared.
  EXPECT_GT(answered, 200);
}

TEST(Laurent, SumsAgreeWithExactAddition) {
  SeriesSource source(0x1a0f);
  for (int round = 0; round < 300; ++round) {
    Series left = source.series(), right = source.series();
    std::int64_t cutoff = source.between(-6, 12);
    bool subtract = source.between(0, 1) == 1;
    Rats buffer(64);
    auto got = subtract ? laurent::subtract_into(left.view(), right.view(), cutoff, buffer)
                        : laurent::add_into(left.view(), right.view(), cutoff, buffer);
    SCOPED_TRACE(round);
    if (!got) {
      EXPECT_EQ(got.error(), LaurentError::insufficient_precision());
      continue;
    }
    Dense a = completion(left, source), b = completion(right, source);
    Dense combined = a;
    // Reading through at() makes an exponent found only in the right operand count as 0 + value or
    // 0 - value.
    for (const auto& [e, value] : b) combined[e] = subtract ? at(combined, e) - value : at(combined, e) + value;
    expect_agrees(*got, combined, cutoff);
  }
}

// series · inverse is 1 at every exponent the inverse determines: from the
// inverse's lower exponent plus the lead exponent v up to cutoff + v.
TEST(Laurent, InversesAgreeWithLongMultiplication) {
  SeriesSource source(0x1a10);
  int answered = 0;
  for (int round = 0; round < 400; ++round) {
    Series series = source.series();
    std::int64_t cutoff = source.between(-8, 10);
    Rats buffer(64);
    auto got = laurent::invert_into(series.view(), cutoff, buffer);
    SCOPED_TRACE(round);
    if (!got) {
      Kind kind = got.error().kind();
      // Lead exponents stay between -4 and 9 here, so neither exponent overflow nor a short buffer
      // is an acceptable reason to refuse.
      EXPECT_TRUE(kind == Kind::InsufficientPrecision || kind == Kind::ZeroSeries ||
                  kind == Kind::LeadingCoefficientUnknown)
          << debug_text(got.error());
      continue;
    }
    ++answered;
    ASSERT_EQ(got->upper(), cutoff);
    Dense inverse;
    for (std::int64_t e = got->lower(); e < cutoff; ++e) inverse[e] = Q(*got->coefficient(e));
    Dense s = completion(series, source);
    // Starts as a marker for "no nonzero term". An answered inverse implies a known lead among the
    // stored coefficients, and the random tail lies above those, so it cannot change v.
    std::int64_t v = I64_MAX;
    for (const auto& [e, value] : s) {
      if (!value.is_zero()) v = std::min(v, e);
    }
    ASSERT_NE(v, I64_MAX);
    // Nothing is stored when the inverse's first term, at -v, is not below the cutoff.
    if (got->coefficients().empty()) {
      EXPECT_GE(-v, cutoff);
      continue;
    }
    EXPECT_EQ(got->lower(), -v);
    Dense product = long_product(s, inverse);
    // Inverse terms dropped from the cutoff on first affect the product at cutoff + v. For 1 - t
    // at cutoff 4 the stored inverse is 1 + t + t² + t³ and the product is 1 - t⁴, which equals 1
    // below exponent 4.
    for (std::int64_t e = 0; e < cutoff + v; ++e) EXPECT_EQ(at(product, e), Q(e == 0 ? 1 : 0)) << "exponent " << e;
    // With an exact inverse nothing was dropped, so the product may have no term at any exponent
    // other than 0.
    if (got->is_exact()) {
      EXPECT_FALSE(nonzero_outside(product, 0, 1)) << "an exact inverse is not exact";
    }
  }
  EXPECT_GT(answered, 150);
}

}  // namespace
}  // namespace quorvatrine
