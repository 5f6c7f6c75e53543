// The closed rules: the registry, goal propositions, proof graphs with their
// inspection and replay, and the evaluation of every rule's step into a fact.
//
// The registry is the fixed list of rules that a closed proof may use, each
// with the ordered rules of its premises. One table serves graph reading
// (every step's rule and the rules of its premises), the closed policy (only
// registry names are accepted, and the default policy is drawn from it) and
// the receipt (the digest of the registry document). Nothing can add a row. A
// premise list may name one rule twice; its order is the order in which a
// step lists its premises.
//
// A replay reads the proof's steps in document order and evaluates each one
// as soon as its structure is checked, appending one Fact per step. A Fact is
// immutable: a typed intermediate result (a parsed problem, a vector, a
// checked kernel basis) or a checked Statement, a goal proposition as JSON.
// Facts that rest on earlier steps name them by position in the step list,
// never by value, so two premises "on the same problem" must name the same
// step. Parsed problems borrow from the proof document, which outlives the
// replay; only the conclusion's statement leaves it, as a copy. Checks always
// run in the same order; the first that fails ends the replay, with its own
// status and message, in the phase "replay"; the callers re-phase them.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "wire.hpp"
// The registry is read by the policy, in the middle of wire.hpp; the rest of
// this module needs the meter and the rule families, which need only the
// document layer above the policy.
#include "arithmetic.hpp"
#include "extensions.hpp"
#include "filter.hpp"
#include "gram_energy.hpp"

namespace quorvatrine::verifier::rules {

// The format tag of every closed proof.
inline constexpr std::string_view PROOF_FORMAT = "talvene-quorvatrine/proof-v1";
inline constexpr std::string_view REGISTRY_FORMAT = "talvene-quorvatrine/vorn-proof-registry-v1";

// One row of the registry: a rule name and its premise rule names in order.
class Rule {
 public:
  constexpr Rule(std::string_view rule_name, std::initializer_list<std::string_view> premise_rules)
      : name(rule_name), count_(premise_rules.size()) {
    std::copy(premise_rules.begin(), premise_rules.end(), slots_.begin());
  }

  constexpr std::span<const std::string_view> premises() const { return {slots_.data(), count_}; }

  std::string_view name;

 private:
  std::array<std::string_view, 3> slots_{};
  std::size_t count_;
};

inline constexpr std::array<Rule, 32> RULES{{
    {"positiveRealFilterProblem", {}},
    {"positiveRealFilterOptimum", {"positiveRealFilterProblem"}},
    {"positiveRealFilterBoundsV1", {"positiveRealFilterProblem"}},
    {"quadraticProblem", {}},
    {"rationalVector", {}},
    {"rationalScalar", {}},
    {"rationalSymmetricMatrix", {}},
    {"positiveByLdl", {"rationalSymmetricMatrix"}},
    {"positiveByShiftedFactor", {"rationalSymmetricMatrix"}},
    {"affineFeasibility", {"quadraticProblem"}},
    {"kernelBasis", {"quadraticProblem"}},
    {"positiveOnKernel", {"kernelBasis"}},
    {"stationaryOnKernel", {"affineFeasibility", "kernelBasis"}},
    {"uniqueGlobalMinimum", {"affineFeasibility", "positiveOnKernel", "stationaryOnKernel"}},
    {"signedGramBlock", {"rationalVector", "rationalVector", "rationalScalar"}},
    {"explicitGramWitness", {"signedGramBlock"}},
    {"negativeQuadraticForm", {"signedGramBlock", "explicitGramWitness"}},
    {"orthogonalCore", {"rationalSymmetricMatrix"}},
    {"wholeComplementLeakage", {"orthogonalCore", "rationalScalar"}},
    {"shiftedCorePsd", {"orthogonalCore", "rationalScalar"}},
    {"spectralCoreShift", {"wholeComplementLeakage", "shiftedCorePsd"}},
    {"wholeComplementBudgetShift", {"rationalSymmetricMatrix", "rationalScalar"}},
    {"linearProgramProblem", {}},
    {"linearProgramCertificate", {"linearProgramProblem"}},
    {"rationalLinearSystem", {}},
    {"rationalPolynomial", {}},
    {"linearInconsistency", {"rationalLinearSystem"}},
    {"sumOfSquares", {"rationalPolynomial"}},
    {"singularSchurWitness", {"rationalSymmetricMatrix"}},
    {"stoppingTreeProblem", {}},
    {"stoppingCover", {"stoppingTreeProblem"}},
    {"strictHighPath", {"stoppingTreeProblem"}},
}};

// The premise rules of the row with exactly this name (bytewise), or nothing.
inline std::optional<std::span<const std::string_view>> rule(std::string_view name) {
  for (const Rule& row : RULES)
    if (row.name == name) return row.premises();
  return std::nullopt;
}

// The registry document: its format, the closed proof format and every rule
// with its premise rules.
inline wire::Value registry() {
  wire::Object table;
  for (const Rule& row : RULES)
    ensure(table.insert(std::string(row.name), wire::Value::Array(row.premises().begin(), row.premises().end())),
           "registry rule named twice");
  return wire::Object{{"format", REGISTRY_FORMAT}, {"proofFormat", PROOF_FORMAT}, {"rules", std::move(table)}};
}

// ---- goal propositions ----

// A parsed quadratic problem or linear program: the objective (the linear term
// of a quadratic problem), m constraint rows of n entries and m right-hand
// sides, 1 <= n and 0 <= m, both at most "maxDimension".
struct Linear {
  arithmetic::Vector objective;
  arithmetic::Matrix constraints;
  arithmetic::Vector rhs;

  enum class Form { Program, Quadratic };

  // A quadratic problem also yields its symmetric n x n Hessian.
  struct Parsed;

  // Reads {"objective", "constraints", "rhs"} (Program) or {"hessian",
  // "linear", "constraints", "rhs"} (Quadratic). Both lengths are taken from
  // the arrays before any entry is read, so a shape error of a later member
  // is found before its entries are parsed.
  static Result<Parsed> parse(const wire::Value& problem, Form form, arithmetic::Arithmetic& meter);
};

struct Linear::Parsed {
  Linear linear;
  std::optional<arithmetic::Matrix> hessian;
};

inline Result<Linear::Parsed> Linear::parse(const wire::Value& problem, Form form, arithmetic::Arithmetic& meter) {
  const bool quadratic = form == Form::Quadratic;
  const wire::Value* objective_value = nullptr;
  const wire::Value* constraints_value = nullptr;
  const wire::Value* rhs_value = nullptr;
  std::optional<arithmetic::Matrix> hessian;
  if (quadratic) {
    auto [hessian_value, linear, constraints, rhs] =
        VERIFIER_TRY(wire::fields(problem, "hessian", "linear", "constraints", "rhs"));
    objective_value = &linear;
    constraints_value = &constraints;
    rhs_value = &rhs;
    hessian = VERIFIER_TRY(meter.symmetric(hessian_value));
  } else {
    auto [objective, constraints, rhs] = VERIFIER_TRY(wire::fields(problem, "objective", "constraints", "rhs"));
    objective_value = &objective;
    constraints_value = &constraints;
    rhs_value = &rhs;
  }
  const std::size_t n = VERIFIER_TRY(meter.dimension(*objective_value, 1));
  if (quadratic)
    VERIFIER_TRY(require(hessian->size() == n, Status::InvalidInput, "quadratic linear term has the wrong dimension"));
  const std::size_t m = VERIFIER_TRY(meter.dimension(*constraints_value, 0));
  Linear linear;
  linear.objective = VERIFIER_TRY(meter.vector(*objective_value, n));
  linear.constraints = VERIFIER_TRY(meter.matrix(*constraints_value, m, n));
  linear.rhs = VERIFIER_TRY(meter.vector(*rhs_value, m));
  return Parsed{std::move(linear), std::move(hessian)};
}

// The member `key` of an object, or null when the value is not an object or
// has no such member.
inline const wire::Value& member(const wire::Value& value, std::string_view key) {
  static const wire::Value absent;
  const wire::Object* members = value.as_object();
  const wire::Value* found = members != nullptr ? members->find(key) : nullptr;
  return found != nullptr ? *found : absent;
}
const wire::Value& member(const wire::Value&&, std::string_view) = delete;

// Checks that a value is a well-formed goal proposition of one of the 13
// types: exactly the keys of its type, every number a canonical rational
// within the limits. Whether it holds is the replay's question. Every parsed
// rational charges its tick; nothing read is kept.
inline Result<void> check_goal(const wire::Value& goal, arithmetic::Arithmetic& meter) {
  const std::string_view type = VERIFIER_TRY(wire::string(member(goal, "type")));

  if (type == "positiveRealFilterOptimum" || type == "positiveRealFilterBoundsV1")
    return filter::check_goal(goal, meter);
  if (type == "notPositiveSemidefinite") {
    auto [kind, matrix, witness, value] =
        VERIFIER_TRY(wire::fields(goal, "type", "matrix", "witness", "quadraticValue"));
    const arithmetic::Matrix parsed = VERIFIER_TRY(meter.symmetric(matrix));
    std::span<const wire::Value> entries = VERIFIER_TRY(wire::array(witness));
    VERIFIER_TRY(require(entries.size() == parsed.size(), Status::InvalidInput, "negative witness dimension mismatch"));
    for (const wire::Value& entry : entries) VERIFIER_TRY(meter.parse_result(entry));
    VERIFIER_TRY(meter.parse_result(value));
    return {};
  }
  if (type == "positiveDefinite") {
    auto [kind, matrix] = VERIFIER_TRY(wire::fields(goal, "type", "matrix"));
    VERIFIER_TRY(meter.symmetric(matrix));
    return {};
  }
  if (type == "matrixLowerBound") {
    auto [kind, matrix, bound] = VERIFIER_TRY(wire::fields(goal, "type", "matrix", "lowerBound"));
    VERIFIER_TRY(meter.symmetric(matrix));
    VERIFIER_TRY(meter.parse_scalar(bound));
    return {};
  }
  if (type == "uniqueGlobalMinimum" || type == "linearProgramOptimal") {
    auto [kind, problem, point, value] = VERIFIER_TRY(wire::fields(goal, "type", "problem", "point", "value"));
    Linear::Form form = type == "uniqueGlobalMinimum" ? Linear::Form::Quadratic : Linear::Form::Program;
    const Linear::Parsed parsed = VERIFIER_TRY(Linear::parse(problem, form, meter));
    VERIFIER_TRY(meter.vector(point, parsed.linear.objective.size()));
    VERIFIER_TRY(meter.parse_result(value));
    return {};
  }
  if (type == "linearProgramInfeasible" || type == "linearProgramUnbounded") {
    auto [kind, problem] = VERIFIER_TRY(wire::fields(goal, "type", "problem"));
    VERIFIER_TRY(Linear::parse(problem, Linear::Form::Program, meter));
    return {};
  }
  if (type == "linearSystemInconsistent") {
    auto [kind, system] = VERIFIER_TRY(wire::fields(goal, "type", "system"));
    VERIFIER_TRY(extensions::System::parse(system, meter));
    return {};
  }
  if (type == "polynomialNonnegative") {
    auto [kind, coefficients] = VERIFIER_TRY(wire::fields(goal, "type", "coefficients"));
    VERIFIER_TRY(extensions::polynomial(coefficients, meter));
    return {};
  }
  if (type == "stoppingCoverExists" || type == "strictHighPathExists") {
    auto [kind, problem] = VERIFIER_TRY(wire::fields(goal, "type", "problem"));
    VERIFIER_TRY(extensions::Tree::parse(problem, meter));
    return {};
  }
  return VerificationError(Status::Unsupported, "unknown goal proposition");
}

// ---- facts ----

// The index of a step in the proof's step list, which is also the index of
// its fact in the fact list.
using Position = std::size_t;

// The typed result of one replayed step. Positions name earlier steps whose
// facts later rules read again instead of copying them; `original` refers to
// a problem object in the proof document.
class Fact {
 public:
  struct Filter {
    filter::Problem problem;
  };
  struct System {
    extensions::System system;
  };
  struct Polynomial {
    arithmetic::Vector coefficients;
  };
  struct Tree {
    extensions::Tree tree;
  };
  struct Quadratic {
    Linear linear;
    arithmetic::Matrix hessian;
    const wire::Value& original;
  };
  struct Program {
    Linear linear;
    const wire::Value& original;
  };
  struct Vector {
    arithmetic::Vector vector;
  };
  struct Scalar {
    arithmetic::Scalar value;
  };
  struct Matrix {
    arithmetic::Matrix matrix;
  };
  struct Feasibility {
    Position problem;
    arithmetic::Vector point;
  };
  struct Kernel {
    Position problem;
    arithmetic::Matrix columns;
  };
  struct PositiveKernel {
    Position basis;
  };
  struct Stationary {
    Position feasible;
    Position basis;
  };
  struct Gram {
    arithmetic::Matrix matrix;
    Position left;
    Position right;
    Position coefficient;
  };
  struct GramWitness {
    Position block;
    arithmetic::Scalar determinant;
    arithmetic::Vector vector;
  };
  struct Core {
    Position matrix;
    arithmetic::Matrix columns;
    arithmetic::Matrix coordinates;
    arithmetic::Matrix projector;
  };
  struct CoreCheck {
    Position core;
    Position shift;
  };
  struct Statement {
    wire::Value value;
  };

  using Variant =
      std::variant<Filter, System, Polynomial, Tree, Quadratic, Program, Vector, Scalar, Matrix, Feasibility, Kernel,
                   PositiveKernel, Stationary, Gram, GramWitness, Core, CoreCheck, Statement>;

  template <class V>
    requires std::constructible_from<Variant, V&&>
  Fact(V&& variant) : variant_(std::forward<V>(variant)) {}

  // The fact as variant V, or null when it holds another one.
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }

 private:
  Variant variant_;
};

// The fact at a position of the fact list.
inline const Fact& fact(std::span<const Fact> facts, Position position) {
  ensure(position < facts.size(), "fact position beyond the replayed steps");
  return facts[position];
}

// The failure of a premise, or a position stored in one, whose fact is not of
// the variant the rule reads. Graph reading makes it unreachable for proofs
// that pass it; it is kept as a guard.
inline VerificationError invalid_fact() {
  return VerificationError(Status::InvalidInput, "proof premise does not carry the required fact");
}

// Success for a JSON null witness, the witness of a rule without witness data.
inline Result<void> null(const wire::Value& witness) {
  return require(witness.is_null(), Status::InvalidInput, "this rule has no witness fields");
}

// ---- checks of the rules with premises ----
//
// Each check runs on the facts its rule has already resolved, charges the
// meter for exactly the operations of its rule in their order and stops at
// its first failure. A shortcut never changes the ticks: where a check skips
// work (a product kept for its mirror entry, images formed only for a narrow
// core), it charges what the skipped operations would.

inline bool all_nonnegative(const arithmetic::Vector& vector) {
  return std::all_of(vector.begin(), vector.end(), [](const arithmetic::Scalar& entry) { return entry.sign() >= 0; });
}

inline bool all_zero(const arithmetic::Vector& vector) {
  return std::all_of(vector.begin(), vector.end(), [](const arithmetic::Scalar& entry) { return entry.is_zero(); });
}

// The Gram matrix of a list of vectors: entry (i, j) = vector i . vector j,
// rows in order, both triangles computed.
inline Result<arithmetic::Matrix> gram_matrix(const arithmetic::Matrix& vectors, arithmetic::Arithmetic& meter) {
  arithmetic::Matrix gram;
  gram.reserve(vectors.size());
  for (const arithmetic::Vector& left : vectors) {
    arithmetic::Vector row;
    row.reserve(vectors.size());
    for (const arithmetic::Vector& right : vectors) row.push_back(VERIFIER_TRY(meter.dot(left, right)));
    gram.push_back(std::move(row));
  }
  return gram;
}

// The point of an "affineFeasibility" witness {"point"}: n entries with
// A x = b.
inline Result<arithmetic::Vector> feasible_point(const Linear& problem, const wire::Value& witness,
                                                 arithmetic::Arithmetic& meter) {
  const wire::Value& point_value = VERIFIER_TRY(wire::only_field(witness, "point"));
  arithmetic::Vector point = VERIFIER_TRY(meter.vector(point_value, problem.objective.size()));
  const arithmetic::Vector image = VERIFIER_TRY(meter.apply(problem.constraints, point));
  VERIFIER_TRY(require(image == problem.rhs, Status::Rejected, "original affine constraints are not satisfied"));
  return point;
}

// The columns of a "kernelBasis" witness {"columns", "constraintRows",
// "constraintColumns", "basisRows"}, checked to be a basis of the null space
// of the constraints: every column vanishes under A, the constraint minor
// proves rank A >= n - k, and the basis minor proves the k columns
// independent.
inline Result<arithmetic::Matrix> kernel_basis(const Linear& problem, const wire::Value& witness,
                                               arithmetic::Arithmetic& meter) {
  auto [columns_value, constraint_rows, constraint_columns, basis_rows] =
      VERIFIER_TRY(wire::fields(witness, "columns", "constraintRows", "constraintColumns", "basisRows"));
  const std::size_t n = problem.objective.size();
  const std::size_t k = VERIFIER_TRY(meter.dimension(columns_value, 0));
  VERIFIER_TRY(require(k <= n, Status::Rejected, "kernel dimension exceeds ambient dimension"));
  const std::size_t rank = n - k;
  arithmetic::Matrix columns = VERIFIER_TRY(meter.matrix(columns_value, k, n));
  const std::vector<std::size_t> minor_rows =
      VERIFIER_TRY(arithmetic::indices(constraint_rows, rank, problem.constraints.size()));
  const std::vector<std::size_t> minor_columns = VERIFIER_TRY(arithmetic::indices(constraint_columns, rank, n));
  const std::vector<std::size_t> independent_rows = VERIFIER_TRY(arithmetic::indices(basis_rows, k, n));
  for (const arithmetic::Vector& column : columns) {
    const arithmetic::Vector image = VERIFIER_TRY(meter.apply(problem.constraints, column));
    VERIFIER_TRY(require(all_zero(image), Status::Rejected, "kernel column is outside the constraint kernel"));
  }
  const bool full_rank = VERIFIER_TRY(meter.nonsingular_minor(problem.constraints, minor_rows, minor_columns));
  VERIFIER_TRY(require(full_rank, Status::Rejected, "constraint rank minor is singular"));
  arithmetic::Matrix basis(n, arithmetic::Vector(k));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < k; ++j) basis[i][j] = columns[j][i];
  std::vector<std::size_t> every_column(k);
  std::iota(every_column.begin(), every_column.end(), std::size_t{0});
  const bool independent = VERIFIER_TRY(meter.nonsingular_minor(basis, independent_rows, every_column));
  VERIFIER_TRY(require(independent, Status::Rejected, "kernel independence minor is singular"));
  return columns;
}

// Succeeds when every kernel column is orthogonal to the gradient
// hessian x + linear at the point.
inline Result<void> check_stationary(const arithmetic::Matrix& hessian, const arithmetic::Vector& linear,
                                     const arithmetic::Vector& point, const arithmetic::Matrix& columns,
                                     arithmetic::Arithmetic& meter) {
  const arithmetic::Vector product = VERIFIER_TRY(meter.apply(hessian, point));
  ensure(product.size() == linear.size(), "gradient terms of different lengths");
  arithmetic::Vector gradient;
  gradient.reserve(product.size());
  for (std::size_t i = 0; i < product.size(); ++i) gradient.push_back(VERIFIER_TRY(meter.add(product[i], linear[i])));
  for (const arithmetic::Vector& column : columns) {
    const arithmetic::Scalar slope = VERIFIER_TRY(meter.dot(column, gradient));
    VERIFIER_TRY(require(slope.is_zero(), Status::Rejected, "point is not stationary on the kernel"));
  }
  return {};
}

// The objective x^T hessian x / 2 + linear . x at the point.
inline Result<arithmetic::Scalar> minimum_value(const arithmetic::Matrix& hessian, const arithmetic::Vector& linear,
                                                const arithmetic::Vector& point, arithmetic::Arithmetic& meter) {
  const arithmetic::Vector image = VERIFIER_TRY(meter.apply(hessian, point));
  const arithmetic::Scalar energy = VERIFIER_TRY(meter.dot(point, image));
  const arithmetic::Scalar half = VERIFIER_TRY(meter.div(energy, arithmetic::integer(2)));
  const arithmetic::Scalar linear_value = VERIFIER_TRY(meter.dot(linear, point));
  return meter.add(half, linear_value);
}

// The statement that a "linearProgramCertificate" witness proves of the
// program min c.x subject to A x = b, x >= 0: infeasible by a Farkas
// multiplier {"kind", "dual"}, optimal by a primal and dual pair of equal
// value {"kind", "primal", "dual"}, or unbounded by a feasible point and a
// strict recession ray {"kind", "primal", "ray"}. `original` is the problem
// object it repeats. Each test is computed only when the ones before hold.
inline Result<wire::Value> linear_program(const Linear& problem, const wire::Value& original,
                                          const wire::Value& witness, arithmetic::Arithmetic& meter) {
  const std::string_view kind = VERIFIER_TRY(wire::string(member(witness, "kind")));
  const arithmetic::Matrix& constraints = problem.constraints;
  const std::size_t n = problem.objective.size();
  const std::size_t m = problem.rhs.size();
  if (kind == "infeasible") {
    auto [kind_value, dual_value] = VERIFIER_TRY(wire::fields(witness, "kind", "dual"));
    const arithmetic::Vector dual = VERIFIER_TRY(meter.vector(dual_value, m));
    const arithmetic::Vector adjoint = VERIFIER_TRY(meter.transpose_apply(constraints, dual, n));
    bool separates = all_nonnegative(adjoint);
    if (separates) {
      const arithmetic::Scalar bound = VERIFIER_TRY(meter.dot(problem.rhs, dual));
      separates = bound.sign() < 0;
    }
    VERIFIER_TRY(require(separates, Status::Rejected, "Farkas multiplier does not separate the constraints"));
    return wire::Value(wire::Object{{"type", "linearProgramInfeasible"}, {"problem", original}});
  }
  const bool optimal = kind == "optimal";
  VERIFIER_TRY(require(optimal || kind == "unbounded", Status::Unsupported, "unknown linear-program certificate kind"));
  auto [kind_value, primal_value, second_value] =
      VERIFIER_TRY(wire::fields(witness, "kind", "primal", optimal ? "dual" : "ray"));
  const arithmetic::Vector primal = VERIFIER_TRY(meter.vector(primal_value, n));
  bool feasible = all_nonnegative(primal);
  if (feasible) {
    const arithmetic::Vector image = VERIFIER_TRY(meter.apply(constraints, primal));
    feasible = image == problem.rhs;
  }
  VERIFIER_TRY(require(feasible, Status::Rejected, "linear-program point is not feasible"));
  if (!optimal) {
    const arithmetic::Vector ray = VERIFIER_TRY(meter.vector(second_value, n));
    bool recedes = all_nonnegative(ray);
    if (recedes) {
      const arithmetic::Vector image = VERIFIER_TRY(meter.apply(constraints, ray));
      recedes = all_zero(image);
    }
    if (recedes) {
      const arithmetic::Scalar slope = VERIFIER_TRY(meter.dot(problem.objective, ray));
      recedes = slope.sign() < 0;
    }
    VERIFIER_TRY(require(recedes, Status::Rejected, "ray is not a feasible strict recession direction"));
    return wire::Value(wire::Object{{"type", "linearProgramUnbounded"}, {"problem", original}});
  }
  const arithmetic::Vector dual = VERIFIER_TRY(meter.vector(second_value, m));
  const arithmetic::Vector adjoint = VERIFIER_TRY(meter.transpose_apply(constraints, dual, n));
  for (std::size_t j = 0; j < n; ++j) {
    const arithmetic::Scalar reduced = VERIFIER_TRY(meter.sub(problem.objective[j], adjoint[j]));
    VERIFIER_TRY(require(reduced.sign() >= 0, Status::Rejected, "linear-program dual is not feasible"));
  }
  const arithmetic::Scalar objective = VERIFIER_TRY(meter.dot(problem.objective, primal));
  const arithmetic::Scalar dual_objective = VERIFIER_TRY(meter.dot(problem.rhs, dual));
  VERIFIER_TRY(require(dual_objective == objective, Status::Rejected, "linear-program primal and dual values differ"));
  return wire::Value(wire::Object{{"type", "linearProgramOptimal"},
                                  {"problem", original},
                                  {"point", arithmetic::write_vector(primal)},
                                  {"value", objective.text()}});
}

// Succeeds when a "positiveByShiftedFactor" witness {"shift", "factor"}
// proves the matrix positive definite: s > 0 and, in the squared Frobenius
// norm, ||M - (F F^T + s I)||^2 < s^2.
inline Result<void> shifted_factor(const arithmetic::Matrix& matrix, const wire::Value& witness,
                                   arithmetic::Arithmetic& meter) {
  auto [shift_value, factor_value] = VERIFIER_TRY(wire::fields(witness, "shift", "factor"));
  const arithmetic::Scalar shift = VERIFIER_TRY(meter.parse_scalar(shift_value));
  VERIFIER_TRY(require(shift.sign() > 0, Status::Rejected, "shift must be positive"));
  const std::size_t n = matrix.size();
  const std::span<const wire::Value> rows = VERIFIER_TRY(wire::array(factor_value));
  VERIFIER_TRY(require(rows.size() == n, Status::InvalidInput, "shifted factor row count mismatch"));
  ensure(n >= 1, "shifted factor of an empty matrix");
  const std::size_t q = VERIFIER_TRY(meter.dimension(rows[0], 0));
  const arithmetic::Matrix factor = VERIFIER_TRY(meter.matrix(factor_value, n, q));
  // A large factor computes each product above the diagonal once: the
  // mirror entry takes the kept value and charges the dot product's ticks.
  const bool reuse = n >= 8 && q >= 4;
  arithmetic::Matrix kept(reuse ? n : 0, arithmetic::Vector(reuse ? n : 0));
  arithmetic::Scalar norm;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      arithmetic::Scalar gram;
      if (reuse && i > j) {
        VERIFIER_TRY(meter.charge_skipped(2 * q));
        gram = kept[i][j];
      } else {
        gram = VERIFIER_TRY(meter.dot(factor[i], factor[j]));
        if (reuse && i < j) kept[j][i] = gram;
      }
      if (i == j) gram = VERIFIER_TRY(meter.add(gram, shift));
      const arithmetic::Scalar difference = VERIFIER_TRY(meter.sub(matrix[i][j], gram));
      const arithmetic::Scalar square = VERIFIER_TRY(meter.mul(difference, difference));
      norm = VERIFIER_TRY(meter.add(norm, square));
    }
  }
  const arithmetic::Scalar bound = VERIFIER_TRY(meter.mul(shift, shift));
  const arithmetic::Scalar slack = VERIFIER_TRY(meter.sub(bound, norm));
  return require(slack.sign() > 0, Status::Rejected, "shifted-factor residual violates the strict bound");
}

// The block of a "signedGramBlock" witness {"matrix"}, checked entry by
// entry to be c (u u^T - v v^T).
inline Result<arithmetic::Matrix> gram_block(const arithmetic::Vector& u, const arithmetic::Vector& v,
                                             const arithmetic::Scalar& c, const wire::Value& witness,
                                             arithmetic::Arithmetic& meter) {
  const wire::Value& block_value = VERIFIER_TRY(wire::only_field(witness, "matrix"));
  VERIFIER_TRY(require(u.size() == v.size(), Status::InvalidInput, "Gram vectors have different dimensions"));
  VERIFIER_TRY(require(c.sign() > 0, Status::Rejected, "Gram coefficient must be positive"));
  const std::size_t n = u.size();
  arithmetic::Matrix block = VERIFIER_TRY(meter.matrix(block_value, n, n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const arithmetic::Scalar left = VERIFIER_TRY(meter.mul(u[i], u[j]));
      const arithmetic::Scalar right = VERIFIER_TRY(meter.mul(v[i], v[j]));
      const arithmetic::Scalar difference = VERIFIER_TRY(meter.sub(left, right));
      const arithmetic::Scalar entry = VERIFIER_TRY(meter.mul(c, difference));
      VERIFIER_TRY(require(entry == block[i][j], Status::Rejected, "Gram matrix does not match the indicated vectors"));
    }
  }
  return block;
}

// Checks the two parts of an "explicitGramWitness" witness
// {"gramDeterminant", "vector"} against u and v: the determinant
// D = (u.u)(v.v) - (u.v)^2, which must be positive, and w = (u.u) v - (u.v) u.
inline Result<std::pair<arithmetic::Scalar, arithmetic::Vector>> gram_witness(const arithmetic::Vector& u,
                                                                              const arithmetic::Vector& v,
                                                                              const wire::Value& witness,
                                                                              arithmetic::Arithmetic& meter) {
  auto [determinant_value, vector_value] = VERIFIER_TRY(wire::fields(witness, "gramDeterminant", "vector"));
  arithmetic::Scalar determinant = VERIFIER_TRY(meter.parse_scalar(determinant_value));
  arithmetic::Vector w = VERIFIER_TRY(meter.vector(vector_value, u.size()));
  const arithmetic::Scalar uu = VERIFIER_TRY(meter.dot(u, u));
  const arithmetic::Scalar vv = VERIFIER_TRY(meter.dot(v, v));
  const arithmetic::Scalar uv = VERIFIER_TRY(meter.dot(u, v));
  const arithmetic::Scalar uuvv = VERIFIER_TRY(meter.mul(uu, vv));
  const arithmetic::Scalar uvuv = VERIFIER_TRY(meter.mul(uv, uv));
  bool matches = determinant.sign() > 0;
  if (matches) {
    const arithmetic::Scalar gram = VERIFIER_TRY(meter.sub(uuvv, uvuv));
    matches = gram == determinant;
  }
  VERIFIER_TRY(require(matches, Status::Rejected, "Gram determinant is not the claimed positive determinant"));
  for (std::size_t i = 0; i < u.size(); ++i) {
    const arithmetic::Scalar along_v = VERIFIER_TRY(meter.mul(uu, v[i]));
    const arithmetic::Scalar along_u = VERIFIER_TRY(meter.mul(uv, u[i]));
    const arithmetic::Scalar entry = VERIFIER_TRY(meter.sub(along_v, along_u));
    VERIFIER_TRY(require(entry == w[i], Status::Rejected, "Gram witness vector does not match the inputs"));
  }
  return std::pair{std::move(determinant), std::move(w)};
}

// The energy w^T block w, checked to be exactly -c D^2.
inline Result<arithmetic::Scalar> negative_energy(const arithmetic::Matrix& block, const arithmetic::Vector& w,
                                                  const arithmetic::Scalar& determinant,
                                                  const arithmetic::Scalar& coefficient,
                                                  arithmetic::Arithmetic& meter) {
  const arithmetic::Vector product = VERIFIER_TRY(meter.apply(block, w));
  arithmetic::Scalar energy = VERIFIER_TRY(meter.dot(w, product));
  const arithmetic::Scalar square = VERIFIER_TRY(meter.mul(determinant, determinant));
  const arithmetic::Scalar magnitude = VERIFIER_TRY(meter.mul(coefficient, square));
  VERIFIER_TRY(require(gram_energy::accepts(energy, magnitude), Status::Rejected,
                       "Gram energy is not the claimed strict negative value"));
  return energy;
}

// The core columns C, coordinate rows B and projector P of an
// "orthogonalCore" witness {"columns", "coordinates", "projector"} of order
// n, checked to be B C = I and P = C B; with P symmetric, P is then the
// orthogonal projector onto the span of the columns.
inline Result<std::tuple<arithmetic::Matrix, arithmetic::Matrix, arithmetic::Matrix>> projector(
    std::size_t n, const wire::Value& witness, arithmetic::Arithmetic& meter) {
  auto [columns_value, coordinates_value, projector_value] =
      VERIFIER_TRY(wire::fields(witness, "columns", "coordinates", "projector"));
  const std::size_t w = VERIFIER_TRY(meter.dimension(columns_value, 0));
  VERIFIER_TRY(require(w <= n, Status::Rejected, "core dimension exceeds ambient dimension"));
  arithmetic::Matrix columns = VERIFIER_TRY(meter.matrix(columns_value, w, n));
  arithmetic::Matrix coordinates = VERIFIER_TRY(meter.matrix(coordinates_value, w, n));
  arithmetic::Matrix range = VERIFIER_TRY(meter.symmetric(projector_value));
  VERIFIER_TRY(require(range.size() == n, Status::InvalidInput, "projector dimension mismatch"));
  for (std::size_t i = 0; i < w; ++i) {
    for (std::size_t j = 0; j < w; ++j) {
      const arithmetic::Scalar entry = VERIFIER_TRY(meter.dot(coordinates[i], columns[j]));
      VERIFIER_TRY(require(i == j ? entry.is_one() : entry.is_zero(), Status::Rejected,
                           "core coordinates are not a left inverse"));
    }
  }
  std::vector<arithmetic::Pair> pairs;
  pairs.reserve(w);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      pairs.clear();
      for (std::size_t k = 0; k < w; ++k) pairs.push_back(arithmetic::Pair{columns[k][i], coordinates[k][j]});
      const arithmetic::Scalar entry = VERIFIER_TRY(meter.dot_pairs(pairs));
      VERIFIER_TRY(
          require(entry == range[i][j], Status::Rejected, "core basis does not span the whole projector range"));
    }
  }
  return std::tuple{std::move(columns), std::move(coordinates), std::move(range)};
}

// Succeeds when a "wholeComplementLeakage" witness {"eta"} with
// 0 <= eta <= s/4 bounds ||M - P M||^2, in the squared Frobenius norm, by
// eta^2; the shift s is already known to be nonnegative.
inline Result<void> leakage(const arithmetic::Matrix& matrix, const arithmetic::Matrix& columns,
                            const arithmetic::Matrix& coordinates, const arithmetic::Matrix& projector,
                            const arithmetic::Scalar& shift, const wire::Value& witness,
                            arithmetic::Arithmetic& meter) {
  const wire::Value& eta_value = VERIFIER_TRY(wire::only_field(witness, "eta"));
  const arithmetic::Scalar eta = VERIFIER_TRY(meter.parse_scalar(eta_value));
  const arithmetic::Scalar quarter = VERIFIER_TRY(meter.div(shift, arithmetic::integer(4)));
  bool in_range = eta.sign() >= 0;
  if (in_range) {
    const arithmetic::Scalar room = VERIFIER_TRY(meter.sub(quarter, eta));
    in_range = room.sign() >= 0;
  }
  VERIFIER_TRY(require(in_range, Status::Rejected, "leakage tolerance is outside the declared range"));
  const std::size_t n = matrix.size();
  const std::size_t w = columns.size();
  // For a narrow core, entry (i, j) of P M = sum_k C_k[i] (M B_k)[j] costs
  // 2w ticks once the images M B_k are formed, instead of 2n through P.
  const bool through_images = 2 * w < n;
  arithmetic::Matrix images;
  if (through_images) {
    images.reserve(w);
    for (const arithmetic::Vector& row : coordinates) images.push_back(VERIFIER_TRY(meter.apply(matrix, row)));
  }
  arithmetic::Scalar total;
  std::vector<arithmetic::Pair> pairs;
  pairs.reserve(w);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      arithmetic::Scalar projected;
      if (through_images) {
        pairs.clear();
        for (std::size_t k = 0; k < w; ++k) pairs.push_back(arithmetic::Pair{columns[k][i], images[k][j]});
        projected = VERIFIER_TRY(meter.dot_pairs(pairs));
      } else {
        projected = VERIFIER_TRY(meter.dot(projector[i], matrix[j]));
      }
      const arithmetic::Scalar residue = VERIFIER_TRY(meter.sub(matrix[i][j], projected));
      const arithmetic::Scalar square = VERIFIER_TRY(meter.mul(residue, residue));
      total = VERIFIER_TRY(meter.add(total, square));
    }
  }
  const arithmetic::Scalar tolerance = VERIFIER_TRY(meter.mul(eta, eta));
  const arithmetic::Scalar slack = VERIFIER_TRY(meter.sub(tolerance, total));
  return require(slack.sign() >= 0, Status::Rejected, "whole-complement leakage exceeds its tolerance");
}

// C^T (M + (11/12) s I) C: the restriction of M to the core columns plus
// (11/12) s times their Gram matrix.
inline Result<arithmetic::Matrix> shifted_restriction(const arithmetic::Matrix& matrix,
                                                      const arithmetic::Matrix& columns,
                                                      const arithmetic::Scalar& shift, arithmetic::Arithmetic& meter) {
  const arithmetic::Scalar scale = VERIFIER_TRY(meter.div(arithmetic::integer(11), arithmetic::integer(12)));
  const arithmetic::Scalar scaled_shift = VERIFIER_TRY(meter.mul(scale, shift));
  arithmetic::Matrix restricted = VERIFIER_TRY(meter.restriction(matrix, columns));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const arithmetic::Scalar physical = VERIFIER_TRY(meter.dot(columns[i], columns[j]));
      const arithmetic::Scalar shifted = VERIFIER_TRY(meter.mul(scaled_shift, physical));
      restricted[i][j] = VERIFIER_TRY(meter.add(restricted[i][j], shifted));
    }
  }
  return restricted;
}

// Succeeds when a "wholeComplementBudgetShift" witness proves M >= -s: core
// columns C and complement vectors Y, orthogonal to each other and each
// family independent, such that C^T (M + (s - gamma) I) C and the budget of
// the complement, Y^T (gamma (s - gamma/4) I - M^2) Y, are both positive
// semidefinite.
inline Result<void> complement_budget(const arithmetic::Matrix& matrix, const arithmetic::Scalar& shift,
                                      const wire::Value& witness, arithmetic::Arithmetic& meter) {
  auto [columns_value, complement_value, gamma_value, core_gram_witness, complement_gram_witness, core_margin_witness,
        complement_budget_witness] = VERIFIER_TRY(wire::fields(witness, "columns", "complement", "gamma", "coreGram",
                                                               "complementGram", "coreMargin", "complementBudget"));
  const std::size_t n = matrix.size();
  const std::size_t w = VERIFIER_TRY(meter.dimension(columns_value, 0));
  VERIFIER_TRY(require(w <= n && shift.sign() >= 0, Status::Rejected, "invalid core width or spectral shift"));
  const arithmetic::Matrix core = VERIFIER_TRY(meter.matrix(columns_value, w, n));
  const arithmetic::Matrix complement = VERIFIER_TRY(meter.matrix(complement_value, n - w, n));
  const arithmetic::Scalar gamma = VERIFIER_TRY(meter.parse_scalar(gamma_value));
  VERIFIER_TRY(require(gamma.sign() > 0, Status::Rejected, "whole-complement gamma must be positive"));
  for (const arithmetic::Vector& column : core) {
    for (const arithmetic::Vector& vector : complement) {
      const arithmetic::Scalar overlap = VERIFIER_TRY(meter.dot(column, vector));
      VERIFIER_TRY(require(overlap.is_zero(), Status::Rejected, "complement is not orthogonal to the core"));
    }
  }
  const arithmetic::Matrix core_gram = VERIFIER_TRY(gram_matrix(core, meter));
  const arithmetic::Matrix complement_gram = VERIFIER_TRY(gram_matrix(complement, meter));
  VERIFIER_TRY(meter.ldl(core_gram, core_gram_witness, false));
  VERIFIER_TRY(meter.ldl(complement_gram, complement_gram_witness, false));

  const arithmetic::Scalar margin = VERIFIER_TRY(meter.sub(shift, gamma));
  arithmetic::Matrix restricted = VERIFIER_TRY(meter.restriction(matrix, core));
  for (std::size_t i = 0; i < w; ++i) {
    for (std::size_t j = 0; j < w; ++j) {
      const arithmetic::Scalar adjusted = VERIFIER_TRY(meter.mul(margin, core_gram[i][j]));
      restricted[i][j] = VERIFIER_TRY(meter.add(restricted[i][j], adjusted));
    }
  }
  VERIFIER_TRY(meter.ldl(restricted, core_margin_witness, true));

  const arithmetic::Scalar quarter = VERIFIER_TRY(meter.div(gamma, arithmetic::integer(4)));
  const arithmetic::Scalar reduced_shift = VERIFIER_TRY(meter.sub(shift, quarter));
  const arithmetic::Scalar allowance = VERIFIER_TRY(meter.mul(gamma, reduced_shift));
  arithmetic::Matrix images;
  images.reserve(complement.size());
  for (const arithmetic::Vector& vector : complement) images.push_back(VERIFIER_TRY(meter.apply(matrix, vector)));
  arithmetic::Matrix budget = VERIFIER_TRY(gram_matrix(images, meter));
  for (std::size_t i = 0; i < budget.size(); ++i) {
    for (std::size_t j = 0; j < budget.size(); ++j) {
      const arithmetic::Scalar adjusted = VERIFIER_TRY(meter.mul(allowance, complement_gram[i][j]));
      budget[i][j] = VERIFIER_TRY(meter.sub(adjusted, budget[i][j]));
    }
  }
  return meter.ldl(budget, complement_budget_witness, true);
}

// ---- rule evaluation ----

// What one evaluation sees: the step's premise positions in premise order,
// its witness, the facts of every earlier step and the verification's meter.
struct Frame {
  std::span<const Position> premises;
  const wire::Value& witness;
  std::span<const Fact> facts;
  arithmetic::Arithmetic& meter;

  // The premise facts, when there is one per variant given and each holds
  // the variant in its position; else invalid_fact().
  template <class... V>
  Result<std::tuple<const V&...>> premises_as() const {
    if (premises.size() != sizeof...(V)) return invalid_fact();
    std::tuple<const V*...> found;
    bool matched = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (((std::get<I>(found) = fact(facts, premises[I]).template as<V>()) != nullptr) && ...);
    }
    (std::index_sequence_for<V...>{});
    if (!matched) return invalid_fact();
    return std::apply([](const V*... held) { return std::tuple<const V&...>(*held...); }, found);
  }

  // The fact at a position stored in a premise fact, when it holds variant V;
  // else invalid_fact().
  template <class V>
  Result<std::reference_wrapper<const V>> at(Position position) const {
    const V* held = fact(facts, position).template as<V>();
    if (held == nullptr) return invalid_fact();
    return std::cref(*held);
  }
};

inline wire::Value positive_definite(const arithmetic::Matrix& matrix) {
  return wire::Object{{"type", "positiveDefinite"}, {"matrix", arithmetic::write_matrix(matrix)}};
}

inline wire::Value lower_bound(const arithmetic::Matrix& matrix, const arithmetic::Scalar& shift) {
  return wire::Object{
      {"type", "matrixLowerBound"}, {"matrix", arithmetic::write_matrix(matrix)}, {"lowerBound", (-shift).text()}};
}

// The evaluation of one rule: its premise variants first, then its checks in
// order.
using Arm = Result<Fact> (*)(const Frame&);

// The fact V holding the value of a successful result, or its failure.
template <class V, class T>
Result<Fact> as_fact(Result<T> result) {
  if (!result.ok()) return result.error();
  return V{std::move(result).value()};
}

// The arms of the rules that take no premise: the witness is the data.
inline Result<Fact> rational_vector(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  const std::size_t size = VERIFIER_TRY(frame.meter.dimension(frame.witness, 1));
  return as_fact<Fact::Vector>(frame.meter.vector(frame.witness, size));
}

inline Result<Fact> rational_scalar(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::Scalar>(frame.meter.parse_scalar(frame.witness));
}

inline Result<Fact> rational_symmetric_matrix(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::Matrix>(frame.meter.symmetric(frame.witness));
}

inline Result<Fact> quadratic_problem(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  Linear::Parsed parsed = VERIFIER_TRY(Linear::parse(frame.witness, Linear::Form::Quadratic, frame.meter));
  if (!parsed.hessian) return invalid_fact();
  return Fact::Quadratic{std::move(parsed.linear), std::move(*parsed.hessian), frame.witness};
}

inline Result<Fact> linear_program_problem(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  Linear::Parsed parsed = VERIFIER_TRY(Linear::parse(frame.witness, Linear::Form::Program, frame.meter));
  return Fact::Program{std::move(parsed.linear), frame.witness};
}

inline Result<Fact> filter_problem(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::Filter>(filter::Problem::parse(frame.witness, frame.meter));
}

inline Result<Fact> linear_system(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::System>(extensions::System::parse(frame.witness, frame.meter));
}

inline Result<Fact> target_polynomial(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::Polynomial>(extensions::polynomial(frame.witness, frame.meter));
}

inline Result<Fact> stopping_tree(const Frame& frame) {
  VERIFIER_TRY(frame.premises_as<>());
  return as_fact<Fact::Tree>(extensions::Tree::parse(frame.witness, frame.meter));
}

// The arms of the filter and extension rules: the family's check answers the
// statement.
inline Result<Fact> filter_optimum(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Filter>());
  return as_fact<Fact::Statement>(source.problem.verify(frame.witness, frame.meter));
}

inline Result<Fact> filter_bounds(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Filter>());
  return as_fact<Fact::Statement>(source.problem.verify_bounds(frame.witness, frame.meter));
}

inline Result<Fact> linear_inconsistency(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::System>());
  return as_fact<Fact::Statement>(source.system.check_inconsistency(frame.witness, frame.meter));
}

inline Result<Fact> squares(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Polynomial>());
  return as_fact<Fact::Statement>(extensions::sum_of_squares(source.coefficients, frame.witness, frame.meter));
}

inline Result<Fact> singular_schur_witness(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Matrix>());
  return as_fact<Fact::Statement>(extensions::singular_schur(source.matrix, frame.witness, frame.meter));
}

inline Result<Fact> stopping_cover(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Tree>());
  return as_fact<Fact::Statement>(source.tree.check_cover(frame.witness, frame.meter));
}

inline Result<Fact> strict_high_path(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Tree>());
  return as_fact<Fact::Statement>(source.tree.check_high_path(frame.witness, frame.meter));
}

// The arms of the quadratic minimum and the linear programs.
inline Result<Fact> affine_feasibility(const Frame& frame) {
  auto [problem] = VERIFIER_TRY(frame.premises_as<Fact::Quadratic>());
  arithmetic::Vector point = VERIFIER_TRY(feasible_point(problem.linear, frame.witness, frame.meter));
  return Fact::Feasibility{frame.premises[0], std::move(point)};
}

inline Result<Fact> kernel(const Frame& frame) {
  auto [problem] = VERIFIER_TRY(frame.premises_as<Fact::Quadratic>());
  arithmetic::Matrix columns = VERIFIER_TRY(kernel_basis(problem.linear, frame.witness, frame.meter));
  return Fact::Kernel{frame.premises[0], std::move(columns)};
}

// An LDL witness that K^T H K is positive definite.
inline Result<Fact> positive_on_kernel(const Frame& frame) {
  auto [basis] = VERIFIER_TRY(frame.premises_as<Fact::Kernel>());
  const Fact::Quadratic& problem = VERIFIER_TRY(frame.at<Fact::Quadratic>(basis.problem));
  const arithmetic::Matrix restricted = VERIFIER_TRY(frame.meter.restriction(problem.hessian, basis.columns));
  VERIFIER_TRY(frame.meter.ldl(restricted, frame.witness, false));
  return Fact::PositiveKernel{frame.premises[0]};
}

inline Result<Fact> stationary_on_kernel(const Frame& frame) {
  auto [feasible, basis] = VERIFIER_TRY(frame.premises_as<Fact::Feasibility, Fact::Kernel>());
  VERIFIER_TRY(null(frame.witness));
  VERIFIER_TRY(
      require(feasible.problem == basis.problem, Status::Rejected, "stationarity premises name different problems"));
  const Fact::Quadratic& problem = VERIFIER_TRY(frame.at<Fact::Quadratic>(feasible.problem));
  VERIFIER_TRY(check_stationary(problem.hessian, problem.linear.objective, feasible.point, basis.columns, frame.meter));
  return Fact::Stationary{frame.premises[0], frame.premises[1]};
}

inline Result<Fact> unique_global_minimum(const Frame& frame) {
  auto [feasible, positive, stationary] =
      VERIFIER_TRY(frame.premises_as<Fact::Feasibility, Fact::PositiveKernel, Fact::Stationary>());
  VERIFIER_TRY(null(frame.witness));
  VERIFIER_TRY(require(stationary.feasible == frame.premises[0] && positive.basis == stationary.basis, Status::Rejected,
                       "minimum premises use different points or kernels"));
  const Fact::Quadratic& problem = VERIFIER_TRY(frame.at<Fact::Quadratic>(feasible.problem));
  const arithmetic::Scalar value =
      VERIFIER_TRY(minimum_value(problem.hessian, problem.linear.objective, feasible.point, frame.meter));
  return Fact::Statement{wire::Object{{"type", "uniqueGlobalMinimum"},
                                      {"problem", problem.original},
                                      {"point", arithmetic::write_vector(feasible.point)},
                                      {"value", value.text()}}};
}

inline Result<Fact> linear_program_certificate(const Frame& frame) {
  auto [program] = VERIFIER_TRY(frame.premises_as<Fact::Program>());
  return as_fact<Fact::Statement>(linear_program(program.linear, program.original, frame.witness, frame.meter));
}

// The arms of definiteness and the Gram witnesses.
inline Result<Fact> positive_by_ldl(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Matrix>());
  VERIFIER_TRY(frame.meter.ldl(source.matrix, frame.witness, false));
  return Fact::Statement{positive_definite(source.matrix)};
}

inline Result<Fact> positive_by_shifted_factor(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Matrix>());
  VERIFIER_TRY(shifted_factor(source.matrix, frame.witness, frame.meter));
  return Fact::Statement{positive_definite(source.matrix)};
}

inline Result<Fact> signed_gram_block(const Frame& frame) {
  auto [u, v, c] = VERIFIER_TRY(frame.premises_as<Fact::Vector, Fact::Vector, Fact::Scalar>());
  arithmetic::Matrix block = VERIFIER_TRY(gram_block(u.vector, v.vector, c.value, frame.witness, frame.meter));
  return Fact::Gram{std::move(block), frame.premises[0], frame.premises[1], frame.premises[2]};
}

inline Result<Fact> explicit_gram_witness(const Frame& frame) {
  auto [block] = VERIFIER_TRY(frame.premises_as<Fact::Gram>());
  const Fact::Vector& u = VERIFIER_TRY(frame.at<Fact::Vector>(block.left));
  const Fact::Vector& v = VERIFIER_TRY(frame.at<Fact::Vector>(block.right));
  auto [determinant, vector] = VERIFIER_TRY(gram_witness(u.vector, v.vector, frame.witness, frame.meter));
  return Fact::GramWitness{frame.premises[0], std::move(determinant), std::move(vector)};
}

inline Result<Fact> negative_quadratic_form(const Frame& frame) {
  auto [block, witness] = VERIFIER_TRY(frame.premises_as<Fact::Gram, Fact::GramWitness>());
  VERIFIER_TRY(null(frame.witness));
  VERIFIER_TRY(require(witness.block == frame.premises[0], Status::Rejected,
                       "negative form premises name different Gram blocks"));
  const Fact::Scalar& c = VERIFIER_TRY(frame.at<Fact::Scalar>(block.coefficient));
  const arithmetic::Scalar energy =
      VERIFIER_TRY(negative_energy(block.matrix, witness.vector, witness.determinant, c.value, frame.meter));
  return Fact::Statement{wire::Object{{"type", "notPositiveSemidefinite"},
                                      {"matrix", arithmetic::write_matrix(block.matrix)},
                                      {"witness", arithmetic::write_vector(witness.vector)},
                                      {"quadraticValue", energy.text()}}};
}

// The arms of the orthogonal core and the whole complement.
inline Result<Fact> orthogonal_core(const Frame& frame) {
  auto [source] = VERIFIER_TRY(frame.premises_as<Fact::Matrix>());
  auto [columns, coordinates, range] = VERIFIER_TRY(projector(source.matrix.size(), frame.witness, frame.meter));
  return Fact::Core{frame.premises[0], std::move(columns), std::move(coordinates), std::move(range)};
}

// The common start of the two core checks: the matrix of the core and a
// nonnegative shift, tested before anything of the witness is read.
inline Result<std::reference_wrapper<const arithmetic::Matrix>> core_matrix(const Frame& frame, const Fact::Core& core,
                                                                            const Fact::Scalar& shift) {
  const Fact::Matrix& source = VERIFIER_TRY(frame.at<Fact::Matrix>(core.matrix));
  VERIFIER_TRY(require(shift.value.sign() >= 0, Status::Rejected, "spectral shift must be nonnegative"));
  return std::cref(source.matrix);
}

inline Result<Fact> whole_complement_leakage(const Frame& frame) {
  auto [core, shift] = VERIFIER_TRY(frame.premises_as<Fact::Core, Fact::Scalar>());
  const arithmetic::Matrix& matrix = VERIFIER_TRY(core_matrix(frame, core, shift));
  VERIFIER_TRY(
      leakage(matrix, core.columns, core.coordinates, core.projector, shift.value, frame.witness, frame.meter));
  return Fact::CoreCheck{frame.premises[0], frame.premises[1]};
}

inline Result<Fact> shifted_core_psd(const Frame& frame) {
  auto [core, shift] = VERIFIER_TRY(frame.premises_as<Fact::Core, Fact::Scalar>());
  const arithmetic::Matrix& matrix = VERIFIER_TRY(core_matrix(frame, core, shift));
  const arithmetic::Matrix restricted =
      VERIFIER_TRY(shifted_restriction(matrix, core.columns, shift.value, frame.meter));
  VERIFIER_TRY(frame.meter.ldl(restricted, frame.witness, true));
  return Fact::CoreCheck{frame.premises[0], frame.premises[1]};
}

inline Result<Fact> spectral_core_shift(const Frame& frame) {
  auto [leak, psd] = VERIFIER_TRY(frame.premises_as<Fact::CoreCheck, Fact::CoreCheck>());
  VERIFIER_TRY(null(frame.witness));
  VERIFIER_TRY(require(leak.core == psd.core && leak.shift == psd.shift, Status::Rejected,
                       "spectral premises use different projectors or shifts"));
  const Fact::Core& core = VERIFIER_TRY(frame.at<Fact::Core>(leak.core));
  const Fact::Matrix& source = VERIFIER_TRY(frame.at<Fact::Matrix>(core.matrix));
  const Fact::Scalar& shift = VERIFIER_TRY(frame.at<Fact::Scalar>(leak.shift));
  return Fact::Statement{lower_bound(source.matrix, shift.value)};
}

inline Result<Fact> whole_complement_budget_shift(const Frame& frame) {
  auto [source, shift] = VERIFIER_TRY(frame.premises_as<Fact::Matrix, Fact::Scalar>());
  VERIFIER_TRY(complement_budget(source.matrix, shift.value, frame.witness, frame.meter));
  return Fact::Statement{lower_bound(source.matrix, shift.value)};
}

struct RuleArm {
  std::string_view rule;
  Arm arm;
};

inline constexpr std::array<RuleArm, RULES.size()> ARMS{{
    {"positiveRealFilterProblem", filter_problem},
    {"positiveRealFilterOptimum", filter_optimum},
    {"positiveRealFilterBoundsV1", filter_bounds},
    {"quadraticProblem", quadratic_problem},
    {"rationalVector", rational_vector},
    {"rationalScalar", rational_scalar},
    {"rationalSymmetricMatrix", rational_symmetric_matrix},
    {"positiveByLdl", positive_by_ldl},
    {"positiveByShiftedFactor", positive_by_shifted_factor},
    {"affineFeasibility", affine_feasibility},
    {"kernelBasis", kernel},
    {"positiveOnKernel", positive_on_kernel},
    {"stationaryOnKernel", stationary_on_kernel},
    {"uniqueGlobalMinimum", unique_global_minimum},
    {"signedGramBlock", signed_gram_block},
    {"explicitGramWitness", explicit_gram_witness},
    {"negativeQuadraticForm", negative_quadratic_form},
    {"orthogonalCore", orthogonal_core},
    {"wholeComplementLeakage", whole_complement_leakage},
    {"shiftedCorePsd", shifted_core_psd},
    {"spectralCoreShift", spectral_core_shift},
    {"wholeComplementBudgetShift", whole_complement_budget_shift},
    {"linearProgramProblem", linear_program_problem},
    {"linearProgramCertificate", linear_program_certificate},
    {"rationalLinearSystem", linear_system},
    {"rationalPolynomial", target_polynomial},
    {"linearInconsistency", linear_inconsistency},
    {"sumOfSquares", squares},
    {"singularSchurWitness", singular_schur_witness},
    {"stoppingTreeProblem", stopping_tree},
    {"stoppingCover", stopping_cover},
    {"strictHighPath", strict_high_path},
}};

// Evaluates one step: the rule's arm, chosen by name and by the variants of
// the premise facts, checks the witness against the premises and answers the
// step's fact. A failure leaves nothing behind.
inline Result<Fact> evaluate(std::string_view rule, std::span<const Position> premises, const wire::Value& witness,
                             std::span<const Fact> facts, arithmetic::Arithmetic& meter) {
  const Frame frame{premises, witness, facts, meter};
  for (const RuleArm& entry : ARMS)
    if (entry.rule == rule) return entry.arm(frame);
  return invalid_fact();
}

// ---- proof graphs ----

// One step as read: its id, its rule and the positions of its premise steps
// in premise order, each before the step's own.
struct Step {
  std::string_view id;
  std::string_view rule;
  std::vector<Position> parents;
};

// A proof's steps in document order, the conclusion and the declared
// statement, all borrowed from the proof document.
struct Graph {
  std::vector<Step> steps;
  Position root;
  const wire::Value& declared;
};

inline constexpr std::size_t MAX_STEP_ID_BYTES = 48;

// An ASCII letter, then ASCII letters, digits, "-" and "_", 1 to 48 bytes.
inline bool valid_step_id(std::string_view id) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (id.empty() || id.size() > MAX_STEP_ID_BYTES || !letter(id[0])) return false;
  return std::all_of(id.begin(), id.end(), [&](char c) { return letter(c) || digit(c) || c == '-' || c == '_'; });
}

// Reads a parsed proof document into its graph under the policy. Every step
// charges one tick before anything of it is looked at; `visit(rule, parents,
// witness, meter)` is called once a step has passed its own checks, before
// the following step is read, and a failure there ends the reading. Premises can only name earlier
// steps, so the graph is acyclic by construction, and the reachability test
// makes the conclusion the last step.
template <class Visit>
Result<Graph> parse_graph(const wire::Value& proof, const wire::Policy& policy, arithmetic::Arithmetic& meter,
                          Visit&& visit) {
  auto [format, conclusion, steps_value, statement] =
      VERIFIER_TRY(wire::fields(proof, "format", "conclusion", "steps", "statement"));
  VERIFIER_TRY(require(format.as_string() == PROOF_FORMAT, Status::Unsupported,
                       "unknown proof format"));
  std::span<const wire::Value> entries = VERIFIER_TRY(wire::array(steps_value));
  VERIFIER_TRY(require(!entries.empty(), Status::InvalidInput, "empty proof"));
  VERIFIER_TRY(require(entries.size() <= policy.limits.steps, Status::ResourceLimit, "proof step budget exceeded"));

  std::vector<Step> steps;
  steps.reserve(entries.size());
  std::map<std::string_view, Position, std::less<>> positions;
  for (const wire::Value& entry : entries) {
    VERIFIER_TRY(meter.tick());
    auto [id_value, rule_value, premises_value, witness] =
        VERIFIER_TRY(wire::fields(entry, "id", "rule", "premises", "witness"));
    const std::string_view id = VERIFIER_TRY(wire::string(id_value));
    VERIFIER_TRY(
        require(valid_step_id(id) && !positions.contains(id), Status::InvalidInput, "invalid or duplicate step ID"));
    const std::string_view rule_name = VERIFIER_TRY(wire::string(rule_value));
    const std::optional<std::span<const std::string_view>> premise_rules = rule(rule_name);
    VERIFIER_TRY(require(premise_rules.has_value(), Status::Unsupported, "unknown proof rule"));
    VERIFIER_TRY(
        require(policy.rules.contains(rule_name), Status::Rejected, "proof rule is disabled by the supplied policy"));
    std::span<const wire::Value> premises = VERIFIER_TRY(wire::array(premises_value));
    VERIFIER_TRY(require(premises.size() == premise_rules->size(), Status::InvalidInput, "wrong number of premises"));
    std::vector<Position> parents;
    parents.reserve(premises.size());
    for (std::size_t i = 0; i < premises.size(); ++i) {
      const std::string_view premise = VERIFIER_TRY(wire::string(premises[i]));
      auto found = positions.find(premise);
      VERIFIER_TRY(require(found != positions.end(), Status::InvalidInput, "premise is missing or forward"));
      VERIFIER_TRY(require(steps[found->second].rule == (*premise_rules)[i], Status::InvalidInput,
                           "premise rule has the wrong type"));
      parents.push_back(found->second);
    }
    VERIFIER_TRY(visit(rule_name, std::span<const Position>(parents), witness, meter));
    positions.emplace(id, steps.size());
    steps.push_back(Step{id, rule_name, std::move(parents)});
  }

  const std::string_view conclusion_id = VERIFIER_TRY(wire::string(conclusion));
  auto found = positions.find(conclusion_id);
  VERIFIER_TRY(require(found != positions.end(), Status::InvalidInput, "conclusion does not name a step"));
  const Position root = found->second;

  std::vector<Position> pending{root};
  std::set<Position> reached{root};
  while (!pending.empty()) {
    const Position current = pending.back();
    pending.pop_back();
    for (Position parent : steps[current].parents)
      if (reached.insert(parent).second) pending.push_back(parent);
  }
  VERIFIER_TRY(
      require(reached.size() == steps.size(), Status::Rejected, "proof contains steps outside the conclusion"));
  return Graph{std::move(steps), root, statement};
}

// The graph summary of a proof, read without evaluating any witness: the
// conclusion's id, the declared statement (checked as a goal proposition) and
// every step's id, rule and premise ids in document order.
inline Result<wire::Value> inspect(const wire::Value& proof, const wire::Policy& policy,
                                   arithmetic::Arithmetic& meter) {
  auto ignore = [](std::string_view, std::span<const Position>, const wire::Value&,
                   arithmetic::Arithmetic&) -> Result<void> { return {}; };
  const Graph graph = VERIFIER_TRY(parse_graph(proof, policy, meter, ignore));
  VERIFIER_TRY(check_goal(graph.declared, meter));
  wire::Value::Array steps;
  steps.reserve(graph.steps.size());
  for (const Step& step : graph.steps) {
    wire::Value::Array premises;
    for (Position parent : step.parents) premises.emplace_back(graph.steps[parent].id);
    steps.emplace_back(wire::Object{{"id", step.id}, {"premises", std::move(premises)}, {"rule", step.rule}});
  }
  return wire::Value(wire::Object{
      {"conclusion", graph.steps[graph.root].id}, {"declaredStatement", graph.declared}, {"steps", std::move(steps)}});
}

// Replays a proof: every step is evaluated right after its own checks, and
// the conclusion's fact must be a checked statement equal to the declared
// one. Answers a copy of that statement.
inline Result<wire::Value> replay(const wire::Value& proof, const wire::Policy& policy, arithmetic::Arithmetic& meter) {
  std::vector<Fact> facts;
  auto evaluate_step = [&facts](std::string_view rule_name, std::span<const Position> parents,
                                const wire::Value& witness, arithmetic::Arithmetic& step_meter) -> Result<void> {
    Fact next = VERIFIER_TRY(evaluate(rule_name, parents, witness, facts, step_meter));
    facts.push_back(std::move(next));
    return {};
  };
  const Graph graph = VERIFIER_TRY(parse_graph(proof, policy, meter, evaluate_step));
  const Fact::Statement* statement = fact(facts, graph.root).as<Fact::Statement>();
  VERIFIER_TRY(require(statement != nullptr, Status::Rejected, "conclusion is not a checked proposition"));
  VERIFIER_TRY(require(statement->value == graph.declared, Status::Rejected,
                       "declared statement differs from the checked result"));
  return statement->value;
}

}  // namespace quorvatrine::verifier::rules
