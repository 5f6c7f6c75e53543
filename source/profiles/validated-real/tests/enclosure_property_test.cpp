// Every enclosure contains the true value: random points and intervals,
// each checked against a 600-bit MPFR evaluation at sample points, and the
// exact interval arithmetic against pointwise rational results.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "validated_fixtures.hpp"
#include "validated_real/dynamics.hpp"
#include "validated_real/integral.hpp"
#include "validated_real/linear_system.hpp"
#include "validated_real/positive_definite.hpp"
#include "validated_real/rectangle.hpp"

namespace quorvatrine::validated_real {
namespace {

using test_support::iv;
using testing::q;

// Rounding at 600 bits costs about 2^-600 of a value's size. Even for e^60, below 2^87, that stays
// far under the slack.
constexpr mpfr_prec_t PRECISION = 600;
// Far below any enclosure width and far above the evaluation error.
constexpr long SLACK_EXPONENT = -300;

// Builds the integer from two 64-bit halves, since GMP takes no 128-bit argument; `unsigned long`
// must therefore have 64 bits. For -(2^64 + 5) the high half 1 is shifted to 2^64, 5 is added and
// the sign is put back last. Working on the unsigned magnitude also covers the most negative
// value.
void set_integer(mpz_t out, i128 value) {
  u128 magnitude = int128::magnitude(value);
  mpz_set_ui(out, static_cast<unsigned long>(magnitude >> 64));
  mpz_mul_2exp(out, out, 64);
  mpz_add_ui(out, out, static_cast<unsigned long>(magnitude & UINT64_MAX));
  if (value < 0) mpz_neg(out, out);
}

// Owns one MPFR number. Copying is deleted because two copies would share the same limbs and both
// clear them. A default-constructed value is NaN until something is written to it.
class Real {
 public:
  Real() { mpfr_init2(value_, PRECISION); }
  explicit Real(const Rational128& x) : Real() { set(x); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  ~Real() { mpfr_clear(value_); }

  void set(const Rational128& x) {
    mpq_t fraction;
    mpq_init(fraction);
    set_integer(mpq_numref(fraction), x.numerator());
    set_integer(mpq_denref(fraction), x.denominator());
    // A fraction such as 1/3 has no finite binary form, so the conversion rounds to nearest; the
    // slack in `within` covers that.
    mpfr_set_q(value_, fraction, MPFR_RNDN);
    mpq_clear(fraction);
  }
  // Hands out a writable pointer, so one object can be operand and result of the same MPFR call.
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// Whether lower - slack <= value <= upper + slack.
bool within(mpfr_ptr value, const RealInterval& bounds) {
  // The ends are rounded on conversion, so a value equal to an end could land just outside without
  // the slack. The value must not be NaN: mpfr_cmp returns 0 for it, which would pass both
  // comparisons.
  Real lower(bounds.lower);
  Real upper(bounds.upper);
  Real slack;
  mpfr_set_ui_2exp(slack.get(), 1, SLACK_EXPONENT, MPFR_RNDN);
  mpfr_sub(lower.get(), lower.get(), slack.get(), MPFR_RNDN);
  mpfr_add(upper.get(), upper.get(), slack.get(), MPFR_RNDN);
  return mpfr_cmp(lower.get(), value) <= 0 && mpfr_cmp(value, upper.get()) <= 0;
}

// Supplies random fractions and intervals from one seeded engine. A fixed seed repeats the run
// with the same standard library, but the distributions are implementation-defined, so another
// library may draw other cases. The tests therefore assert minimum counts, not exact ones.
class Sampler {
 public:
  explicit Sampler(unsigned seed) : random_(seed) {}

  Rational128 rational(i128 numerator_limit, i128 denominator_limit) {
    // The distribution does not take 128-bit integers, so the limits are narrowed and must fit
    // `long long`. The denominator starts at 1 and is never zero.
    std::uniform_int_distribution<long long> numerator(-static_cast<long long>(numerator_limit),
                                                       static_cast<long long>(numerator_limit));
    std::uniform_int_distribution<long long> denominator(1, static_cast<long long>(denominator_limit));
    return Rational128::create(numerator(random_), denominator(random_)).value();
  }
  // A random interval within [low, high].
  RealInterval interval(const Rational128& low, const Rational128& high, i128 numerators = 3000, i128 denominators = 997) {
    // Draws outside the range land on its ends, so the ends come up often: for [-1, 1] a draw of
    // 3000/7 becomes 1. When both draws meet, the interval is a single point.
    Rational128 a = clamp(rational(numerators, denominators), low, high);
    Rational128 b = clamp(rational(numerators, denominators), low, high);
    return iv(least(a, b), greatest(a, b));
  }
  // The ends and five interior points of x.
  std::vector<Rational128> points(const RealInterval& x) {
    std::vector<Rational128> samples = {x.lower, x.upper};
    Rational128 width = x.upper.checked_sub(x.lower).value();
    // The points sit at k/6 of the width. Where that product overflows, the point is left out,
    // while the two ends are always present. A point interval yields the same value repeatedly.
    for (int k = 1; k <= 5; ++k) {
      auto offset = width.checked_mul(q(k, 6));
      if (offset) samples.push_back(x.lower.checked_add(*offset).value());
    }
    return samples;
  }
  // Step counts drawn through this engine advance the same sequence as the fractions, so adding a
  // draw changes all later cases.
  std::mt19937& engine() { return random_; }

 private:
  static Rational128 clamp(const Rational128& x, const Rational128& low, const Rational128& high) {
    return least(greatest(x, low), high);
  }
  std::mt19937 random_;
};

using Evaluate = std::function<void(mpfr_ptr out, mpfr_ptr x)>;

// Pairs an interval method with its MPFR counterpart. `low` and `high` bound the drawn intervals
// and must stay inside the domain of both: ln starts at 1/1000, while sin and cos keep to [-1, 1].
struct FunctionCase {
  const char* name;
  Result<RealInterval, WideError> (RealInterval::*enclosure)(std::uint16_t) const;
  Rational128 low;
  Rational128 high;
  Evaluate evaluate;
};

TEST(EnclosureProperty, ElementaryFunctionsContainTheTrueValue) {
  const std::vector<FunctionCase> cases = {
      {"sqrt", &RealInterval::sqrt, q(0), q(3000), [](mpfr_ptr o, mpfr_ptr x) { mpfr_sqrt(o, x, MPFR_RNDN); }},
      {"exp", &RealInterval::exp, q(-3), q(3), [](mpfr_ptr o, mpfr_ptr x) { mpfr_exp(o, x, MPFR_RNDN); }},
      {"ln", &RealInterval::ln, q(1, 1000), q(3000), [](mpfr_ptr o, mpfr_ptr x) { mpfr_log(o, x, MPFR_RNDN); }},
      {"sin", &RealInterval::sin, q(-1), q(1), [](mpfr_ptr o, mpfr_ptr x) { mpfr_sin(o, x, MPFR_RNDN); }},
      {"cos", &RealInterval::cos, q(-1), q(1), [](mpfr_ptr o, mpfr_ptr x) { mpfr_cos(o, x, MPFR_RNDN); }},
  };
  Sampler sampler(20261226);
  std::uniform_int_distribution<int> step_count(1, 12);
  for (const FunctionCase& c : cases) {
    int checked = 0;
    for (int trial = 0; trial < 150; ++trial) {
      RealInterval x = sampler.interval(c.low, c.high);
      // For a point the whole width of the enclosure comes from the approximation, so a bound that
      // is slightly too tight shows here and is not hidden by the width of x.
      if (trial % 5 == 0) x = RealInterval::point(x.lower);
      auto steps = static_cast<std::uint16_t>(step_count(sampler.engine()));
      auto enclosure = (x.*c.enclosure)(steps);
      if (!enclosure) {
        // Large fractions may overflow, and exp needs |x| < steps + 2;
        // nothing else may fail on the domain.
        bool series_reach = c.enclosure == &RealInterval::exp && enclosure.error() == WideError::InvalidDomain;
        EXPECT_TRUE(enclosure.error() == WideError::Overflow || series_reach) << c.name << " " << debug_text(x);
        continue;
      }
      // Only successful enclosures are counted; without the count, a method that always overflowed
      // would pass this test.
      ++checked;
      for (const Rational128& t : sampler.points(x)) {
        Real point(t);
        Real value;
        c.evaluate(value.get(), point.get());
        EXPECT_TRUE(within(value.get(), *enclosure))
            << c.name << " at " << to_string(t) << " steps " << steps << ": " << debug_text(*enclosure);
      }
    }
    EXPECT_GT(checked, 50) << c.name;
  }
}

TEST(EnclosureProperty, ExponentialFarBelowAndLargeSteps) {
  Sampler sampler(7);
  for (int trial = 0; trial < 40; ++trial) {
    RealInterval x = sampler.interval(q(-60), q(60));
    auto enclosure = x.exp(64);
    // Wide fractions may overflow at 64 steps; such draws are skipped.
    if (!enclosure) continue;
    for (const Rational128& t : sampler.points(x)) {
      Real point(t);
      Real value;
      mpfr_exp(value.get(), point.get(), MPFR_RNDN);
      EXPECT_TRUE(within(value.get(), *enclosure)) << to_string(t);
    }
  }
  // e^-127 is about 2^-183, still far above the slack of 2^-300, so the comparison means
  // something. Here a failure is not skipped: one step has to be enough.
  Real deep(q(-127));
  Real value;
  mpfr_exp(value.get(), deep.get(), MPFR_RNDN);
  EXPECT_TRUE(within(value.get(), RealInterval::point(q(-127)).exp(1).value()));
}

TEST(EnclosureProperty, RectangleSquareRootAndExponential) {
  Sampler sampler(99);
  int roots = 0;
  for (int trial = 0; trial < 200; ++trial) {
    // The imaginary part stays within [-1, 1], the range exp accepts, and the steps run from 4 to
    // 12. The real part is drawn from [-5, 5], so some rectangles touch the branch cut and have no
    // root.
    Rectangle z{sampler.interval(q(-5), q(5)), sampler.interval(q(-1), q(1))};
    auto steps = static_cast<std::uint16_t>(4 + trial % 9);
    auto root = z.sqrt(steps);
    auto exponential = z.exp(steps);
    for (const Rational128& x : sampler.points(z.real)) {
      // The ends of both parts belong to the samples, so the corners, where the root takes its
      // extremes, are tested too.
      for (const Rational128& y : sampler.points(z.imaginary)) {
        Real re(x), im(y), modulus, u, v, e, c, s;
        if (root && *root) {
          // u = sqrt((|z| + x) / 2), v = sign(y) sqrt((|z| - x) / 2).
          mpfr_hypot(modulus.get(), re.get(), im.get(), MPFR_RNDN);
          mpfr_add(u.get(), modulus.get(), re.get(), MPFR_RNDN);
          mpfr_div_2ui(u.get(), u.get(), 1, MPFR_RNDN);
          mpfr_sqrt(u.get(), u.get(), MPFR_RNDN);
          // The difference cannot be negative: x is representable at this precision, so rounding
          // the modulus cannot take it below |x|. A negative value would turn the root into NaN.
          mpfr_sub(v.get(), modulus.get(), re.get(), MPFR_RNDN);
          mpfr_div_2ui(v.get(), v.get(), 1, MPFR_RNDN);
          mpfr_sqrt(v.get(), v.get(), MPFR_RNDN);
          // For y = 0 no sign is needed: a rectangle with a root then has x > 0, the modulus
          // equals x and v is 0.
          if (mpfr_sgn(im.get()) < 0) mpfr_neg(v.get(), v.get(), MPFR_RNDN);
          EXPECT_TRUE(within(u.get(), (*root)->real)) << debug_text(z) << " at " << to_string(x) << ", " << to_string(y);
          EXPECT_TRUE(within(v.get(), (*root)->imaginary)) << debug_text(z);
        }
        if (exponential) {
          mpfr_exp(e.get(), re.get(), MPFR_RNDN);
          // mpfr_sin_cos writes the sine first and the cosine second, hence the order of the
          // arguments.
          mpfr_sin_cos(s.get(), c.get(), im.get(), MPFR_RNDN);
          mpfr_mul(c.get(), c.get(), e.get(), MPFR_RNDN);
          mpfr_mul(s.get(), s.get(), e.get(), MPFR_RNDN);
          EXPECT_TRUE(within(c.get(), exponential->real)) << debug_text(z);
          EXPECT_TRUE(within(s.get(), exponential->imaginary)) << debug_text(z);
        }
      }
    }
    // Counts the rectangles that gave a root, so that the checks above cannot pass by being
    // skipped.
    if (root && *root) ++roots;
  }
  EXPECT_GT(roots, 50);
}

TEST(EnclosureProperty, IntegralTailsAndWindows) {
  Sampler sampler(5);
  int checked = 0;
  for (int trial = 0; trial < 120; ++trial) {
    // a x stays below 10 < steps + 2.
    Rational128 rate = sampler.rational(9, 3);
    // The tail is a convergent integral only for a positive rate, so about half the draws are
    // dropped.
    if (rate.numerator() <= 0) continue;
    auto degree = static_cast<std::uint16_t>(trial % 6);
    // Negative draws are clamped to 0, so many windows start at 0, where the tail is the whole
    // integral.
    RealInterval window = sampler.interval(q(0), q(3), 12, 4);
    std::uint16_t steps = 10;
    auto tail = integral_right_tail(rate, degree, window.upper, steps);
    auto mass = integral_window(rate, degree, window, steps);
    if (!tail || !mass) continue;
    ++checked;
    // tail(x) = (1/a)^(d+1) e^(-a x) Σ_{i<=d} (a x)^i / i!, in MPFR.
    auto true_tail = [&](const Rational128& x, Real& out) {
      // Each term comes from the one before by a factor y / i. For degree 2 and a x = 3 the terms
      // are 1, 3 and 9/2, with the sum 17/2; both variables start at 1 for i = 0.
      Real a(rate), start(x), y, term, sum, factor;
      mpfr_mul(y.get(), a.get(), start.get(), MPFR_RNDN);
      mpfr_set_ui(term.get(), 1, MPFR_RNDN);
      mpfr_set_ui(sum.get(), 1, MPFR_RNDN);
      for (unsigned i = 1; i <= degree; ++i) {
        mpfr_mul(term.get(), term.get(), y.get(), MPFR_RNDN);
        mpfr_div_ui(term.get(), term.get(), i, MPFR_RNDN);
        mpfr_add(sum.get(), sum.get(), term.get(), MPFR_RNDN);
      }
      // y is negated in place, which is possible only after the loop has used it.
      mpfr_neg(y.get(), y.get(), MPFR_RNDN);
      mpfr_exp(factor.get(), y.get(), MPFR_RNDN);
      mpfr_mul(sum.get(), sum.get(), factor.get(), MPFR_RNDN);
      mpfr_ui_div(factor.get(), 1, a.get(), MPFR_RNDN);
      mpfr_pow_ui(factor.get(), factor.get(), degree + 1u, MPFR_RNDN);
      mpfr_mul(out.get(), sum.get(), factor.get(), MPFR_RNDN);
    };
    Real at_end, at_start, difference;
    true_tail(window.upper, at_end);
    true_tail(window.lower, at_start);
    // The integral over the window is the tail from its start less the tail from its end. This
    // ties the two library functions to one reference formula.
    mpfr_sub(difference.get(), at_start.get(), at_end.get(), MPFR_RNDN);
    EXPECT_TRUE(within(at_end.get(), *tail)) << to_string(rate) << " " << degree << " " << debug_text(window);
    EXPECT_TRUE(within(difference.get(), *mass)) << to_string(rate) << " " << degree << " " << debug_text(window);
  }
  EXPECT_GT(checked, 40);
}

TEST(EnclosureProperty, LinearSystemBoxContainsEverySampledSolution) {
  Sampler sampler(17);
  int enclosed = 0;
  for (int trial = 0; trial < 200; ++trial) {
    // A near-diagonal 2 x 2 family around a random midpoint, C its exact
    // inverse, x~ a rounded solution.
    Rational128 mid[4] = {sampler.rational(40, 7), sampler.rational(10, 7), sampler.rational(10, 7),
                          sampler.rational(40, 7)};
    Rational128 det = mid[0].checked_mul(mid[3]).value().checked_sub(mid[1].checked_mul(mid[2]).value()).value();
    // A singular midpoint has no inverse to serve as C.
    if (det.is_zero()) continue;
    const Rational128 spread = q(1, 50);
    RealInterval matrix[4];
    for (int k = 0; k < 4; ++k) matrix[k] = iv(mid[k].checked_sub(spread).value(), mid[k].checked_add(spread).value());
    const RealInterval rhs[] = {sampler.interval(q(-5), q(5), 20, 4), sampler.interval(q(-5), q(5), 20, 4)};
    // The inverse of a 2 x 2 matrix by rows: the diagonal entries change places, the others change
    // sign, and all are divided by the determinant. For (2, 1; 1, 1) the determinant is 1 and C =
    // (1, -1; -1, 2).
    const Rational128 c[] = {mid[3].checked_div(det).value(), mid[1].checked_neg().value().checked_div(det).value(),
                             mid[2].checked_neg().value().checked_div(det).value(), mid[0].checked_div(det).value()};
    // The trial point is drawn at random. The enclosure has to hold around whatever point it is
    // given; a distant one raises the residual and with it the radius.
    const Rational128 trial_point[] = {sampler.rational(4, 3), sampler.rational(4, 3)};
    RealInterval scratch[2];
    auto answer = enclose_linear_system(matrix, rhs, c, trial_point, std::nullopt, scratch);
    // A failed computation and an unproved family are both passed over; only a proved enclosure
    // makes a claim that can be tested.
    if (!answer || !answer.value()) continue;
    ++enclosed;
    const SystemEnclosure& box = *answer.value();
    // The enclosure borrows `trial_point`, so the coordinates are read while that array is still
    // in scope.
    RealInterval coordinates[] = {box.coordinate(0).value(), box.coordinate(1).value()};
    // Every corner of the family and of the right-hand side, solved exactly.
    for (int corner = 0; corner < 64; ++corner) {
      Rational128 m[4];
      // The low four bits of `corner` choose the matrix ends and the next two the right-hand side.
      // Corner 17 = 16 + 1 takes the upper end of entry 0 and of b0, and the lower end elsewhere.
      for (int k = 0; k < 4; ++k) m[k] = (corner >> k) & 1 ? matrix[k].upper : matrix[k].lower;
      Rational128 b0 = (corner >> 4) & 1 ? rhs[0].upper : rhs[0].lower;
      Rational128 b1 = (corner >> 5) & 1 ? rhs[1].upper : rhs[1].lower;
      Rational128 d = m[0].checked_mul(m[3]).value().checked_sub(m[1].checked_mul(m[2]).value()).value();
      // Stops the test here, because the next lines divide by this determinant.
      ASSERT_FALSE(d.is_zero()) << "a proved family is regular";
      // Cramer's rule in exact fractions, so the comparisons below need no slack.
      Rational128 x0 = b0.checked_mul(m[3]).value().checked_sub(m[1].checked_mul(b1).value()).value().checked_div(d).value();
      Rational128 x1 = m[0].checked_mul(b1).value().checked_sub(b0.checked_mul(m[2]).value()).value().checked_div(d).value();
      EXPECT_TRUE(coordinates[0].lower <= x0 && x0 <= coordinates[0].upper) << to_string(x0);
      EXPECT_TRUE(coordinates[1].lower <= x1 && x1 <= coordinates[1].upper) << to_string(x1);
    }
  }
  EXPECT_GT(enclosed, 50);
}

TEST(EnclosureProperty, CertifiedFamiliesHavePositiveDefiniteCorners) {
  Sampler sampler(23);
  int certified = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // By rows this is a lower triangular L = (a, 0; b, c), which takes the shortened sums in the
    // certificate.
    const Rational128 factor[] = {sampler.rational(6, 2), q(0), sampler.rational(6, 2), sampler.rational(6, 2)};
    Rational128 shift = sampler.rational(4, 3);
    if (shift.numerator() <= 0) continue;
    // A family around LᵀL + sI, spread by up to s/2 on each side.
    const Rational128 gram[] = {
        factor[0].checked_mul(factor[0]).value().checked_add(factor[2].checked_mul(factor[2]).value()).value(),
        factor[3].checked_mul(factor[2]).value(), factor[3].checked_mul(factor[3]).value()};
    RealInterval triangle[3];
    for (int k = 0; k < 3; ++k) {
      // The packed order is (0, 0), (1, 0), (1, 1), so k = 1 is the one entry off the diagonal and
      // gets no shift.
      Rational128 centre = k == 1 ? gram[k] : gram[k].checked_add(shift).value();
      // With all errors at s/2 the squared sum is s²/4 + 2 s²/4 + s²/4 = s², which is just
      // refused. The draws thus fall on both sides of the limit, and smaller spreads are
      // certified.
      RealInterval spread = sampler.interval(q(-1, 2), q(1, 2), 8, 8).scale(shift).value();
      triangle[k] = iv(centre.checked_add(spread.lower).value(), centre.checked_add(spread.upper).value());
    }
    auto bound = positive_definite::certify_positive_definite(2, triangle, factor, shift).value();
    if (!bound) continue;
    ++certified;
    // Three bits choose the ends of the three stored entries; the mirrored entry follows the
    // second, so each corner is symmetric.
    for (int corner = 0; corner < 8; ++corner) {
      Rational128 a = corner & 1 ? triangle[0].upper : triangle[0].lower;
      Rational128 b = corner & 2 ? triangle[1].upper : triangle[1].lower;
      Rational128 d = corner & 4 ? triangle[2].upper : triangle[2].lower;
      Rational128 det = a.checked_mul(d).value().checked_sub(b.checked_mul(b).value()).value();
      // A symmetric 2 x 2 matrix is positive definite exactly when its first entry and its
      // determinant are positive.
      EXPECT_TRUE(a.numerator() > 0 && det.numerator() > 0) << to_string(a) << " " << to_string(b) << " " << to_string(d);
    }
  }
  EXPECT_GT(certified, 20);
}

TEST(EnclosureProperty, IntervalArithmeticEnclosesPointwiseResults) {
  Sampler sampler(11);
  for (int trial = 0; trial < 300; ++trial) {
    RealInterval a = sampler.interval(q(-50), q(50));
    RealInterval b = sampler.interval(q(-50), q(50));
    RealInterval product = a.multiply(b).value();
    RealInterval difference = a.subtract(b).value();
    RealInterval square = a.square().value();
    // The outer value() demands that no step overflows; the optional inside is empty when b may be
    // 0.
    auto inverse = b.reciprocal().value();
    Rectangle z{a, b};
    Rectangle w{b, a};
    Rectangle rectangle_product = z.multiply(w).value();
    RealInterval norm = z.norm_squared().value();
    auto rectangle_inverse = z.reciprocal().value();
    // Both sides are exact fractions, so containment is tested without slack, ends included.
    auto contains = [](const RealInterval& x, const Rational128& t) { return x.lower <= t && t <= x.upper; };
    for (const Rational128& s : sampler.points(a)) {
      EXPECT_TRUE(contains(square, s.checked_mul(s).value()));
      for (const Rational128& t : sampler.points(b)) {
        EXPECT_TRUE(contains(product, s.checked_mul(t).value()));
        EXPECT_TRUE(contains(difference, s.checked_sub(t).value()));
        if (inverse) {
          EXPECT_TRUE(contains(*inverse, Rational128::ONE.checked_div(t).value()));
        }
        // (s + ti)(t + si) = (st - ts) + (s^2 + t^2) i.
        Rational128 st = s.checked_mul(t).value();
        Rational128 sum_of_squares = s.checked_mul(s).value().checked_add(t.checked_mul(t).value()).value();
        // The true real part is 0 for each pair, while the rectangle product treats its terms as
        // independent and may give a wide interval around it.
        EXPECT_TRUE(contains(rectangle_product.real, st.checked_sub(st).value()));
        EXPECT_TRUE(contains(rectangle_product.imaginary, sum_of_squares));
        EXPECT_TRUE(contains(norm, sum_of_squares));
        // An inverse exists only when the squared modulus stays away from 0, so the divisions
        // below are defined.
        if (rectangle_inverse) {
          EXPECT_TRUE(contains(rectangle_inverse->real, s.checked_div(sum_of_squares).value()));
          EXPECT_TRUE(contains(rectangle_inverse->imaginary, t.checked_neg().value().checked_div(sum_of_squares).value()));
        }
      }
    }
  }
}

TEST(EnclosureProperty, DynamicsImageEnclosesPointValues) {
  // F(x, y) = (x^3 - 2 x y + 1/3, y^2 x - x^4 / 5 + y) over random boxes.
  const std::uint32_t e30[] = {3, 0}, e11[] = {1, 1}, e00[] = {0, 0}, e12[] = {1, 2}, e40[] = {4, 0}, e01[] = {0, 1};
  const DynamicsTerm first[] = {{e30, q(1)}, {e11, q(-2)}, {e00, q(1, 3)}};
  const DynamicsTerm second[] = {{e12, q(1)}, {e40, q(-1, 5)}, {e01, q(1)}};
  const DynamicsComponent components[] = {first, second};
  PolynomialMap map = PolynomialMap::create(components, 2).value();
  // Evaluates one component exactly at a point, term by term and without the library's power
  // cache, so it can serve as an independent reference. The exponent 0 must give the factor 1,
  // which the constant 1/3 relies on.
  auto evaluate = [&](const Rational128& x, const Rational128& y, std::size_t component) {
    Rational128 sum = Rational128::ZERO;
    for (const DynamicsTerm& term : components[component]) {
      Rational128 value = term.coefficient.checked_mul(checked_pow(x, term.exponents[0]).value()).value();
      value = value.checked_mul(checked_pow(y, term.exponents[1]).value()).value();
      sum = sum.checked_add(value).value();
    }
    return sum;
  };
  Sampler sampler(3);
  for (int trial = 0; trial < 100; ++trial) {
    const RealInterval box[] = {sampler.interval(q(-2), q(2)), sampler.interval(q(-2), q(2))};
    RealInterval image[2];
    // The budget is meant to be ample; a work limit or an overflow fails the test here instead of
    // skipping the box.
    ASSERT_TRUE(map.image(box, image, 100000).ok());
    for (const Rational128& x : sampler.points(box[0])) {
      for (const Rational128& y : sampler.points(box[1])) {
        for (std::size_t i = 0; i < 2; ++i) {
          Rational128 value = evaluate(x, y, i);
          // Only containment is required. x and y occur in several terms, and bounding the terms
          // one by one can make the image wider than the true range.
          EXPECT_TRUE(image[i].lower <= value && value <= image[i].upper) << debug_text(image[i]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine::validated_real
