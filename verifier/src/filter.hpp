// The positive-real filter rules: the filter problem, its exact optimum
// certificate and its bounds certificate, and the two filter goals.
//
// A filter problem is a rational matrix A of r rows and c columns with the
// allowed global signs. A coefficient vector b is feasible when b_0 = 1 and
// P_b = b_0 T_0 + ... + b_(c-1) T_(c-1) is nonnegative on [-1, 1]; its hinge
// cost under a sign s is the sum over the rows of max(s A_i . b, 0). The
// optimum rule establishes, exactly, the least hinge cost among the allowed
// signs and feasible vectors (a feasible vector attaining it, and one box
// dual per sign whose shifted Toeplitz matrix is positive semidefinite); the
// bounds rule proves an interval holding it (contact duals instead).
//
// A Problem borrows from the proof document it was read from, which outlives
// every fact of a replay: it keeps the problem object itself (whose canonical
// bytes give the problem digest of the statements), the matrix shape, the
// row-major entries unparsed (each check parses one row at a time in a single
// pass, charging the meter then) and the allowed signs. The checks answer the
// statement of the rule, a goal proposition, or the first failure; they
// charge the verification's one meter for their own work, in a fixed order,
// and never change the problem. Subdivisions run on explicit stacks whose
// depth is bounded before a cell is split.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <compare>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arithmetic.hpp"
#include "bernstein.hpp"

namespace quorvatrine::verifier::filter {

inline constexpr std::string_view PROBLEM = "positiveRealFilterProblem";
inline constexpr std::string_view OPTIMUM = "positiveRealFilterOptimum";
inline constexpr std::string_view BOUNDS = "positiveRealFilterBoundsV1";
// The most rows of a problem.
inline constexpr std::size_t MAX_ROWS = 4096;
// A Chebyshev cell of this depth (width 2^-17) may not be split.
inline constexpr std::size_t CHEBYSHEV_DEPTH = 18;

// Whether a rule is one of the three filter rules; the default closed policy
// leaves them out.
inline bool is_rule(std::string_view name) { return name == PROBLEM || name == OPTIMUM || name == BOUNDS; }

// The sign of a problem or dual: Minus ("-1") orders before Plus ("1").
class Sign {
 public:
  enum Kind { Minus, Plus };

  constexpr Sign(Kind kind) : kind_(kind) {}

  // The text "-1" or "1".
  static Result<Sign> parse(const wire::Value& value);

  // The value negated for Minus, unchanged for Plus; no work.
  arithmetic::Scalar apply(const arithmetic::Scalar& value) const { return kind_ == Minus ? -value : value; }

  friend constexpr bool operator==(Sign, Sign) = default;
  friend constexpr std::strong_ordering operator<=>(Sign, Sign) = default;

 private:
  Kind kind_;
};

// The signs of a problem's "signs" list in order; no ticks.
inline Result<std::vector<Sign>> parse_signs(std::span<const wire::Value> values);

// The lower triangle of the symmetric Toeplitz matrix of m: row i is
// (m_i, m_(i-1), ..., m_0). No ticks.
inline arithmetic::Matrix toeplitz_rows(const arithmetic::Vector& moments);

struct Dual;

struct Problem {
  const wire::Value& original;
  std::size_t rows;
  std::size_t columns;
  std::span<const wire::Value> entries;
  std::vector<Sign> signs;

  // Reads the witness of a "positiveRealFilterProblem" step. The meter is
  // only read, for "maxDimension"; nothing is charged.
  static Result<Problem> parse(const wire::Value& problem, const arithmetic::Arithmetic& meter);
  static Result<Problem> parse(const wire::Value&& problem, const arithmetic::Arithmetic& meter) = delete;

  // The "positiveRealFilterOptimum" statement that an optimum witness proves.
  Result<wire::Value> verify(const wire::Value& witness, arithmetic::Arithmetic& meter) const;

  // The "positiveRealFilterBoundsV1" statement that a bounds witness proves.
  Result<wire::Value> verify_bounds(const wire::Value& witness, arithmetic::Arithmetic& meter) const;

  // The row pass: parses each row once, adds its hinge term under `sign` for
  // the coefficients `a` (of `columns` entries) and its weighted entries to
  // the moments of every dual with a weight on it; the cost must equal
  // `target`. A row charges 2 + 3 c ticks, and 2 c more per dual on it.
  Result<void> hinge(Sign sign, const arithmetic::Vector& a, const arithmetic::Scalar& target, std::span<Dual> duals,
                     arithmetic::Arithmetic& meter) const;

  // The digest of the problem object, encoded canonically as a standalone
  // document; it charges no work.
  Result<std::string> digest() const;
};

// One sparse box dual of a sign: the row weights w_i in (0, 1] with the sign
// applied (absent where the box has no pair), and the moments
// sum of weight_i A_i that the row pass accumulates.
struct Dual {
  std::vector<std::optional<arithmetic::Scalar>> weights;
  arithmetic::Vector moments;

  // Reads the box pairs [row index, coefficient] of a dual of `sign`: at most
  // `rows` pairs with strictly increasing indices; two ticks a pair. The
  // moments start at zero.
  static Result<Dual> parse(Sign sign, std::span<const wire::Value> pairs, const Problem& problem,
                            arithmetic::Arithmetic& meter);

  // Succeeds when the Toeplitz matrix of the moments with q taken off its
  // diagonal is positive semidefinite; consumes the dual.
  Result<void> check(const arithmetic::Scalar& q, arithmetic::Arithmetic& meter) &&;
};

// Positive semidefiniteness of a symmetric matrix given by its lower
// triangle, by elimination on the trailing columns: a negative pivot, or a
// zero pivot with a nonzero entry below it, fails.
inline Result<void> check_psd(arithmetic::Matrix lower, arithmetic::Arithmetic& meter);

// Proves P_a >= 0 on [-1, 1] by the method "l1" or "chebyshev"; a_0 must be
// 1 whatever the method.
inline Result<void> check_boundary(const arithmetic::Vector& a, std::string_view method, arithmetic::Arithmetic& meter);

// The "chebyshev" method: subdivision of [-1, 1] with the slope bound
// sum j^2 |a_j|, cells taken last in first out, lower half first.
inline Result<void> chebyshev(const arithmetic::Vector& a, arithmetic::Arithmetic& meter);

// The moments a contact dual must have: `bound` e_0 plus, for each contact
// [x, t], t (T_0(x), ..., T_(columns-1)(x)).
inline Result<arithmetic::Vector> contact_moments(const arithmetic::Scalar& bound,
                                                  std::span<const wire::Value> contacts, std::size_t columns,
                                                  arithmetic::Arithmetic& meter);

// Checks a goal of type "positiveRealFilterOptimum" or
// "positiveRealFilterBoundsV1"; keeps nothing of what it reads.
inline Result<void> check_goal(const wire::Value& goal, arithmetic::Arithmetic& meter);

// ---- pieces shared by the checks ----

inline arithmetic::Scalar magnitude(const arithmetic::Scalar& value) { return value.sign() < 0 ? -value : value; }

// The entries of "lower" after its count check: one per problem sign.
inline Result<std::span<const wire::Value>> dual_entries(const Problem& problem, const wire::Value& lower) {
  std::span<const wire::Value> entries = VERIFIER_TRY(wire::array(lower));
  VERIFIER_TRY(require(entries.size() == problem.signs.size(), Status::Rejected, "one dual per allowed sign required"));
  return entries;
}

// The sign of a dual entry, which must be the problem sign at its position.
inline Result<void> check_dual_sign(const wire::Value& value, Sign expected) {
  const Sign sign = VERIFIER_TRY(Sign::parse(value));
  return require(sign == expected, Status::Rejected, "dual signs differ from the ordered problem signs");
}

// The global sign of a witness, which must be one of the problem's signs.
inline Result<Sign> global_sign(const Problem& problem, const wire::Value& value) {
  const Sign sign = VERIFIER_TRY(Sign::parse(value));
  const bool allowed = std::find(problem.signs.begin(), problem.signs.end(), sign) != problem.signs.end();
  VERIFIER_TRY(require(allowed, Status::Rejected, "infeasible global sign"));
  return sign;
}

// A 64-character text of lowercase hexadecimal digits.
inline Result<void> lowercase_digest(const wire::Value& value) {
  const std::string_view text = VERIFIER_TRY(wire::string(value));
  const bool valid = text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                     });
  return require(valid, Status::InvalidInput, "expected lowercase SHA-256 digest");
}

// ---- definitions ----

inline Result<Sign> Sign::parse(const wire::Value& value) {
  const std::string_view text = VERIFIER_TRY(wire::string(value));
  if (text == "-1") return Sign(Minus);
  if (text == "1") return Sign(Plus);
  return VerificationError(Status::InvalidInput, "invalid sign");
}

inline Result<std::vector<Sign>> parse_signs(std::span<const wire::Value> values) {
  std::vector<Sign> signs;
  signs.reserve(values.size());
  for (const wire::Value& value : values) signs.push_back(VERIFIER_TRY(Sign::parse(value)));
  return signs;
}

inline arithmetic::Matrix toeplitz_rows(const arithmetic::Vector& moments) {
  arithmetic::Matrix rows;
  rows.reserve(moments.size());
  for (std::size_t i = 0; i < moments.size(); ++i) {
    arithmetic::Vector row;
    row.reserve(i + 1);
    for (std::size_t j = 0; j <= i; ++j) row.push_back(moments[i - j]);
    rows.push_back(std::move(row));
  }
  return rows;
}

inline Result<Problem> Problem::parse(const wire::Value& problem, const arithmetic::Arithmetic& meter) {
  auto [kind, rows_value, columns_value, row_major, signs_value] =
      VERIFIER_TRY(wire::fields(problem, "kind", "rows", "columns", "rowMajor", "signs"));
  const std::string_view kind_text = VERIFIER_TRY(wire::string(kind));
  VERIFIER_TRY(require(kind_text == "positiveRealHingeV1", Status::InvalidInput, "invalid filter problem kind"));
  const std::size_t rows = VERIFIER_TRY(wire::index(rows_value));
  const std::size_t columns = VERIFIER_TRY(meter.explicit_dimension(columns_value));
  VERIFIER_TRY(require(rows > 0 && columns > 0, Status::InvalidInput, "filter needs a nonempty matrix"));
  VERIFIER_TRY(require(rows <= MAX_ROWS, Status::ResourceLimit, "filter row limit exceeded"));
  std::span<const wire::Value> entries = VERIFIER_TRY(wire::array(row_major));
  VERIFIER_TRY(require(entries.size() == rows * columns, Status::InvalidInput, "filter matrix shape mismatch"));
  std::span<const wire::Value> sign_values = VERIFIER_TRY(wire::array(signs_value));
  VERIFIER_TRY(
      require(sign_values.size() == 1 || sign_values.size() == 2, Status::InvalidInput, "empty or oversized sign set"));
  std::vector<Sign> signs = VERIFIER_TRY(parse_signs(sign_values));
  for (std::size_t i = 1; i < signs.size(); ++i)
    VERIFIER_TRY(require(signs[i - 1] < signs[i], Status::InvalidInput, "expected unique increasing signs"));
  return Problem{problem, rows, columns, entries, std::move(signs)};
}

inline Result<std::string> Problem::digest() const {
  const std::string bytes = VERIFIER_TRY(wire::canonical_bytes(original));
  return verifier::digest(bytes);
}

inline Result<Dual> Dual::parse(Sign sign, std::span<const wire::Value> pairs, const Problem& problem,
                                arithmetic::Arithmetic& meter) {
  VERIFIER_TRY(require(pairs.size() <= problem.rows, Status::InvalidInput, "too many box coefficients"));
  Dual dual{std::vector<std::optional<arithmetic::Scalar>>(problem.rows), arithmetic::Vector(problem.columns)};
  std::optional<std::size_t> previous;
  for (const wire::Value& pair_value : pairs) {
    std::span<const wire::Value> pair = VERIFIER_TRY(wire::array(pair_value));
    VERIFIER_TRY(require(pair.size() == 2, Status::InvalidInput, "expected an index and a box coefficient"));
    VERIFIER_TRY(meter.tick());
    const std::size_t row = VERIFIER_TRY(wire::index(pair[0]));
    VERIFIER_TRY(require(row < problem.rows && (!previous || row > *previous), Status::InvalidInput,
                         "box indices must be distinct, increasing and in range"));
    const arithmetic::Scalar weight = VERIFIER_TRY(meter.parse_scalar(pair[1]));
    VERIFIER_TRY(require(weight.sign() > 0 && weight <= arithmetic::integer(1), Status::Rejected,
                         "sparse box coefficients must be in (0,1]"));
    dual.weights[row] = sign.apply(weight);
    previous = row;
  }
  return dual;
}

inline Result<void> Problem::hinge(Sign sign, const arithmetic::Vector& a, const arithmetic::Scalar& target,
                                   std::span<Dual> duals, arithmetic::Arithmetic& meter) const {
  ensure(a.size() == columns, "hinge coefficients of the wrong length");
  for (const Dual& dual : duals)
    ensure(dual.weights.size() == rows && dual.moments.size() == columns, "dual of another problem shape");
  arithmetic::Scalar cost;
  for (std::size_t i = 0; i < rows; ++i) {
    VERIFIER_TRY(meter.tick());
    const arithmetic::Vector row =
        VERIFIER_TRY(arithmetic::parse_entries(meter, entries.subspan(i * columns, columns)));
    const arithmetic::Scalar dot = VERIFIER_TRY(meter.dot(row, a));
    const arithmetic::Scalar product = sign.apply(dot);
    cost = VERIFIER_TRY(meter.add(cost, product.sign() > 0 ? product : arithmetic::Scalar()));
    for (Dual& dual : duals) {
      if (!dual.weights[i]) continue;
      for (std::size_t j = 0; j < columns; ++j) {
        const arithmetic::Scalar term = VERIFIER_TRY(meter.mul(*dual.weights[i], row[j]));
        dual.moments[j] = VERIFIER_TRY(meter.add(dual.moments[j], term));
      }
    }
  }
  return require(cost == target, Status::Rejected, "incorrect hinge objective");
}

inline Result<void> Dual::check(const arithmetic::Scalar& q, arithmetic::Arithmetic& meter) && {
  ensure(!moments.empty(), "dual without moments");
  moments[0] = VERIFIER_TRY(meter.sub(moments[0], q));
  return check_psd(toeplitz_rows(moments), meter);
}

inline Result<void> check_psd(arithmetic::Matrix lower, arithmetic::Arithmetic& meter) {
  const std::size_t n = lower.size();
  for (std::size_t i = 0; i < n; ++i) ensure(lower[i].size() == i + 1, "lower triangle of the wrong shape");
  for (std::size_t i = 0; i < n; ++i) {
    VERIFIER_TRY(meter.tick());
    const arithmetic::Scalar& pivot = lower[i][i];
    VERIFIER_TRY(require(pivot.sign() >= 0, Status::Rejected, "negative shifted Toeplitz pivot"));
    if (pivot.is_zero()) {
      bool clear = true;
      for (std::size_t k = i + 1; k < n; ++k) clear = clear && lower[k][i].is_zero();
      VERIFIER_TRY(require(clear, Status::Rejected, "nonzero entry at zero Toeplitz pivot"));
      continue;
    }
    // Only columns after i change, so the pivot and its column stay valid.
    for (std::size_t j = i + 1; j < n; ++j) {
      const arithmetic::Scalar ratio = VERIFIER_TRY(meter.div(lower[j][i], pivot));
      for (std::size_t k = j; k < n; ++k) {
        const arithmetic::Scalar product = VERIFIER_TRY(meter.mul(ratio, lower[k][i]));
        lower[k][j] = VERIFIER_TRY(meter.sub(lower[k][j], product));
      }
    }
  }
  return {};
}

inline Result<void> check_boundary(const arithmetic::Vector& a, std::string_view method,
                                   arithmetic::Arithmetic& meter) {
  ensure(!a.empty(), "boundary proof of no coefficients");
  VERIFIER_TRY(require(a[0].is_one(), Status::Rejected, "constant coefficient must equal one"));
  if (method == "l1") {
    arithmetic::Scalar norm;
    for (std::size_t j = 1; j < a.size(); ++j) norm = VERIFIER_TRY(meter.add(norm, magnitude(a[j])));
    return require(norm <= arithmetic::integer(1), Status::Rejected, "l1 bound failed");
  }
  if (method == "chebyshev") return chebyshev(a, meter);
  return VerificationError(Status::Unsupported, "unknown boundary proof");
}

inline Result<void> chebyshev(const arithmetic::Vector& a, arithmetic::Arithmetic& meter) {
  ensure(a.size() <= wire::MAX_DIMENSION, "Chebyshev proof beyond the dimension ceiling");
  arithmetic::Scalar slope;
  for (std::size_t j = 1; j < a.size(); ++j) {
    const auto square = static_cast<std::int32_t>(j * j);
    const arithmetic::Scalar term = VERIFIER_TRY(meter.mul(arithmetic::integer(square), magnitude(a[j])));
    slope = VERIFIER_TRY(meter.add(slope, term));
  }
  struct Cell {
    arithmetic::Scalar lo;
    arithmetic::Scalar hi;
    std::size_t depth;
  };
  const arithmetic::Scalar two = arithmetic::integer(2);
  std::vector<Cell> pending;
  pending.push_back(Cell{arithmetic::integer(-1), arithmetic::integer(1), 0});
  while (!pending.empty()) {
    VERIFIER_TRY(meter.tick());
    Cell cell = std::move(pending.back());
    pending.pop_back();
    const arithmetic::Scalar sum = VERIFIER_TRY(meter.add(cell.lo, cell.hi));
    arithmetic::Scalar center = VERIFIER_TRY(meter.div(sum, two));
    const arithmetic::Scalar width = VERIFIER_TRY(meter.sub(cell.hi, cell.lo));
    const arithmetic::Scalar radius = VERIFIER_TRY(meter.div(width, two));
    // P_a(center) by the three-term recurrence T_(j+1) = 2x T_j - T_(j-1).
    arithmetic::Scalar value = arithmetic::integer(1);
    arithmetic::Scalar previous = arithmetic::integer(1);
    arithmetic::Scalar current = center;
    for (std::size_t j = 1; j < a.size(); ++j) {
      const arithmetic::Scalar term = VERIFIER_TRY(meter.mul(a[j], current));
      value = VERIFIER_TRY(meter.add(value, term));
      const arithmetic::Scalar twice = VERIFIER_TRY(meter.mul(two, center));
      const arithmetic::Scalar scaled = VERIFIER_TRY(meter.mul(twice, current));
      arithmetic::Scalar next = VERIFIER_TRY(meter.sub(scaled, previous));
      previous = std::move(current);
      current = std::move(next);
    }
    VERIFIER_TRY(require(value.sign() >= 0, Status::Rejected, "negative real part on the unit circle"));
    const arithmetic::Scalar bound = VERIFIER_TRY(meter.mul(slope, radius));
    if (value >= bound) continue;
    VERIFIER_TRY(require(cell.depth < CHEBYSHEV_DEPTH, Status::ResourceLimit, "Chebyshev subdivision depth exhausted"));
    pending.push_back(Cell{center, std::move(cell.hi), cell.depth + 1});
    pending.push_back(Cell{std::move(cell.lo), std::move(center), cell.depth + 1});
  }
  return {};
}

inline Result<arithmetic::Vector> contact_moments(const arithmetic::Scalar& bound,
                                                  std::span<const wire::Value> contacts, std::size_t columns,
                                                  arithmetic::Arithmetic& meter) {
  ensure(columns >= 1, "contact moments of no columns");
  VERIFIER_TRY(require(contacts.size() <= columns, Status::InvalidInput, "too many contacts"));
  arithmetic::Vector expected(columns);
  expected[0] = bound;
  const arithmetic::Scalar one = arithmetic::integer(1);
  const arithmetic::Scalar two = arithmetic::integer(2);
  std::optional<arithmetic::Scalar> previous_point;
  for (const wire::Value& contact_value : contacts) {
    std::span<const wire::Value> contact = VERIFIER_TRY(wire::array(contact_value));
    VERIFIER_TRY(require(contact.size() == 2, Status::InvalidInput, "expected a contact point and mass"));
    const arithmetic::Scalar x = VERIFIER_TRY(meter.parse_scalar(contact[0]));
    const arithmetic::Scalar mass = VERIFIER_TRY(meter.parse_scalar(contact[1]));
    const bool valid = mass.sign() > 0 && -one <= x && x <= one && (!previous_point || x > *previous_point);
    VERIFIER_TRY(require(valid, Status::Rejected, "contacts need increasing points in [-1,1] and positive masses"));
    // T_j(x) by the three-term recurrence: `previous` is T_0 at j = 0,
    // `current` is T_j from j = 1 on.
    arithmetic::Scalar previous = one;
    arithmetic::Scalar current = x;
    for (std::size_t j = 0; j < columns; ++j) {
      if (j >= 2) {
        const arithmetic::Scalar twice = VERIFIER_TRY(meter.mul(two, x));
        const arithmetic::Scalar term = VERIFIER_TRY(meter.mul(twice, current));
        arithmetic::Scalar next = VERIFIER_TRY(meter.sub(term, previous));
        previous = std::move(current);
        current = std::move(next);
      }
      const arithmetic::Scalar weighted = VERIFIER_TRY(meter.mul(mass, j == 0 ? previous : current));
      expected[j] = VERIFIER_TRY(meter.add(expected[j], weighted));
    }
    previous_point = x;
  }
  return expected;
}

inline Result<wire::Value> Problem::verify(const wire::Value& witness, arithmetic::Arithmetic& meter) const {
  auto [sign_value, a_value, boundary_value, value, lower] =
      VERIFIER_TRY(wire::fields(witness, "sign", "a", "boundary", "value", "lower"));
  const Sign sign = VERIFIER_TRY(global_sign(*this, sign_value));
  const arithmetic::Scalar q = VERIFIER_TRY(meter.parse_scalar(value));
  const arithmetic::Vector a = VERIFIER_TRY(meter.vector(a_value, columns));
  const std::string_view method = VERIFIER_TRY(wire::string(boundary_value));
  VERIFIER_TRY(check_boundary(a, method, meter));
  std::span<const wire::Value> entries_of_lower = VERIFIER_TRY(dual_entries(*this, lower));
  std::vector<Dual> duals;
  duals.reserve(signs.size());
  for (std::size_t k = 0; k < signs.size(); ++k) {
    auto [dual_sign, box] = VERIFIER_TRY(wire::fields(entries_of_lower[k], "sign", "box"));
    VERIFIER_TRY(check_dual_sign(dual_sign, signs[k]));
    std::span<const wire::Value> pairs = VERIFIER_TRY(wire::array(box));
    duals.push_back(VERIFIER_TRY(Dual::parse(signs[k], pairs, *this, meter)));
  }
  VERIFIER_TRY(hinge(sign, a, q, duals, meter));
  for (Dual& dual : duals) VERIFIER_TRY(std::move(dual).check(q, meter));
  std::string problem_digest = VERIFIER_TRY(digest());
  return wire::Value(
      wire::Object{{"type", OPTIMUM}, {"problemSha256", std::move(problem_digest)}, {"value", *value.as_string()}});
}

inline Result<wire::Value> Problem::verify_bounds(const wire::Value& witness, arithmetic::Arithmetic& meter) const {
  auto [sign_value, a_value, boundary, value, upper_value, lower] =
      VERIFIER_TRY(wire::fields(witness, "sign", "a", "boundary", "value", "upper", "lower"));
  const Sign sign = VERIFIER_TRY(global_sign(*this, sign_value));
  const arithmetic::Scalar q = VERIFIER_TRY(meter.parse_scalar(value));
  const arithmetic::Scalar upper = VERIFIER_TRY(meter.parse_scalar(upper_value));
  VERIFIER_TRY(require(q.sign() >= 0 && q <= upper, Status::Rejected, "invalid claimed interval"));
  const arithmetic::Vector a = VERIFIER_TRY(meter.vector(a_value, columns));
  VERIFIER_TRY(bernstein::check(a, boundary, meter));
  std::span<const wire::Value> entries_of_lower = VERIFIER_TRY(dual_entries(*this, lower));
  std::vector<Dual> duals;
  std::vector<arithmetic::Vector> expected;
  duals.reserve(signs.size());
  expected.reserve(signs.size());
  bool attained = false;
  for (std::size_t k = 0; k < signs.size(); ++k) {
    auto [dual_sign, box, bound_value, contacts_value] =
        VERIFIER_TRY(wire::fields(entries_of_lower[k], "sign", "box", "value", "contacts"));
    VERIFIER_TRY(check_dual_sign(dual_sign, signs[k]));
    std::span<const wire::Value> pairs = VERIFIER_TRY(wire::array(box));
    duals.push_back(VERIFIER_TRY(Dual::parse(signs[k], pairs, *this, meter)));
    const arithmetic::Scalar bound = VERIFIER_TRY(meter.parse_scalar(bound_value));
    VERIFIER_TRY(require(bound >= q, Status::Rejected, "sign bound below claimed minimum"));
    attained = attained || bound == q;
    std::span<const wire::Value> contacts = VERIFIER_TRY(wire::array(contacts_value));
    expected.push_back(VERIFIER_TRY(contact_moments(bound, contacts, columns, meter)));
  }
  VERIFIER_TRY(require(attained, Status::Rejected, "lower endpoint differs from minimum sign bound"));
  VERIFIER_TRY(hinge(sign, a, upper, duals, meter));
  for (std::size_t k = 0; k < duals.size(); ++k)
    VERIFIER_TRY(require(duals[k].moments == expected[k], Status::Rejected, "contact moments do not match signed box"));
  std::string problem_digest = VERIFIER_TRY(digest());
  return wire::Value(wire::Object{{"type", BOUNDS},
                                  {"problemSha256", std::move(problem_digest)},
                                  {"lower", *value.as_string()},
                                  {"upper", *upper_value.as_string()}});
}

inline Result<void> check_goal(const wire::Value& goal, arithmetic::Arithmetic& meter) {
  const wire::Object* members = goal.as_object();
  const wire::Value* type = members != nullptr ? members->find("type") : nullptr;
  const bool bounds = type != nullptr && type->as_string() == BOUNDS;
  if (bounds) {
    auto [kind, problem_digest, lower_value, upper_value] =
        VERIFIER_TRY(wire::fields(goal, "type", "problemSha256", "lower", "upper"));
    VERIFIER_TRY(lowercase_digest(problem_digest));
    const arithmetic::Scalar lower = VERIFIER_TRY(meter.parse_scalar(lower_value));
    const arithmetic::Scalar upper = VERIFIER_TRY(meter.parse_scalar(upper_value));
    return require(lower.sign() >= 0 && lower <= upper, Status::Rejected, "invalid target interval");
  }
  auto [kind, problem_digest, value] = VERIFIER_TRY(wire::fields(goal, "type", "problemSha256", "value"));
  VERIFIER_TRY(lowercase_digest(problem_digest));
  VERIFIER_TRY(meter.parse_scalar(value));
  return {};
}

}  // namespace quorvatrine::verifier::filter
