// Metered exact arithmetic. Each exact step of a verification is charged to
// one work meter, and each result must pass a bit-width guard.
//
// Integer wraps a GMP integer (RAII, copyable, movable). Scalar is an exact
// rational of two Integers; every Scalar that the meter or `integer` makes is
// reduced with a positive denominator, and zero is 0/1. Comparing, testing
// the sign and negating scalars are plain operations without the meter.
//
// Arithmetic counts work in ticks against "maxWork": an operation charges its
// ticks first, before any other check, and charges what the full computation
// would whatever shortcut it takes: the count follows from the input shapes
// and from the check that stops, never from a shortcut. Under a limit of w,
// the w-th tick passes and the next one fails. The width guard refuses every
// result whose unreduced numerator or denominator is wider than
// "maxComponentBits" bits. Rational texts are
// validated here, by hand, before GMP reads their digits.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <gmp.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire.hpp"

namespace quorvatrine::verifier::arithmetic {

// An arbitrary-precision signed integer.
class Integer {
 public:
  Integer() { mpz_init(value_); }
  explicit Integer(long value) { mpz_init_set_si(value_, value); }
  Integer(const Integer& other) { mpz_init_set(value_, other.value_); }
  // GMP's mpz_init does not allocate, so a move leaves a valid zero behind.
  Integer(Integer&& other) noexcept {
    mpz_init(value_);
    mpz_swap(value_, other.value_);
  }
  Integer& operator=(const Integer& other) {
    mpz_set(value_, other.value_);
    return *this;
  }
  Integer& operator=(Integer&& other) noexcept {
    mpz_swap(value_, other.value_);
    return *this;
  }
  ~Integer() { mpz_clear(value_); }

  // The value of a nonempty text of ASCII decimal digits.
  static Integer from_digits(std::string_view digits) {
    Integer result;
    ensure(mpz_set_str(result.value_, std::string(digits).c_str(), 10) == 0, "digits not validated");
    return result;
  }

  int sign() const { return mpz_sgn(value_); }
  bool equals(long value) const { return mpz_cmp_si(value_, value) == 0; }
  // The number of binary digits of the magnitude: 0 for zero (GMP answers 1).
  std::size_t bit_length() const { return sign() == 0 ? 0 : mpz_sizeinbase(value_, 2); }

  std::string decimal() const {
    std::string text(mpz_sizeinbase(value_, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, value_);
    text.resize(std::strlen(text.c_str()));
    return text;
  }

  Integer operator-() const {
    Integer result;
    mpz_neg(result.value_, value_);
    return result;
  }
  friend Integer operator+(const Integer& a, const Integer& b) { return apply(mpz_add, a, b); }
  friend Integer operator-(const Integer& a, const Integer& b) { return apply(mpz_sub, a, b); }
  friend Integer operator*(const Integer& a, const Integer& b) { return apply(mpz_mul, a, b); }
  // The nonnegative greatest common divisor.
  friend Integer gcd(const Integer& a, const Integer& b) { return apply(mpz_gcd, a, b); }
  // a / b where b divides a exactly.
  friend Integer exact_quotient(const Integer& a, const Integer& b) { return apply(mpz_divexact, a, b); }

  friend bool operator==(const Integer& a, const Integer& b) { return mpz_cmp(a.value_, b.value_) == 0; }
  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b) {
    return mpz_cmp(a.value_, b.value_) <=> 0;
  }

 private:
  static Integer apply(void (*operation)(mpz_ptr, mpz_srcptr, mpz_srcptr), const Integer& a, const Integer& b) {
    Integer result;
    operation(result.value_, a.value_, b.value_);
    return result;
  }

  mpz_t value_;
};

class Arithmetic;

// An exact rational number.
class Scalar {
 public:
  // Zero.
  Scalar() : numerator_(0), denominator_(1) {}

  const Integer& numerator() const { return numerator_; }
  const Integer& denominator() const { return denominator_; }
  bool is_zero() const { return numerator_.sign() == 0; }
  bool is_one() const { return numerator_.equals(1) && denominator_.equals(1); }
  int sign() const { return numerator_.sign(); }
  Scalar operator-() const { return Scalar(-numerator_, denominator_); }

  // "0", "-7", "3/4", "-1/2": the numerator alone when the denominator is 1.
  std::string text() const {
    return denominator_.equals(1) ? numerator_.decimal() : numerator_.decimal() + "/" + denominator_.decimal();
  }

  friend bool operator==(const Scalar&, const Scalar&) = default;
  friend std::strong_ordering operator<=>(const Scalar& a, const Scalar& b) {
    return a.numerator_ * b.denominator_ <=> b.numerator_ * a.denominator_;
  }

 private:
  friend class Arithmetic;
  friend Scalar integer(std::int32_t value);
  Scalar(Integer numerator, Integer denominator)
      : numerator_(std::move(numerator)), denominator_(std::move(denominator)) {}

  Integer numerator_;
  Integer denominator_;
};

using Vector = std::vector<Scalar>;
using Matrix = std::vector<Vector>;

// One term of a dot product.
struct Pair {
  const Scalar& left;
  const Scalar& right;
};

// The scalar value/1; no tick.
inline Scalar integer(std::int32_t value) { return Scalar(Integer(value), Integer(1)); }

class Arithmetic {
 public:
  explicit Arithmetic(const wire::Limits& limits) : limits_(limits) {}

  const wire::Limits& limits() const { return limits_; }
  std::size_t used() const { return used_; }

  Result<void> tick() { return charge_skipped(1); }

  // Charges `count` ticks as if one at a time: on failure `used` stops at the
  // work limit.
  Result<void> charge_skipped(std::size_t count) {
    if (count > limits_.work - used_) {
      used_ = limits_.work;
      return VerificationError(Status::ResourceLimit, "aggregate verification budget exceeded");
    }
    used_ += count;
    return {};
  }

  // ---- reading ----

  // A rational text with at most "maxInputDigits" digits per component.
  Result<Scalar> parse_scalar(const wire::Value& value) { return parse_scalar_with_digits(value, limits_.digits); }

  // A rational text of a result value: a fixed budget of 4,933 digits per
  // component, enough for any 16,384-bit component.
  Result<Scalar> parse_result(const wire::Value& value) { return parse_scalar_with_digits(value, 4933); }

  // The length of an array, at least `minimum` and at most "maxDimension".
  Result<std::size_t> dimension(const wire::Value& value, std::size_t minimum) const {
    std::span<const wire::Value> elements = VERIFIER_TRY(wire::array(value));
    VERIFIER_TRY(require(elements.size() >= minimum, Status::InvalidInput, "dimension below required minimum"));
    VERIFIER_TRY(require(elements.size() <= limits_.dimension, Status::ResourceLimit, DIMENSION_BUDGET));
    return elements.size();
  }

  // A count given as a JSON integer, 0 allowed, at most "maxDimension".
  Result<std::size_t> explicit_dimension(const wire::Value& value) const {
    std::size_t count = VERIFIER_TRY(wire::index(value));
    VERIFIER_TRY(require(count <= limits_.dimension, Status::ResourceLimit, DIMENSION_BUDGET));
    return count;
  }

  // An array of exactly `size` rational texts; one tick each.
  Result<Vector> vector(const wire::Value& value, std::size_t size);

  // An array of `rows` vectors of `columns` entries each.
  Result<Matrix> matrix(const wire::Value& value, std::size_t rows, std::size_t columns) {
    std::span<const wire::Value> elements = VERIFIER_TRY(wire::array(value));
    VERIFIER_TRY(require(elements.size() == rows, Status::InvalidInput, "matrix row count mismatch"));
    Matrix result;
    result.reserve(rows);
    for (const wire::Value& row : elements) result.push_back(VERIFIER_TRY(vector(row, columns)));
    return result;
  }

  // A square symmetric matrix of order 1 to "maxDimension"; the order is
  // tested before any entry is read, and every entry before the symmetry.
  Result<Matrix> symmetric(const wire::Value& value) {
    std::size_t order = VERIFIER_TRY(dimension(value, 1));
    Matrix result = VERIFIER_TRY(matrix(value, order, order));
    for (std::size_t i = 0; i < order; ++i)
      for (std::size_t j = 0; j < i; ++j)
        VERIFIER_TRY(require(result[i][j] == result[j][i], Status::InvalidInput, "matrix is not symmetric"));
    return result;
  }

  // ---- scalar arithmetic: one tick each, charged first ----

  Result<Scalar> add(const Scalar& a, const Scalar& b) {
    VERIFIER_TRY(tick());
    if (a.is_zero()) return identity(b);
    if (b.is_zero()) return identity(a);
    return normalize(a.numerator_ * b.denominator_ + b.numerator_ * a.denominator_, a.denominator_ * b.denominator_);
  }

  Result<Scalar> sub(const Scalar& a, const Scalar& b) {
    VERIFIER_TRY(tick());
    if (a.is_zero()) {
      Scalar copy = VERIFIER_TRY(identity(b));
      return -copy;
    }
    if (b.is_zero()) return identity(a);
    return normalize(a.numerator_ * b.denominator_ - b.numerator_ * a.denominator_, a.denominator_ * b.denominator_);
  }

  Result<Scalar> mul(const Scalar& a, const Scalar& b) {
    VERIFIER_TRY(tick());
    if (a.is_zero() || b.is_zero()) return Scalar();
    if (a.is_one()) return identity(b);
    if (b.is_one()) return identity(a);
    return normalize(a.numerator_ * b.numerator_, a.denominator_ * b.denominator_);
  }

  // A zero divisor is rejected with "division by zero" after the tick.
  Result<Scalar> div(const Scalar& a, const Scalar& b) {
    VERIFIER_TRY(tick());
    if (b.is_one()) return identity(a);
    return normalize(a.numerator_ * b.denominator_, a.denominator_ * b.numerator_);
  }

  // ---- linear algebra ----

  // Two ticks per entry pair.
  Result<Scalar> dot(const Vector& a, const Vector& b) {
    VERIFIER_TRY(require(a.size() == b.size(), Status::InvalidInput, DOT_DIMENSIONS));
    std::vector<Pair> pairs;
    pairs.reserve(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) pairs.push_back(Pair{a[k], b[k]});
    return dot_pairs(pairs);
  }

  // The sum of the products, from zero in order; a pair with a zero factor
  // charges its two ticks without computing.
  Result<Scalar> dot_pairs(std::span<const Pair> pairs) {
    Scalar sum;
    for (const Pair& pair : pairs) {
      if (pair.left.is_zero() || pair.right.is_zero()) {
        VERIFIER_TRY(charge_skipped(2));
        continue;
      }
      Scalar product = VERIFIER_TRY(mul(pair.left, pair.right));
      sum = VERIFIER_TRY(add(sum, product));
    }
    return sum;
  }

  // The product of each row with the vector, in row order.
  Result<Vector> apply(const Matrix& matrix, const Vector& vector) {
    Vector result;
    result.reserve(matrix.size());
    for (const Vector& row : matrix) result.push_back(VERIFIER_TRY(dot(row, vector)));
    return result;
  }

  // The first `width` entries of (matrix transposed) times vector, column by
  // column; every row holds at least `width` entries.
  Result<Vector> transpose_apply(const Matrix& matrix, const Vector& vector, std::size_t width) {
    VERIFIER_TRY(require(matrix.size() == vector.size(), Status::InvalidInput, DOT_DIMENSIONS));
    for (const Vector& row : matrix) ensure(row.size() >= width, "transposed product wider than its rows");
    Vector result;
    result.reserve(width);
    std::vector<Pair> pairs;
    for (std::size_t j = 0; j < width; ++j) {
      pairs.clear();
      for (std::size_t i = 0; i < matrix.size(); ++i) pairs.push_back(Pair{matrix[i][j], vector[i]});
      result.push_back(VERIFIER_TRY(dot_pairs(pairs)));
    }
    return result;
  }

  // The k x k matrix with entry (p, q) = v_p . (matrix v_q): first every
  // image matrix v_q, then every vector against the images.
  Result<Matrix> restriction(const Matrix& matrix, const Matrix& vectors) {
    Matrix images;
    images.reserve(vectors.size());
    for (const Vector& v : vectors) images.push_back(VERIFIER_TRY(apply(matrix, v)));
    Matrix result;
    result.reserve(vectors.size());
    for (const Vector& v : vectors) result.push_back(VERIFIER_TRY(apply(images, v)));
    return result;
  }

  // Whether the minor on the given rows and columns (equal counts, in range)
  // is nonsingular, by exact elimination. Each row below a pivot costs
  // 1 + 2(s - c - 1) ticks whether or not its entry is zero.
  Result<bool> nonsingular_minor(const Matrix& matrix, std::span<const std::size_t> rows,
                                 std::span<const std::size_t> columns) {
    ensure(rows.size() == columns.size(), "minor with unequal index counts");
    const std::size_t s = rows.size();
    Matrix minor(s, Vector(s));
    for (std::size_t p = 0; p < s; ++p) {
      ensure(rows[p] < matrix.size(), "minor row out of range");
      for (std::size_t q = 0; q < s; ++q) {
        ensure(columns[q] < matrix[rows[p]].size(), "minor column out of range");
        minor[p][q] = matrix[rows[p]][columns[q]];
      }
    }
    for (std::size_t c = 0; c < s; ++c) {
      std::size_t pivot = c;
      while (pivot < s && minor[pivot][c].is_zero()) ++pivot;
      if (pivot == s) return false;
      std::swap(minor[pivot], minor[c]);
      for (std::size_t i = c + 1; i < s; ++i) {
        if (minor[i][c].is_zero()) {
          VERIFIER_TRY(charge_skipped(1 + 2 * (s - c - 1)));
          continue;
        }
        Scalar factor = VERIFIER_TRY(div(minor[i][c], minor[c][c]));
        for (std::size_t j = c + 1; j < s; ++j) {
          Scalar product = VERIFIER_TRY(mul(factor, minor[c][j]));
          minor[i][j] = VERIFIER_TRY(sub(minor[i][j], product));
        }
      }
    }
    return true;
  }

  // Succeeds when the witness {"lower", "diagonal"} is a unit lower
  // triangular L and a diagonal D with matrix = L D L^T, the pivots positive
  // (or nonnegative when `semidefinite`). Only the lower triangle with the
  // diagonal is compared. Three ticks per reconstruction term.
  Result<void> ldl(const Matrix& matrix, const wire::Value& witness, bool semidefinite) {
    const std::size_t n = matrix.size();
    for (const Vector& row : matrix) ensure(row.size() == n, "LDL check of a matrix that is not square");
    auto [lower_value, diagonal_value] = VERIFIER_TRY(wire::fields(witness, "lower", "diagonal"));
    Matrix lower = VERIFIER_TRY(this->matrix(lower_value, n, n));
    Vector diagonal = VERIFIER_TRY(vector(diagonal_value, n));
    for (std::size_t i = 0; i < n; ++i) {
      bool pivot_valid = diagonal[i].sign() > 0 || (semidefinite && diagonal[i].is_zero());
      VERIFIER_TRY(require(pivot_valid, Status::Rejected, "LDL pivot sign is invalid"));
      bool unit_lower = lower[i][i].is_one();
      for (std::size_t j = i + 1; j < n; ++j) unit_lower = unit_lower && lower[i][j].is_zero();
      VERIFIER_TRY(require(unit_lower, Status::Rejected, "LDL factor is not unit lower triangular"));
      for (std::size_t j = 0; j <= i; ++j) {
        Scalar sum;
        for (std::size_t k = 0; k <= j; ++k) {
          const Scalar& left = lower[i][k];
          const Scalar& right = lower[j][k];
          if (left.is_zero() || right.is_zero()) {
            VERIFIER_TRY(charge_skipped(3));
            continue;
          }
          Scalar product = VERIFIER_TRY(mul(left, right));
          Scalar term = VERIFIER_TRY(mul(diagonal[k], product));
          sum = VERIFIER_TRY(add(sum, term));
        }
        VERIFIER_TRY(require(sum == matrix[i][j], Status::Rejected, "LDL factors do not reconstruct the matrix"));
      }
    }
    return {};
  }

 private:
  static constexpr std::string_view DIMENSION_BUDGET = "dimension budget exceeded";
  static constexpr std::string_view DOT_DIMENSIONS = "dot dimensions differ";

  // The width guard: both components at most "maxComponentBits" bits.
  Result<void> check_width(const Integer& numerator, const Integer& denominator) const {
    return require(numerator.bit_length() <= limits_.bits && denominator.bit_length() <= limits_.bits,
                   Status::ResourceLimit, "exact component bit budget exceeded");
  }

  // Puts an existing scalar through the width guard and answers a copy.
  Result<Scalar> identity(const Scalar& value) const {
    VERIFIER_TRY(check_width(value.numerator_, value.denominator_));
    return value;
  }

  // The reduced scalar numerator/denominator; the width guard sees the
  // components before any reduction.
  Result<Scalar> normalize(Integer numerator, Integer denominator) const {
    VERIFIER_TRY(require(denominator.sign() != 0, Status::Rejected, "division by zero"));
    VERIFIER_TRY(check_width(numerator, denominator));
    if (denominator.equals(1)) return Scalar(std::move(numerator), std::move(denominator));
    if (numerator.sign() == 0) return Scalar();
    Integer divisor = gcd(numerator, denominator);
    if (denominator.sign() < 0) divisor = -divisor;
    return Scalar(exact_quotient(numerator, divisor), exact_quotient(denominator, divisor));
  }

  // One integer component: an optional "-" and at most `digits` canonical
  // decimal digits ("0" alone, else no leading zero; "-0" refused). The
  // length is tested before the characters.
  static Result<Integer> component(std::string_view text, std::size_t digits) {
    bool negative = text.starts_with('-');
    std::string_view body = negative ? text.substr(1) : text;
    VERIFIER_TRY(require(body.size() <= digits, Status::ResourceLimit, "rational digit budget exceeded"));
    bool canonical = !body.empty() && (body[0] != '0' || (body.size() == 1 && !negative));
    for (char c : body) canonical = canonical && c >= '0' && c <= '9';
    VERIFIER_TRY(require(canonical, Status::InvalidInput, "expected a canonical integer component"));
    Integer magnitude = Integer::from_digits(body);
    return negative ? -magnitude : magnitude;
  }

  Result<Scalar> parse_scalar_with_digits(const wire::Value& value, std::size_t digits) {
    std::string_view text = VERIFIER_TRY(wire::string(value));
    VERIFIER_TRY(tick());
    std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
      Integer whole = VERIFIER_TRY(component(text, digits));
      return normalize(std::move(whole), Integer(1));
    }
    Integer numerator = VERIFIER_TRY(component(text.substr(0, slash), digits));
    Integer denominator = VERIFIER_TRY(component(text.substr(slash + 1), digits));
    VERIFIER_TRY(require(denominator.sign() > 0, Status::InvalidInput, "rational denominator must be positive"));
    Scalar result = VERIFIER_TRY(normalize(std::move(numerator), std::move(denominator)));
    VERIFIER_TRY(require(result.text() == text, Status::InvalidInput, "rational is not reduced"));
    return result;
  }

  wire::Limits limits_;
  std::size_t used_ = 0;
};

// Each entry parsed with `parse_scalar`, first to last at one tick apiece;
// the first entry that fails ends the read.
inline Result<Vector> parse_entries(Arithmetic& meter, std::span<const wire::Value> entries) {
  Vector result;
  result.reserve(entries.size());
  for (const wire::Value& entry : entries) result.push_back(VERIFIER_TRY(meter.parse_scalar(entry)));
  return result;
}

inline Result<Vector> Arithmetic::vector(const wire::Value& value, std::size_t size) {
  std::span<const wire::Value> elements = VERIFIER_TRY(wire::array(value));
  VERIFIER_TRY(require(elements.size() == size, Status::InvalidInput, "vector dimension mismatch"));
  return parse_entries(*this, elements);
}

// Exactly `count` distinct indices below `bound`, in the order given; the
// elements are all read before they are compared.
inline Result<std::vector<std::size_t>> indices(const wire::Value& value, std::size_t count, std::size_t bound) {
  std::span<const wire::Value> elements = VERIFIER_TRY(wire::array(value));
  VERIFIER_TRY(require(elements.size() == count, Status::InvalidInput, "minor index count is wrong"));
  std::vector<std::size_t> result;
  result.reserve(count);
  for (const wire::Value& element : elements) result.push_back(VERIFIER_TRY(wire::index(element)));
  bool valid = true;
  for (std::size_t i = 0; i < result.size(); ++i) {
    valid = valid && result[i] < bound;
    for (std::size_t j = 0; j < i; ++j) valid = valid && result[i] != result[j];
  }
  VERIFIER_TRY(require(valid, Status::Rejected, "minor indices are duplicated or out of range"));
  return result;
}

// The entries of a vector as rational texts.
inline wire::Value write_vector(const Vector& vector) {
  wire::Value::Array texts;
  texts.reserve(vector.size());
  for (const Scalar& entry : vector) texts.emplace_back(entry.text());
  return texts;
}

// The rows of a matrix, each as `write_vector` gives it.
inline wire::Value write_matrix(const Matrix& matrix) {
  wire::Value::Array rows;
  rows.reserve(matrix.size());
  for (const Vector& row : matrix) rows.push_back(write_vector(row));
  return rows;
}

}  // namespace quorvatrine::verifier::arithmetic
