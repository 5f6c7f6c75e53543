/*
 * Answers four decision queries exactly, using reduced fractions of 128-bit integers in place of
 * floating point. The parsers accept one spelling per value, and Fraction keeps one form per
 * value, so equality can compare the two fields directly. The checked operations cancel common
 * factors before they multiply. Each query first refuses inputs outside its domain and then chains
 * checked operations, where QUORVATRINE_TRY hands the first failure to the caller. An intermediate
 * value that leaves the range therefore ends a query with ArithmeticLimit, even if the final
 * answer would be small.
 */
#include "analytic_core.hpp"

#include <numeric>

namespace quorvatrine::analytic_core {

namespace {

AnalyticResult<i128> add(i128 a, i128 b) {
  auto sum = int128::add(a, b);
  if (!sum) return fail(AnalyticError::ArithmeticLimit);
  return *sum;
}

AnalyticResult<i128> mul(i128 a, i128 b) {
  auto product = int128::mul(a, b);
  if (!product) return fail(AnalyticError::ArithmeticLimit);
  return *product;
}

// Takes unsigned magnitudes, so signs do not matter. The gcd of 0 and b is b, which the reduction
// and the parser both rely on.
i128 gcd(i128 a, i128 b) {
  // Both magnitudes are below 2^127 wherever this is used, so the gcd fits.
  return static_cast<i128>(std::gcd(int128::magnitude(a), int128::magnitude(b)));
}

// Floor quotient and the remainder in [0, b), for b > 0.
std::pair<i128, i128> floor_division(i128 a, i128 b) {
  // C++ division rounds toward zero, so a negative remainder needs one step down: -7 / 3 gives -2
  // and -1, corrected to -3 and 2.
  i128 q = a / b;
  i128 r = a % b;
  if (r < 0) {
    q -= 1;
    r += b;
  }
  return {q, r};
}

bool is_digits(std::string_view text) {
  // Without this an empty text would count as digits, and the parser would take a lone "-" for a
  // number.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

AnalyticResult<Fraction> Fraction::create(i128 numerator, i128 denominator) {
  ensure(denominator > 0, "fraction with a nonpositive denominator");
  if (numerator == 0) return Fraction(0, 1);
  i128 g = gcd(numerator, denominator);
  // Halving is enough to bring -2^127 into range: over 2 it becomes -2^126 / 1. Over an odd
  // denominator nothing cancels and the numerator cannot be stored.
  if (numerator == I128_MIN && g == 1) return fail(AnalyticError::ArithmeticLimit);
  return Fraction(numerator / g, denominator / g);
}

Fraction Fraction::integer(i128 value) {
  ensure(value != I128_MIN, "fraction numerator -2^127");
  return Fraction(value, 1);
}

Fraction Fraction::reciprocal(i128 n) {
  ensure(n > 0, "reciprocal of a nonpositive integer");
  return Fraction(1, n);
}

AnalyticResult<Fraction> Fraction::checked_add(const Fraction& other) const {
  // Dividing by the gcd brings both sides to the least common denominator, which keeps the
  // products small. For 1/6 + 1/3, g is 3, the numerators become 1 and 2, and the sum 3/6 is
  // reduced to 1/2 by create.
  i128 g = gcd(denominator_, other.denominator_);
  i128 left = QUORVATRINE_TRY(mul(numerator_, other.denominator_ / g));
  i128 right = QUORVATRINE_TRY(mul(other.numerator_, denominator_ / g));
  i128 numerator = QUORVATRINE_TRY(add(left, right));
  i128 denominator = QUORVATRINE_TRY(mul(denominator_, other.denominator_ / g));
  return create(numerator, denominator);
}

AnalyticResult<Fraction> Fraction::checked_sub(const Fraction& other) const {
  // Changing the sign keeps lowest terms, so the private constructor can be used without reducing
  // again.
  return checked_add(Fraction(-other.numerator_, other.denominator_));
}

AnalyticResult<Fraction> Fraction::checked_mul(const Fraction& other) const {
  // Cancels across the two fractions before multiplying. For 2/3 * 9/4, g1 is 2 and g2 is 3, which
  // leaves 1 * 3 over 1 * 2. Denominators are positive, so neither gcd is 0, even for a zero
  // numerator.
  i128 g1 = gcd(numerator_, other.denominator_);
  i128 g2 = gcd(other.numerator_, denominator_);
  i128 numerator = QUORVATRINE_TRY(mul(numerator_ / g1, other.numerator_ / g2));
  i128 denominator = QUORVATRINE_TRY(mul(denominator_ / g2, other.denominator_ / g1));
  return create(numerator, denominator);
}

AnalyticResult<Fraction> Fraction::checked_square() const {
  i128 numerator = QUORVATRINE_TRY(mul(numerator_, numerator_));
  i128 denominator = QUORVATRINE_TRY(mul(denominator_, denominator_));
  // Squares of coprime numbers are coprime, and the numerator is not negative here, so create has
  // nothing to do.
  return Fraction(numerator, denominator);
}

std::strong_ordering Fraction::cmp(const Fraction& other) const {
  // Continued-fraction comparison: equal floors pass to the reciprocals of
  // the fractional parts, with the roles swapped.
  i128 a = numerator_, b = denominator_, c = other.numerator_, d = other.denominator_;
  // Only divisions are used, so nothing can overflow. For 1/2 and 1/3 both floors are 0, the next
  // round compares 3/1 with 2/1, and the answer is greater. The remainders shrink as in Euclid's
  // algorithm, so the loop ends.
  while (true) {
    auto [p, r] = floor_division(a, b);
    auto [q, s] = floor_division(c, d);
    if (p != q) return p <=> q;
    if (r == 0 && s == 0) return std::strong_ordering::equal;
    // The left value is exactly the common floor while the right one lies above it.
    if (r == 0) return std::strong_ordering::less;
    if (s == 0) return std::strong_ordering::greater;
    // Comparing r/b with s/d is the same as comparing d/s with b/r, since taking reciprocals of
    // positive values reverses the order. The new values are collected first because each
    // assignment overwrites an input of another.
    i128 next_a = d, next_b = s, next_c = b, next_d = r;
    a = next_a;
    b = next_b;
    c = next_c;
    d = next_d;
  }
}

AnalyticResult<i128> parse_canonical_integer(std::string_view text) {
  if (text.empty()) return fail(AnalyticError::InvalidInput);
  // Removes one sign only, so "--1" still has a minus among its digits and is refused.
  std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (!is_digits(digits)) return fail(AnalyticError::InvalidInput);
  // Comes before the test for a leading zero, so a text of 40 digits is a limit error whatever its
  // first digit is.
  if (digits.size() > MAX_DIGITS) return fail(AnalyticError::ArithmeticLimit);
  if (digits.size() > 1 && digits.front() == '0') return fail(AnalyticError::InvalidInput);
  if (text == "-0") return fail(AnalyticError::InvalidInput);
  auto value = int128::parse_i128(text);
  // A text of 39 digits can still exceed 2^127 - 1. The value -2^127 parses but is refused, as
  // Fraction::integer requires.
  if (!value || *value == I128_MIN) return fail(AnalyticError::ArithmeticLimit);
  return *value;
}

AnalyticResult<Fraction> parse_canonical_fraction(std::string_view text) {
  if (text.size() > MAX_FRACTION_TEXT) return fail(AnalyticError::ArithmeticLimit);
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return Fraction::integer(QUORVATRINE_TRY(parse_canonical_integer(text)));
  i128 numerator = QUORVATRINE_TRY(parse_canonical_integer(text.substr(0, slash)));
  // Splits at the first slash, so a second one lands among the denominator's digits and is
  // refused.
  i128 denominator = QUORVATRINE_TRY(parse_canonical_integer(text.substr(slash + 1)));
  // An integer must be written without a slash, hence the least denominator of 2. Zero over 5
  // fails as well, because its gcd is 5.
  if (denominator < 2 || gcd(numerator, denominator) != 1) return fail(AnalyticError::InvalidInput);
  return Fraction::create(numerator, denominator);
}

AnalyticResult<bool> decide_signed_comb(i128 a, i128 b) {
  if (a != 4 && a != 8) return fail(AnalyticError::InvalidInput);
  // Cannot overflow, as a is 4 or 8 by now. The accepted range of b is 4 to 8 or 8 to 32, with
  // true up to 4 or 16.
  i128 square = a * a;
  if (b < a || b > square / 2) return fail(AnalyticError::InvalidInput);
  return b <= square / 4;
}

AnalyticResult<bool> hidden_rank_feasible(i128 k, i128 x2, const Fraction& x3, const Fraction& x4,
                                          const Fraction& x5) {
  i128 s = QUORVATRINE_TRY(add(k, x2));
  // Nothing can carry a positive x4 here, and the division by s below needs s > 0.
  if (s == 0) return false;
  Fraction share = QUORVATRINE_TRY(Fraction::create(k, s));
  Fraction m = QUORVATRINE_TRY(x4.checked_mul(share));
  Fraction cost = Fraction::integer(0);
  // The cost is the minimum of u^2/k + (x4 - u)^2/x2 over u <= x3. The free minimum lies at u = m
  // and equals x4^2/s; when m exceeds x3, u is held at x3. With x3 >= 0 this branch implies k > 0,
  // and minimum_hidden_rank has already excluded x2 = 0 with x4 > x3, so both reciprocals are
  // defined.
  if (m > x3) {
    Fraction first = QUORVATRINE_TRY(QUORVATRINE_TRY(x3.checked_square()).checked_mul(Fraction::reciprocal(k)));
    Fraction excess = QUORVATRINE_TRY(x4.checked_sub(x3));
    Fraction second = QUORVATRINE_TRY(QUORVATRINE_TRY(excess.checked_square()).checked_mul(Fraction::reciprocal(x2)));
    cost = QUORVATRINE_TRY(first.checked_add(second));
  } else {
    cost = QUORVATRINE_TRY(QUORVATRINE_TRY(x4.checked_square()).checked_mul(Fraction::reciprocal(s)));
  }
  return cost <= x5;
}

AnalyticResult<std::optional<i128>> minimum_hidden_rank(i128 x1, i128 x2, const Fraction& x3, const Fraction& x4,
                                                        const Fraction& x5) {
  const Fraction zero = Fraction::integer(0);
  if (x1 < 1 || x1 > 1000000000 || x2 < 0 || x2 > x1 || x3 < zero || x5 < zero) {
    return fail(AnalyticError::InvalidInput);
  }
  if (x4 <= zero) return std::optional<i128>(0);
  // A positive x4 has a positive cost at any rank, so a zero budget is never met.
  if (x5 == zero) return std::optional<i128>();
  if (x2 == 0 && x4 > x3) return std::optional<i128>();
  i128 lo = 0, hi = x1 - x2;
  // The cost never rises with the rank, so if the largest rank fails, the smaller ones fail too.
  if (!QUORVATRINE_TRY(hidden_rank_feasible(hi, x2, x3, x4, x5))) return std::optional<i128>();
  // hi is always feasible and everything below lo is not. For x1 = 10, x2 = 2, x3 = 1, x4 = 3, x5
  // = 3 the probes 4, 2 and 1 pass, 0 fails with cost 9/2, and the answer is 1.
  while (lo < hi) {
    i128 mid = lo + (hi - lo) / 2;
    if (QUORVATRINE_TRY(hidden_rank_feasible(mid, x2, x3, x4, x5))) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return std::optional<i128>(lo);
}

AnalyticResult<i128> trace_rank_bound(const Fraction& x1, const Fraction& x2, const Fraction& x3, i128 x4,
                                      const Fraction& x5) {
  const Fraction zero = Fraction::integer(0);
  if (x1 < zero || x3 < zero || x4 < 0 || x5 < Fraction::integer(1)) return fail(AnalyticError::InvalidInput);
  if (x3 == zero) {
    if (QUORVATRINE_TRY(x1.checked_add(x2)) == zero) return i128{0};
    return fail(AnalyticError::InvalidInput);
  }
  Fraction count = Fraction::integer(x4);
  if (x2 > zero) {
    Fraction budget = QUORVATRINE_TRY(count.checked_mul(x3));
    Fraction square = QUORVATRINE_TRY(x2.checked_square());
    if (budget < square) return fail(AnalyticError::InvalidInput);
    // At equality x1 has to be zero; above it x1 is free.
    if (budget == square && x1 != zero) return fail(AnalyticError::InvalidInput);
  }
  Fraction s = QUORVATRINE_TRY(x1.checked_add(QUORVATRINE_TRY(x5.checked_mul(x2))));
  // Has to come before the squaring, which would lose the sign and turn a negative sum into a
  // positive bound.
  if (s <= zero) return i128{0};
  // S^2 / x3 as the product with 1/x3 (x3 > 0 here).
  Fraction inverse = QUORVATRINE_TRY(Fraction::create(x3.denominator(), x3.numerator()));
  Fraction ratio = QUORVATRINE_TRY(QUORVATRINE_TRY(s.checked_square()).checked_mul(inverse));
  Fraction penalty = QUORVATRINE_TRY(count.checked_mul(QUORVATRINE_TRY(x5.checked_square())));
  Fraction t = QUORVATRINE_TRY(ratio.checked_sub(penalty));
  if (t <= zero) return i128{0};
  // t is positive, so the division rounds down and a remainder means one more. For x1 = 3, x2 = 1,
  // x3 = 3, x4 = 1, x5 = 1, t is 16/3 - 1 = 13/3 and the result is 5.
  i128 ceiling = t.numerator() / t.denominator();
  if (t.numerator() % t.denominator() != 0) ceiling += 1;
  return ceiling;
}

AnalyticResult<bool> psd_budget_test(const Fraction& x1, const Fraction& x2, const Fraction& x3) {
  const Fraction zero = Fraction::integer(0);
  if (!(x1 > zero) || x2 < zero || x3 < zero || !(x2 < x1)) return fail(AnalyticError::InvalidInput);
  Fraction twice = QUORVATRINE_TRY(Fraction::integer(2).checked_mul(x1));
  // The room x3 * (x1 - x3/4) peaks at x1^2 when x3 = 2 * x1 and falls after that. Since x2 < x1,
  // larger budgets suffice as well, but the formula below would start to refuse them.
  if (x3 >= twice) return true;
  Fraction quarter = QUORVATRINE_TRY(x3.checked_mul(Fraction::reciprocal(4)));
  Fraction room = QUORVATRINE_TRY(x3.checked_mul(QUORVATRINE_TRY(x1.checked_sub(quarter))));
  return QUORVATRINE_TRY(x2.checked_square()) <= room;
}

}  // namespace quorvatrine::analytic_core
