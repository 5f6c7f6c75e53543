// The rule checks of the quadratic minimum, the linear programs, definiteness,
// the Gram witnesses, the orthogonal core and the whole complement: their
// results, the order of their failures and the ticks they charge, also where
// a shortcut (a zero term, a kept product, a skipped image) applies; and
// property tests of the shifted factor and the leakage against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"
#include "oracle.hpp"

namespace quorvatrine::verifier::rules {
namespace {

using namespace testing;


// A fact list built by evaluating steps with a scratch meter; `check` then
// evaluates one more step on a fresh meter and reports its outcome and
// ticks. The fixture keeps every witness alive, since facts refer to them.
class Chain {
 public:
  // Evaluates a step that must succeed; answers its position.
  Position add(std::string_view rule, std::vector<Position> premises, Value witness) {
    // Keeps the witness before evaluating, so the fact can refer to storage that outlives this
    // call. A deque does not move its elements when it grows at the end, so references handed out
    // earlier stay valid too. A vector would break them on reallocation.
    const Value& kept = witnesses_.emplace_back(std::move(witness));
    // The meter is thrown away after this step. What it costs to build the premises therefore does
    // not show up in the ticks that a later check reports.
    arithmetic::Arithmetic scratch(wire::Limits::DEFAULT);
    Result<Fact> fact = evaluate(rule, premises, kept, facts_, scratch);
    EXPECT_TRUE(fact.ok()) << rule << ": " << debug_text(fact.error());
    // Facts are appended in order and not removed or reordered, so a position handed out stays
    // good as a premise for the rest of the chain. A step that fails appends nothing and marks the
    // test as failed.
    if (fact.ok()) facts_.push_back(std::move(fact).value());
    return facts_.size() - 1;
  }

  // Evaluates one step against the current facts without recording the result. The same step can
  // thus be checked repeatedly, with other witnesses or budgets, and the positions of the facts do
  // not shift. To use a checked step as a premise, a test must also add it, which is why many
  // tests check and add the same witness.
  Outcome check(std::string_view rule, std::vector<Position> premises, Value witness,
                std::size_t work = wire::MAX_WORK) {
    // The witness is stored even when the step fails. The chain holds on to it until it is
    // destroyed, so the test need not keep the value itself.
    const Value& kept = witnesses_.emplace_back(std::move(witness));
    wire::Limits limits = wire::Limits::DEFAULT;
    // Just the work budget is replaced; the other limits keep their defaults. A test can therefore
    // cut a run short at a chosen tick without changing how the witness is read.
    limits.work = work;
    arithmetic::Arithmetic meter(limits);
    Result<Fact> fact = evaluate(rule, premises, kept, facts_, meter);
    const Fact::Statement* statement = fact.ok() ? fact->as<Fact::Statement>() : nullptr;
    // Overwritten by each check. A step that fails, or that succeeds with a fact other than a
    // statement, clears the value, so a statement from an earlier check cannot be mistaken for the
    // latest one.
    statement_ = statement != nullptr ? std::optional<Value>(statement->value) : std::nullopt;
    // The ticks are read after evaluation on success and failure alike. The count of a rejected
    // step shows how far the rule got, and this is how the tables below pin down the order of its
    // checks.
    return {status_and_message(fact), meter.used()};
  }

  // The statement of the last check.
  Value statement() const {
    // A missing statement is reported as a test failure, and a default value is returned instead
    // of throwing. The comparison at the call site still runs and prints what was expected.
    EXPECT_TRUE(statement_.has_value());
    return statement_.value_or(Value());
  }

 private:
  // The facts below refer to these values, so this container must keep addresses stable and must
  // not be cleared while the facts exist.
  std::deque<Value> witnesses_;
  // Premises are positions in this list rather than pointers, so the vector may reallocate as it
  // grows.
  std::vector<Fact> facts_;
  std::optional<Value> statement_;
};

// The witness for M = L D L^T: the rows of L and the list of pivots. For order 0 both are empty
// arrays, and that is a valid witness.
Value ldl_witness(Value lower, Value diagonal) {
  return wire::Object{{"lower", std::move(lower)}, {"diagonal", std::move(diagonal)}};
}

// The objective is (1/2) x^T H x + c^T x under A x = b, so x^2 is written with H = 2. The
// constraints are the rows of A, with one entry of the right-hand side per row; both are empty
// when there are no constraints.
Value quadratic(Value hessian, Value linear, Value constraints, Value rhs) {
  return wire::Object{{"hessian", std::move(hessian)},
                      {"linear", std::move(linear)},
                      {"constraints", std::move(constraints)},
                      {"rhs", std::move(rhs)}};
}

// Each inner array of the columns is one kernel vector of length n, so the basis is written column
// by column. The constraint rows and columns select a square minor of A that proves its rank, and
// the basis rows select a square minor of the basis that proves its independence. In the accepted
// cases here the two orders add up to n: one kernel column and a rank of 1 for n = 2, or two
// columns and rank 0.
Value kernel_witness(Value columns, Value constraint_rows, Value constraint_columns, Value basis_rows) {
  return wire::Object{{"columns", std::move(columns)},
                      {"constraintRows", std::move(constraint_rows)},
                      {"constraintColumns", std::move(constraint_columns)},
                      {"basisRows", std::move(basis_rows)}};
}

// Indices are integers counted from zero, unlike the matrix and vector entries, which are rational
// numbers written as texts.
Value indices(std::initializer_list<int> entries) { return Value::Array(entries.begin(), entries.end()); }

// Serves as a vector of length 0 and as a matrix without rows. It does not stand for a matrix with
// n rows and no columns, which needs one empty array per row.
const Value EMPTY = Value::Array{};

// ---- the quadratic minimum ----

TEST(QuadraticMinimum, OneVariableChainChargesItsFormulas) {
  // Minimise x^2 - 2x: H = 2, c = -2, no constraints.
  Chain chain;
  // With H = 2 and c = -2 the gradient is 2x - 2, which vanishes at x = 1, where the value is 1 -
  // 2 = -1. These are the point and the value that the final statement must carry.
  const Value problem = quadratic(rows({{"2"}}), texts({"-2"}), EMPTY, EMPTY);
  const Position p = chain.add("quadraticProblem", {}, problem);
  EXPECT_EQ(chain.check("affineFeasibility", {p}, wire::Object{{"point", texts({"1"})}}), (Outcome{"ok", 1}));
  const Position feasible = chain.add("affineFeasibility", {p}, wire::Object{{"point", texts({"1"})}});
  // Without constraints the kernel is the whole line, so the constraint minor has order 0 and the
  // basis is the single column (1). The one tick is kn = 1, since there are no constraint products
  // and a minor of order 1 needs no elimination.
  const Value kernel = kernel_witness(rows({{"1"}}), EMPTY, EMPTY, indices({0}));
  EXPECT_EQ(chain.check("kernelBasis", {p}, kernel), (Outcome{"ok", 1}));
  const Position basis = chain.add("kernelBasis", {p}, kernel);
  // The Hessian restricted to the kernel is 1 * 2 * 1 = 2, factored here as L = (1) with pivot 2.
  // The witness must describe this restricted matrix, whose order is the kernel dimension and not
  // n.
  const Value positive = ldl_witness(rows({{"1"}}), texts({"2"}));
  EXPECT_EQ(chain.check("positiveOnKernel", {basis}, positive), (Outcome{"ok", 9}));
  const Position definite = chain.add("positiveOnKernel", {basis}, positive);
  EXPECT_EQ(chain.check("stationaryOnKernel", {feasible, basis}, Value()), (Outcome{"ok", 5}));
  const Position stationary = chain.add("stationaryOnKernel", {feasible, basis}, Value());
  // The last step takes no witness of its own: it joins feasibility, definiteness on the kernel
  // and stationarity, all three about the same problem. The premises go in this order.
  EXPECT_EQ(chain.check("uniqueGlobalMinimum", {feasible, definite, stationary}, Value()), (Outcome{"ok", 8}));
  EXPECT_EQ(chain.statement(),
            Value(wire::Object{
                {"type", "uniqueGlobalMinimum"}, {"problem", problem}, {"point", texts({"1"})}, {"value", "-1"}}));

  // Another point: feasible (no constraints), but not stationary.
  const Position elsewhere = chain.add("affineFeasibility", {p}, wire::Object{{"point", texts({"2"})}});
  // At x = 2 the gradient is 2 * 2 - 2 = 2, so its product with the kernel column is not zero. The
  // count is the same 5 as for the stationary point, because the comparison comes after the full
  // computation.
  EXPECT_EQ(chain.check("stationaryOnKernel", {elsewhere, basis}, Value()),
            (Outcome{"rejected: point is not stationary on the kernel", 5}));
}

TEST(QuadraticMinimum, FeasibilityAndKernelChecksInOrder) {
  Chain chain;
  // x1 + x2 = 1 in two variables, and x1 + x2 + x3 = 0 in three.
  const Position line =
      chain.add("quadraticProblem", {},
                quadratic(rows({{"1", "0"}, {"0", "1"}}), texts({"0", "0"}), rows({{"1", "1"}}), texts({"1"})));
  const Position plane = chain.add("quadraticProblem", {},
                                   quadratic(rows({{"1", "0", "0"}, {"0", "1", "0"}, {"0", "0", "1"}}),
                                             texts({"0", "0", "0"}), rows({{"1", "1", "1"}}), texts({"0"})));
  // No constraints, and a vanishing constraint 0 = 0.
  const Position free =
      chain.add("quadraticProblem", {}, quadratic(rows({{"1", "0"}, {"0", "1"}}), texts({"0", "0"}), EMPTY, EMPTY));
  // This problem has one constraint row but rank 0. It separates the number of constraints, which
  // sets the cost of the products, from the rank, which sets the order of the constraint minor.
  const Position vanishing =
      chain.add("quadraticProblem", {},
                quadratic(rows({{"1", "0"}, {"0", "1"}}), texts({"0", "0"}), rows({{"0", "0"}}), texts({"0"})));
  // The row (0, 1) has rank 1, yet its entry in column 0 is zero. A witness that picks column 0
  // for the minor is refused even though column 1 would have proved the rank, since the rule
  // checks the minor it is given and does not look for another.
  const Position sparse =
      chain.add("quadraticProblem", {},
                quadratic(rows({{"1", "0"}, {"0", "1"}}), texts({"0", "0"}), rows({{"0", "1"}}), texts({"0"})));

  // The ticks show the order of the kernel checks. The columns are read first (kn), then the index
  // lists are checked, which is why a bad list stops at 2. The constraint products follow (2mn for
  // each column), then the constraint minor, then the basis minor. With the whole space over x1 +
  // x2 = 1, the first column (1, 0) already gives 1 instead of 0, so the count is 4 + 4 and not 4
  // + 8.
  const std::tuple<const char*, std::string_view, Position, Value, Outcome> cases[] = {
      // n + 2mn; a zero coordinate still costs its two ticks.
      {"feasible point", "affineFeasibility", line, wire::Object{{"point", texts({"1", "0"})}}, {"ok", 6}},
      {"infeasible point",
       "affineFeasibility",
       line,
       wire::Object{{"point", texts({"1", "1"})}},
       {"rejected: original affine constraints are not satisfied", 6}},
      {"point of another length",
       "affineFeasibility",
       line,
       wire::Object{{"point", texts({"1"})}},
       {"invalid_input: vector dimension mismatch", 0}},
      {"point with an extra key",
       "affineFeasibility",
       line,
       wire::Object{{"point", texts({"1", "0"})}, {"x", Value()}},
       {"invalid_input: unexpected object fields", 0}},
      // kn + 2kmn + T(r) + T(k) = 2 + 4 + 0 + 0.
      {"kernel of a line",
       "kernelBasis",
       line,
       kernel_witness(rows({{"1", "-1"}}), indices({0}), indices({0}), indices({0})),
       {"ok", 6}},
      {"more columns than variables",
       "kernelBasis",
       line,
       kernel_witness(rows({{"1", "-1"}, {"1", "-1"}, {"1", "-1"}}), EMPTY, EMPTY, indices({0, 1, 2})),
       {"rejected: kernel dimension exceeds ambient dimension", 0}},
      {"kernel columns not an array",
       "kernelBasis",
       line,
       kernel_witness(Value("1"), EMPTY, EMPTY, EMPTY),
       {"invalid_input: expected an array", 0}},
      {"column outside the kernel",
       "kernelBasis",
       line,
       kernel_witness(rows({{"1", "1"}}), indices({0}), indices({0}), indices({0})),
       {"rejected: kernel column is outside the constraint kernel", 6}},
      {"claimed rank above the constraint count",
       "kernelBasis",
       free,
       kernel_witness(rows({{"1", "0"}}), indices({0}), indices({0}), indices({0})),
       {"rejected: minor indices are duplicated or out of range", 2}},
      {"wrong count of basis rows",
       "kernelBasis",
       line,
       kernel_witness(rows({{"1", "-1"}}), indices({0}), indices({0}), indices({0, 1})),
       {"invalid_input: minor index count is wrong", 2}},
      {"singular constraint minor",
       "kernelBasis",
       sparse,
       kernel_witness(rows({{"1", "0"}}), indices({0}), indices({0}), indices({0})),
       {"rejected: constraint rank minor is singular", 6}},
      // The basis minor [[1, 2], [-1, -2]]: one eliminated row (3 ticks),
      // then no pivot in the second column.
      {"dependent kernel columns",
       "kernelBasis",
       plane,
       kernel_witness(rows({{"1", "-1", "0"}, {"2", "-2", "0"}}), indices({0}), indices({2}), indices({0, 1})),
       {"rejected: kernel independence minor is singular", 6 + 12 + 0 + 3}},
      // k = n: the constraint minor of order 0 is nonsingular; the identity
      // basis minor skips its zero row and still charges T(2) = 3.
      {"whole space over a vanishing constraint",
       "kernelBasis",
       vanishing,
       kernel_witness(rows({{"1", "0"}, {"0", "1"}}), EMPTY, EMPTY, indices({0, 1})),
       {"ok", 4 + 8 + 0 + 3}},
      {"whole space over a real constraint",
       "kernelBasis",
       line,
       kernel_witness(rows({{"1", "0"}, {"0", "1"}}), EMPTY, EMPTY, indices({0, 1})),
       {"rejected: kernel column is outside the constraint kernel", 4 + 4}},
  };
  // The cases share one chain because a check records no fact; each sees the same premises
  // whatever ran before it. The name in the message tells which row of the table failed.
  for (const auto& [name, rule, premise, witness, expected] : cases)
    EXPECT_EQ(chain.check(rule, {premise}, witness), expected) << name;
}

TEST(QuadraticMinimum, EmptyKernelIsPositiveWithoutWork) {
  Chain chain;
  // Two independent constraints in two variables leave the single point (1, 1), so the kernel has
  // dimension 0. The minor that proves the rank is the whole constraint matrix.
  const Position line = chain.add(
      "quadraticProblem", {},
      quadratic(rows({{"2", "0"}, {"0", "2"}}), texts({"0", "0"}), rows({{"1", "0"}, {"0", "1"}}), texts({"1", "1"})));
  // T(2) = 3 for the constraint minor, the identity, one skipped row.
  EXPECT_EQ(chain.check("kernelBasis", {line}, kernel_witness(EMPTY, indices({0, 1}), indices({0, 1}), EMPTY)),
            (Outcome{"ok", 3}));
  const Position basis =
      chain.add("kernelBasis", {line}, kernel_witness(EMPTY, indices({0, 1}), indices({0, 1}), EMPTY));
  // A form on the zero space is positive definite without anything to compute, so a problem fixed
  // entirely by its constraints can still get through the chain. The expected order comes from the
  // basis fact: a witness of order 1 is refused for its shape before an entry is read.
  EXPECT_EQ(chain.check("positiveOnKernel", {basis}, ldl_witness(EMPTY, EMPTY)), (Outcome{"ok", 0}));
  EXPECT_EQ(chain.check("positiveOnKernel", {basis}, ldl_witness(rows({{"1"}}), texts({"1"}))),
            (Outcome{"invalid_input: matrix row count mismatch", 0}));
}

// ---- linear programs ----

Value program(Value objective, Value constraints, Value rhs) {
  // The standard form: minimise c^T x subject to A x = b and x >= 0. The sign condition has no
  // field of its own, but the certificates are checked against it.
  return wire::Object{
      {"objective", std::move(objective)}, {"constraints", std::move(constraints)}, {"rhs", std::move(rhs)}};
}

// Builds the witness with its kind first and then whatever members the case names. Nothing here
// checks that the members suit the kind, so the tables can also build witnesses with unknown kinds
// or extra keys.
Value certificate(const char* kind, std::initializer_list<std::pair<const char*, Value>> members) {
  wire::Object witness{{"kind", kind}};
  for (const auto& [key, value] : members) witness.insert(key, value);
  return witness;
}

TEST(LinearProgram, CertificatesOfEachKind) {
  Chain chain;
  // Minimise x1 + x2 subject to x1 + x2 = 1.
  const Value simplex = program(texts({"1", "1"}), rows({{"1", "1"}}), texts({"1"}));
  // Both costs are 1 and the coordinates sum to 1, so each feasible point has the value 1. The
  // dual y = 1 gives reduced costs 1 - 1 = 0 and the dual value 1, which proves the optimum.
  const Position optimum = chain.add("linearProgramProblem", {}, simplex);
  // x1 + x2 = -1 has no nonnegative solution; x1 - x2 = 0 with objective -x1
  // is unbounded.
  const Position empty =
      chain.add("linearProgramProblem", {}, program(texts({"1", "1"}), rows({{"1", "1"}}), texts({"-1"})));
  // The ray (1, 1) keeps x1 - x2 = 0 and changes the objective by -1, so moving along it from the
  // feasible point (0, 0) lowers the value without bound.
  const Position ray =
      chain.add("linearProgramProblem", {}, program(texts({"-1", "0"}), rows({{"1", "-1"}}), texts({"0"})));

  // For an optimum the primal point is settled before the dual is read. With the dual 2 the first
  // reduced cost is 1 - 2 = -1, so the count stops at 6 + 1 + 4 + 1 = 12. The dual 1/2 is feasible
  // but its value 1/2 is below 1, which is seen at the full 19. A Farkas multiplier y needs A^T y
  // >= 0 and b^T y < 0: y = 1 gives (1, 1) and -1 for the empty program, but +1 for the feasible
  // one. A ray must be nonnegative, lie in the kernel and strictly lower the objective, checked in
  // that order.
  const std::tuple<const char*, Position, Value, Outcome> cases[] = {
      // 4n + 3m + 4mn; the zero coordinate costs its ticks.
      {"optimal", optimum, certificate("optimal", {{"primal", texts({"1", "0"})}, {"dual", texts({"1"})}}), {"ok", 19}},
      {"null witness", optimum, Value(), {"invalid_input: expected a string", 0}},
      {"kind not a text", optimum, wire::Object{{"kind", Value(1)}}, {"invalid_input: expected a string", 0}},
      {"unknown kind, before the key set",
       optimum,
       certificate("dual", {{"x", Value()}}),
       {"unsupported: unknown linear-program certificate kind", 0}},
      {"optimal with an extra key",
       optimum,
       certificate("optimal", {{"primal", texts({"1", "0"})}, {"dual", texts({"1"})}, {"ray", EMPTY}}),
       {"invalid_input: unexpected object fields", 0}},
      {"negative primal entry: A is not applied",
       optimum,
       certificate("optimal", {{"primal", texts({"-1", "2"})}, {"dual", texts({"1"})}}),
       {"rejected: linear-program point is not feasible", 2}},
      {"primal off the constraint",
       optimum,
       certificate("optimal", {{"primal", texts({"1", "1"})}, {"dual", texts({"1"})}}),
       {"rejected: linear-program point is not feasible", 6}},
      {"dual not feasible: stops at the first reduced cost",
       optimum,
       certificate("optimal", {{"primal", texts({"1", "0"})}, {"dual", texts({"2"})}}),
       {"rejected: linear-program dual is not feasible", 6 + 1 + 4 + 1}},
      {"dual value below the primal value",
       optimum,
       certificate("optimal", {{"primal", texts({"1", "0"})}, {"dual", texts({"1/2"})}}),
       {"rejected: linear-program primal and dual values differ", 19}},
      // 3m + 2mn.
      {"infeasible", empty, certificate("infeasible", {{"dual", texts({"1"})}}), {"ok", 7}},
      {"Farkas multiplier with a negative adjoint: no dot product",
       empty,
       certificate("infeasible", {{"dual", texts({"-1"})}}),
       {"rejected: Farkas multiplier does not separate the constraints", 5}},
      {"Farkas multiplier of a feasible program",
       optimum,
       certificate("infeasible", {{"dual", texts({"1"})}}),
       {"rejected: Farkas multiplier does not separate the constraints", 7}},
      // 4n + 4mn.
      {"unbounded",
       ray,
       certificate("unbounded", {{"primal", texts({"0", "0"})}, {"ray", texts({"1", "1"})}}),
       {"ok", 16}},
      {"negative ray entry",
       ray,
       certificate("unbounded", {{"primal", texts({"0", "0"})}, {"ray", texts({"-1", "-1"})}}),
       {"rejected: ray is not a feasible strict recession direction", 8}},
      {"ray off the kernel",
       ray,
       certificate("unbounded", {{"primal", texts({"0", "0"})}, {"ray", texts({"1", "0"})}}),
       {"rejected: ray is not a feasible strict recession direction", 12}},
      {"ray without descent",
       optimum,
       certificate("unbounded", {{"primal", texts({"1", "0"})}, {"ray", texts({"0", "0"})}}),
       {"rejected: ray is not a feasible strict recession direction", 16}},
  };
  for (const auto& [name, premise, witness, expected] : cases)
    EXPECT_EQ(chain.check("linearProgramCertificate", {premise}, witness), expected) << name;

  // The last case of the table was rejected and left no statement, so the accepted certificate is
  // checked again before its statement is read.
  chain.check("linearProgramCertificate", {optimum},
              certificate("optimal", {{"primal", texts({"1", "0"})}, {"dual", texts({"1"})}}));
  EXPECT_EQ(chain.statement(),
            Value(wire::Object{
                {"type", "linearProgramOptimal"}, {"problem", simplex}, {"point", texts({"1", "0"})}, {"value", "1"}}));
  // Here just the type is compared. The point and the value belong to the optimal statement above,
  // and an infeasible program has neither.
  chain.check("linearProgramCertificate", {empty}, certificate("infeasible", {{"dual", texts({"1"})}}));
  EXPECT_EQ(*chain.statement().as_object()->find("type"), Value("linearProgramInfeasible"));
}

// ---- definiteness ----

Value shifted(const char* shift, Value factor) { return wire::Object{{"shift", shift}, {"factor", std::move(factor)}}; }

TEST(Definiteness, LdlAndShiftedFactor) {
  Chain chain;
  // The factor with rows (1, 0) and (1, 0) has F F^T = [[1, 1], [1, 1]], and adding the shift 1 on
  // the diagonal gives this matrix exactly. The residual is then zero.
  const Position m = chain.add("rationalSymmetricMatrix", {}, rows({{"2", "1"}, {"1", "2"}}));
  const Position diagonal = chain.add("rationalSymmetricMatrix", {}, rows({{"2", "0"}, {"0", "3"}}));
  const Position two = chain.add("rationalSymmetricMatrix", {}, rows({{"2"}}));
  // The shifted factor proves definiteness through the norm of R = M - F F^T - s I. The smallest
  // eigenvalue of M is at least s - |R|, which is positive when |R|^2 < s^2. Equality has to be
  // refused: for M = (0), an empty factor and s = 1, the residual is -1 with square 1 = s^2, and M
  // is not positive definite. The ticks place the shift first (1), then the factor row by row, so
  // the ragged factor fails after its one good entry, at 2.
  const std::tuple<const char*, std::string_view, Position, Value, Outcome> cases[] = {
      // L(2) = 18, the zero terms of the identity factor included.
      {"LDL with zero terms",
       "positiveByLdl",
       diagonal,
       ldl_witness(rows({{"1", "0"}, {"0", "1"}}), texts({"2", "3"})),
       {"ok", 18}},
      // 3 + n + nq + 2n^2 q + 3n^2: M = F F^T + I exactly.
      {"shifted factor", "positiveByShiftedFactor", m, shifted("1", rows({{"1", "0"}, {"1", "0"}})), {"ok", 37}},
      {"zero shift",
       "positiveByShiftedFactor",
       m,
       shifted("0", rows({{"1"}, {"1"}})),
       {"rejected: shift must be positive", 1}},
      {"factor not an array",
       "positiveByShiftedFactor",
       m,
       shifted("1", Value("1")),
       {"invalid_input: expected an array", 1}},
      {"factor of n + 1 rows",
       "positiveByShiftedFactor",
       m,
       shifted("1", rows({{"1"}, {"1"}, {"1"}})),
       {"invalid_input: shifted factor row count mismatch", 1}},
      {"ragged factor",
       "positiveByShiftedFactor",
       m,
       shifted("1", Value::Array{texts({"1"}), texts({"1", "0"})}),
       {"invalid_input: vector dimension mismatch", 2}},
      // q = 0: |M - 2I|^2 = 2 < 4.
      {"empty factor rows", "positiveByShiftedFactor", m, shifted("2", Value::Array{EMPTY, EMPTY}), {"ok", 17}},
      // |2 - 1|^2 = 1 = s^2 is not strictly below.
      {"residual equal to the bound",
       "positiveByShiftedFactor",
       two,
       shifted("1", Value::Array{EMPTY}),
       {"rejected: shifted-factor residual violates the strict bound", 7}},
      {"shift with an extra key",
       "positiveByShiftedFactor",
       two,
       wire::Object{{"shift", "1"}, {"factor", Value::Array{EMPTY}}, {"x", Value()}},
       {"invalid_input: unexpected object fields", 0}},
  };
  for (const auto& [name, rule, premise, witness, expected] : cases)
    EXPECT_EQ(chain.check(rule, {premise}, witness), expected) << name;
  // The last case of the table was a rejection, so the accepted one runs again. The statement
  // names the matrix alone; the shift and the factor do not appear in it.
  chain.check("positiveByShiftedFactor", {m}, shifted("1", rows({{"1", "0"}, {"1", "0"}})));
  EXPECT_EQ(chain.statement(),
            Value(wire::Object{{"type", "positiveDefinite"}, {"matrix", rows({{"2", "1"}, {"1", "2"}})}}));
}

// A symmetric n x n matrix of small random rationals, as texts.
std::vector<std::vector<std::string>> random_symmetric(Random& random, std::size_t n, int bits) {
  std::vector<std::vector<std::string>> m(n, std::vector<std::string>(n));
  // Fills the lower triangle with the diagonal and mirrors each draw to the other side. One draw
  // per pair makes the matrix exactly symmetric, which the matrix fact requires.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j <= i; ++j) m[i][j] = m[j][i] = random.rational(bits);
  return m;
}

// Turns rows of texts into a matrix value. A row without entries becomes an empty array, so a
// factor with q = 0 keeps its n rows, while a core of width 0 becomes an empty list.
Value json_rows(const std::vector<std::vector<std::string>>& texts) {
  Value::Array result;
  for (const auto& row : texts) result.emplace_back(Value::Array(row.begin(), row.end()));
  return result;
}

// With and without the kept products (order 8 and 4 columns and more, or
// less), the verdict is the oracle's norm test and the ticks are the formula.
TEST(Properties, ShiftedFactorAgreesWithGmpAndChargesByShape) {
  // The seed is fixed, so a failing round comes back with the same numbers when the test is run
  // again.
  Random random(31337);
  for (int round = 0; round < 120; ++round) {
    // Orders run from 1 to 10 and column counts from 0 to 5. Both sides of the thresholds for the
    // kept products are drawn, as well as the factor without columns.
    const std::size_t n = 1 + random.below(10);
    const std::size_t q = random.below(6);
    std::vector<std::vector<std::string>> factor(n, std::vector<std::string>(q));
    for (auto& row : factor)
      for (auto& entry : row) entry = random.rational(4);
    std::string shift;
    // Draws again until the shift is strictly positive. A zero or negative shift would be refused
    // after one tick, before the norm test that this property is about.
    do shift = random.rational(4);
    while (shift[0] == '-' || shift == "0");
    // M = F F^T + s I, perturbed so that the norm test goes either way.
    Oracle s(shift), norm;
    std::vector<std::vector<std::string>> m(n, std::vector<std::string>(n));
    const std::vector<std::vector<std::string>> noise = random_symmetric(random, n, 3);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        // The entry starts at zero and collects row i of F times row j. The other
        // default-constructed oracles that serve as sums rely on the same start.
        Oracle entry, term, perturbation(noise[i][j]);
        for (std::size_t k = 0; k < q; ++k) {
          Oracle a(factor[i][k]), b(factor[j][k]);
          mpq_mul(term.value, a.value, b.value);
          mpq_add(entry.value, entry.value, term.value);
        }
        if (i == j) mpq_add(entry.value, entry.value, s.value);
        // About half of the perturbations are dropped and the others divided by 8 to 64, so that
        // the squared norm ends up on either side of s^2.
        if (random.below(2) == 0) mpq_set_ui(perturbation.value, 0, 1);
        mpq_div_2exp(perturbation.value, perturbation.value, 3 + random.below(4));
        mpq_add(entry.value, entry.value, perturbation.value);
        m[i][j] = entry.text();
      }
    // The dropping and scaling above are drawn separately for (i, j) and (j, i), so the two halves
    // differ although the noise itself is symmetric. The upper half is copied over the lower one;
    // without this the matrix fact would be refused.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j) m[i][j] = m[j][i];
    // The residual is computed anew from the final texts of M instead of from the perturbations,
    // because the mirroring has replaced half of them. The sum runs over both halves, so an
    // off-diagonal entry counts twice, as the Frobenius norm demands.
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        Oracle entry(m[i][j]), gram, term;
        for (std::size_t k = 0; k < q; ++k) {
          Oracle a(factor[i][k]), b(factor[j][k]);
          mpq_mul(term.value, a.value, b.value);
          mpq_add(gram.value, gram.value, term.value);
        }
        if (i == j) mpq_add(gram.value, gram.value, s.value);
        mpq_sub(entry.value, entry.value, gram.value);
        mpq_mul(entry.value, entry.value, entry.value);
        mpq_add(norm.value, norm.value, entry.value);
      }
    Oracle bound;
    mpq_mul(bound.value, s.value, s.value);
    // Strictly less, as in the rule. Both sides are exact rationals, so a tie is decided correctly
    // and no tolerance is needed.
    const bool accepted = mpq_cmp(norm.value, bound.value) < 0;

    Chain chain;
    const Position matrix = chain.add("rationalSymmetricMatrix", {}, json_rows(m));
    // The ticks depend on n and q alone and not on the verdict: the whole norm is summed before it
    // is compared. For n = 8 and q = 4 the formula gives 3 + 8 + 32 + 512 + 192 = 747. A shortcut
    // that keeps products must still charge what the plain computation would.
    const Outcome expected{accepted ? "ok" : "rejected: shifted-factor residual violates the strict bound",
                           3 + n + n * q + 2 * n * n * q + 3 * n * n};
    // Stops at the first mismatch, since the later rounds would add little, and prints the shape
    // and the round needed to find it again.
    ASSERT_EQ(chain.check("positiveByShiftedFactor", {matrix}, shifted(shift.c_str(), json_rows(factor))), expected)
        << "n " << n << " q " << q << " round " << round;
  }
}

TEST(Definiteness, KeptProductsChargeTheirTicksUpToTheBudget) {
  // n = 8, q = 4: F has rows (1, 1, 1, 1), M = F F^T + I.
  Chain chain;
  // Two rows of four ones have the product 4, and the shift adds 1 on the diagonal, so M has 5
  // there and 4 elsewhere. The residual is zero, which leaves the budget as the one possible cause
  // of failure.
  std::vector<std::vector<std::string>> m(8, std::vector<std::string>(8, "4"));
  for (std::size_t i = 0; i < 8; ++i) m[i][i] = "5";
  const Position matrix = chain.add("rationalSymmetricMatrix", {}, json_rows(m));
  const Value witness = shifted("1", json_rows(std::vector<std::vector<std::string>>(8, {"1", "1", "1", "1"})));
  EXPECT_EQ(chain.check("positiveByShiftedFactor", {matrix}, witness), (Outcome{"ok", 747}));
  // The budget runs out at the same tick inside a kept product, at its end,
  // and in the final subtraction.
  for (std::size_t work : {std::size_t{100}, std::size_t{300}, std::size_t{746}})
    EXPECT_EQ(chain.check("positiveByShiftedFactor", {matrix}, witness, work),
              (Outcome{"resource_limit: aggregate verification budget exceeded", work}));
  // A budget equal to the cost is enough; the error comes when a charge would go past it. One tick
  // less, 746, fails, and the reported use is then the budget itself.
  EXPECT_EQ(chain.check("positiveByShiftedFactor", {matrix}, witness, 747), (Outcome{"ok", 747}));
}

// ---- the Gram witnesses ----

TEST(GramWitness, BlockWitnessAndNegativeForm) {
  Chain chain;
  // With u = (1, 0), v = (0, 1) and coefficient 1, the block is u u^T - v v^T = diag(1, -1).
  const Position u = chain.add("rationalVector", {}, texts({"1", "0"}));
  const Position v = chain.add("rationalVector", {}, texts({"0", "1"}));
  const Position c = chain.add("rationalScalar", {}, "1");
  const Position zero = chain.add("rationalScalar", {}, "0");
  const Position longer = chain.add("rationalVector", {}, texts({"0", "1", "0"}));
  const Position parallel = chain.add("rationalVector", {}, texts({"2", "0"}));
  const Value block = wire::Object{{"matrix", rows({{"1", "0"}, {"0", "-1"}})}};

  // 5n^2, with the products of zero entries skipped.
  EXPECT_EQ(chain.check("signedGramBlock", {u, v, c}, block), (Outcome{"ok", 20}));
  // The dimensions are compared before the block is read, so the count is 0 although the block
  // itself is well formed.
  EXPECT_EQ(chain.check("signedGramBlock", {u, longer, c}, block),
            (Outcome{"invalid_input: Gram vectors have different dimensions", 0}));
  // The matrix is null here, yet the message is about the coefficient: its sign is checked before
  // the matrix is parsed. Swapping the two checks would change the reported error.
  EXPECT_EQ(chain.check("signedGramBlock", {u, v, zero}, wire::Object{{"matrix", Value()}}),
            (Outcome{"rejected: Gram coefficient must be positive", 0}));
  EXPECT_EQ(chain.check("signedGramBlock", {u, v, c}, wire::Object{{"matrix", rows({{"1", "0"}, {"0", "1"}})}}),
            (Outcome{"rejected: Gram matrix does not match the indicated vectors", 4 + 16}));
  EXPECT_EQ(chain.check("signedGramBlock", {u, v, c}, wire::Object{{"block", Value()}}),
            (Outcome{"invalid_input: unexpected object fields", 0}));

  const Position gram = chain.add("signedGramBlock", {u, v, c}, block);
  // For the parallel vectors (1, 0) and (2, 0) the top entry is 1 - 4 = -3 and the others vanish.
  // The Gram determinant is 1 * 4 - 2^2 = 0, so the block is a true fact from which no explicit
  // witness can follow.
  const Position flat =
      chain.add("signedGramBlock", {u, parallel, c}, wire::Object{{"matrix", rows({{"-3", "0"}, {"0", "0"}})}});
  const auto witness = [](const char* determinant, Value vector) {
    return wire::Object{{"gramDeterminant", determinant}, {"vector", std::move(vector)}};
  };
  // 10n + 4.
  EXPECT_EQ(chain.check("explicitGramWitness", {gram}, witness("1", texts({"0", "1"}))), (Outcome{"ok", 24}));
  // Parallel vectors: D = 0 claimed stops before the subtraction (7n + 3);
  // D = 1 claimed is refused after it.
  EXPECT_EQ(chain.check("explicitGramWitness", {flat}, witness("0", texts({"0", "0"}))),
            (Outcome{"rejected: Gram determinant is not the claimed positive determinant", 17}));
  EXPECT_EQ(chain.check("explicitGramWitness", {flat}, witness("1", texts({"0", "0"}))),
            (Outcome{"rejected: Gram determinant is not the claimed positive determinant", 18}));
  // The determinant is right, which takes 18 ticks. The claimed vector (1, 1) then differs from
  // the expected (0, 1) in its first entry, and the check stops there, after 3 of the 6 ticks the
  // vector would cost.
  EXPECT_EQ(chain.check("explicitGramWitness", {gram}, witness("1", texts({"1", "1"}))),
            (Outcome{"rejected: Gram witness vector does not match the inputs", 18 + 3}));

  const Position w = chain.add("explicitGramWitness", {gram}, witness("1", texts({"0", "1"})));
  // 2n^2 + 2n + 2.
  EXPECT_EQ(chain.check("negativeQuadraticForm", {gram, w}, Value()), (Outcome{"ok", 14}));
  EXPECT_EQ(chain.statement(), Value(wire::Object{{"type", "notPositiveSemidefinite"},
                                                  {"matrix", rows({{"1", "0"}, {"0", "-1"}})},
                                                  {"witness", texts({"0", "1"})},
                                                  {"quadraticValue", "-1"}}));
}

TEST(GramWitness, NegativeFormComparesTheEnergyWithTheClaimedMagnitude) {
  // Facts that no chain of checked steps yields: the energy -1 of w = (0, 1)
  // against a claimed D of 2 (magnitude 4), and against a block whose energy
  // is positive.
  arithmetic::Arithmetic reader(wire::Limits::DEFAULT);
  // Dereferences the result without a check, which holds because the texts passed in are valid
  // literals. The facts below are built directly from these scalars and bypass the rules that
  // would normally vouch for them.
  const auto scalar = [&](const char* text) { return *reader.parse_scalar(Value(text)); };
  std::vector<Fact> facts;
  facts.emplace_back(Fact::Scalar{scalar("1")});                                                       // 0
  // The three premise positions are all 0, so whichever of them the rule follows leads to the
  // scalar 1.
  facts.emplace_back(Fact::Gram{{{scalar("1"), scalar("0")}, {scalar("0"), scalar("-1")}}, 0, 0, 0});  // 1
  // The first field is the position of the block the witness belongs to, here 1. The claimed
  // determinant 2 is the one false part: the energy of (0, 1) in that block is -1, not -4.
  facts.emplace_back(Fact::GramWitness{1, scalar("2"), {scalar("0"), scalar("1")}});                   // 2
  facts.emplace_back(Fact::Gram{{{scalar("1"), scalar("0")}, {scalar("0"), scalar("1")}}, 0, 0, 0});   // 3
  // Here the determinant matches in size but the block is the identity, so the energy is +1. A
  // comparison of magnitudes alone would accept it.
  facts.emplace_back(Fact::GramWitness{3, scalar("1"), {scalar("0"), scalar("1")}});                   // 4
  for (Position block : {Position{1}, Position{3}}) {
    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    // A witness stands directly after its block in the list, so the pairs are (1, 2) and (3, 4).
    // Adding a fact between them would break this.
    const std::vector<Position> premises{block, block + 1};
    Result<Fact> result = evaluate("negativeQuadraticForm", premises, Value(), facts, meter);
    EXPECT_EQ(status_and_message(result), "rejected: Gram energy is not the claimed strict negative value");
    // The full cost of an accepted form of order 2: the energy is computed completely before it is
    // compared.
    EXPECT_EQ(meter.used(), 14u);
  }
}

// ---- the orthogonal core and the whole complement ----

Value core_witness(Value columns, Value coordinates, Value projector) {
  // The columns are listed as arrays of length n, one per core vector, and the coordinates have
  // the same shape. Row by column, their products must give the identity of order w. The projector
  // is a full n x n matrix and must equal the columns times the coordinates.
  return wire::Object{
      {"columns", std::move(columns)}, {"coordinates", std::move(coordinates)}, {"projector", std::move(projector)}};
}

TEST(OrthogonalCore, ProjectorLeakageAndShiftedCore) {
  Chain chain;
  const Position m = chain.add("rationalSymmetricMatrix", {}, rows({{"1", "0"}, {"0", "-1"}}));
  const Position four = chain.add("rationalScalar", {}, "4");
  // The core is the second axis, the direction in which M is negative. The remaining axis, with
  // entry 1, is what the leakage below measures.
  const Value core = core_witness(rows({{"0", "1"}}), rows({{"0", "1"}}), rows({{"0", "0"}, {"0", "1"}}));

  // The failing counts trace the order: columns and coordinates (2 + 2), the projector (4), the
  // left inverse (2nw^2 = 4), then the projector entry by entry at 2w ticks. The coordinates (0,
  // 2) give the product 2 instead of 1 and fail at 12. The projector diag(1, 0) is wrong in its
  // first entry and fails at 14. For an empty core the projector must be zero, because its range
  // is the zero space.
  const std::tuple<const char*, Value, Outcome> projectors[] = {
      // n^2, then 2wn, 2wn^2 and 2nw^2.
      {"core of one column", core, {"ok", 20}},
      {"empty core", core_witness(EMPTY, EMPTY, rows({{"0", "0"}, {"0", "0"}})), {"ok", 4}},
      {"empty core with a nonzero projector",
       core_witness(EMPTY, EMPTY, rows({{"1", "0"}, {"0", "0"}})),
       {"rejected: core basis does not span the whole projector range", 4}},
      {"core wider than the matrix",
       core_witness(rows({{"1", "0"}, {"0", "1"}, {"1", "1"}}), EMPTY, EMPTY),
       {"rejected: core dimension exceeds ambient dimension", 0}},
      {"projector of another order",
       core_witness(rows({{"0", "1"}}), rows({{"0", "1"}}), rows({{"1"}})),
       {"invalid_input: projector dimension mismatch", 5}},
      {"asymmetric projector",
       core_witness(rows({{"0", "1"}}), rows({{"0", "1"}}), rows({{"0", "1"}, {"0", "1"}})),
       {"invalid_input: matrix is not symmetric", 8}},
      {"coordinates not a left inverse",
       core_witness(rows({{"0", "1"}}), rows({{"0", "2"}}), rows({{"0", "0"}, {"0", "1"}})),
       {"rejected: core coordinates are not a left inverse", 12}},
      {"projector onto another range",
       core_witness(rows({{"0", "1"}}), rows({{"0", "1"}}), rows({{"1", "0"}, {"0", "0"}})),
       {"rejected: core basis does not span the whole projector range", 14}},
  };
  for (const auto& [name, witness, expected] : projectors)
    EXPECT_EQ(chain.check("orthogonalCore", {m}, witness), expected) << name;

  const Position projector = chain.add("orthogonalCore", {m}, core);
  const auto eta = [](const char* text) { return wire::Object{{"eta", text}}; };
  // 2w = n: no images; 5 + 2n^3 + 3n^2. |M - P M|^2 = 1.
  EXPECT_EQ(chain.check("wholeComplementLeakage", {projector, four}, eta("1")), (Outcome{"ok", 33}));
  EXPECT_EQ(chain.check("wholeComplementLeakage", {projector, four}, eta("1/2")),
            (Outcome{"rejected: whole-complement leakage exceeds its tolerance", 33}));
  // With the shift 4 the tolerance 1 is accepted and 2 is not, so the upper end of the range is
  // tied to the shift. The range is checked before the leakage is computed: a negative tolerance
  // stops after 2 ticks and one that is too large after 3.
  EXPECT_EQ(chain.check("wholeComplementLeakage", {projector, four}, eta("2")),
            (Outcome{"rejected: leakage tolerance is outside the declared range", 3}));
  EXPECT_EQ(chain.check("wholeComplementLeakage", {projector, four}, eta("-1")),
            (Outcome{"rejected: leakage tolerance is outside the declared range", 2}));
  EXPECT_EQ(chain.check("wholeComplementLeakage", {projector, four}, wire::Object{{"eta", "1"}, {"x", "1"}}),
            (Outcome{"invalid_input: unexpected object fields", 0}));

  // R = -1 + (11/12) 4 = 8/3; ticks L(w) + 2w^2 + 4nw^2 + 2wn^2 + 2.
  EXPECT_EQ(chain.check("shiftedCorePsd", {projector, four}, ldl_witness(rows({{"1"}}), texts({"8/3"}))),
            (Outcome{"ok", 25}));
  // The pivot 3 has a valid sign, so the failure is in the reconstruction: 1 * 3 * 1 is not 8/3.
  // For order 1 there is a single entry to compare, and the count equals that of the accepted
  // witness.
  EXPECT_EQ(chain.check("shiftedCorePsd", {projector, four}, ldl_witness(rows({{"1"}}), texts({"3"}))),
            (Outcome{"rejected: LDL factors do not reconstruct the matrix", 25}));
}

// Diagonal matrices with a core of the first two coordinates: n = 5 forms
// the images (5 + 4wn^2 + 3n^2), n = 4 does not (5 + 2n^3 + 3n^2).
TEST(OrthogonalCore, LeakagePathFollowsTheShapes) {
  // Each shape has a core of width 2, so 2w < n holds for n = 5 and fails for n = 4, where 2w = n.
  // The second tolerance is met exactly, which shows that the bound here is not strict, unlike
  // that of the shifted factor.
  const std::tuple<std::size_t, const char*, const char*, std::size_t> shapes[] = {
      {5, "32", "8", 5 + 4 * 2 * 25 + 3 * 25},  // leakage 9 + 16 + 25 = 50 <= 64
      {4, "20", "5", 5 + 2 * 64 + 3 * 16},      // leakage 9 + 16 = 25 <= 25
  };
  for (const auto& [n, shift, eta, ticks] : shapes) {
    std::vector<std::vector<std::string>> m(n, std::vector<std::string>(n, "0")),
        p = m, c(2, std::vector<std::string>(n, "0"));
    // The diagonal is set after p has been copied from m, so p still starts as a zero matrix.
    for (std::size_t i = 0; i < n; ++i) m[i][i] = std::to_string(i + 1);
    // The core columns are the first two unit vectors. They are their own left inverse, so the
    // same rows serve as columns and as coordinates.
    p[0][0] = p[1][1] = c[0][0] = c[1][1] = "1";
    Chain chain;
    const Position matrix = chain.add("rationalSymmetricMatrix", {}, json_rows(m));
    const Position s = chain.add("rationalScalar", {}, shift);
    const Position core = chain.add("orthogonalCore", {matrix}, core_witness(json_rows(c), json_rows(c), json_rows(p)));
    EXPECT_EQ(chain.check("wholeComplementLeakage", {core, s}, wire::Object{{"eta", eta}}), (Outcome{"ok", ticks}))
        << n;
  }
}

// Random symmetric M and a scaled coordinate core: the verdict is the
// oracle's |M - P M|^2 <= eta^2 on either path.
TEST(Properties, LeakageAgreesWithGmpOnBothPaths) {
  Random random(4242);
  for (int round = 0; round < 150; ++round) {
    const std::size_t n = 1 + random.below(6);
    // The width runs from 0 to n, so the empty core, where everything leaks, and the full core,
    // where nothing does, are both possible.
    const std::size_t w = random.below(n + 1);
    const std::vector<std::vector<std::string>> m = random_symmetric(random, n, 5);
    // Core coordinates: the first w of a random order, column a e_i and
    // coordinate row e_i / a.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A Fisher-Yates shuffle; its first w entries give w distinct coordinates. A repeated
    // coordinate would make the core columns dependent, and the core fact could not be built.
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.below(i)]);
    // Both b and c start as zero rows; b is copied before the entries of c are filled in.
    std::vector<std::vector<std::string>> c(w, std::vector<std::string>(n, "0")),
        b = c, p(n, std::vector<std::string>(n, "0"));
    std::vector<bool> in_core(n, false);
    for (std::size_t k = 0; k < w; ++k) {
      std::string scale;
      // Zero is drawn again because the scale is inverted below, and GMP stops the program on a
      // division by zero.
      do scale = random.rational(3);
      while (scale == "0");
      Oracle a(scale), inverse;
      mpq_inv(inverse.value, a.value);
      // The scale a and its inverse cancel: for a = 2 the entries 2 and 1/2 give the product 1.
      // The coordinates remain a left inverse, and the projector has plain ones although the
      // columns are not unit vectors.
      c[k][order[k]] = scale;
      b[k][order[k]] = inverse.text();
      p[order[k]][order[k]] = "1";
      in_core[order[k]] = true;
    }
    // P M keeps the rows of M that belong to core coordinates, so M - P M is zero there and equals
    // M in the other rows. The leakage is the sum of squares over those other rows, including
    // their entries in core columns. The inner loop condition skips a core row as a whole.
    Oracle leak;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n && !in_core[i]; ++j) {
        Oracle entry(m[i][j]);
        mpq_mul(entry.value, entry.value, entry.value);
        mpq_add(leak.value, leak.value, entry.value);
      }
    std::string eta;
    do eta = random.rational(6);
    while (eta[0] == '-');
    // The shift is set to four times the tolerance, a ratio that passes the range check. The
    // verdict is then decided by the leakage alone.
    Oracle e(eta), tolerance, shift;
    mpq_mul(tolerance.value, e.value, e.value);
    const Oracle four("4");
    mpq_mul(shift.value, e.value, four.value);
    const bool accepted = mpq_cmp(leak.value, tolerance.value) <= 0;

    Chain chain;
    const Position matrix = chain.add("rationalSymmetricMatrix", {}, json_rows(m));
    const Position s = chain.add("rationalScalar", {}, shift.text());
    const Position core = chain.add("orthogonalCore", {matrix}, core_witness(json_rows(c), json_rows(b), json_rows(p)));
    // The images are formed when 2w < n, and then 4wn^2 replaces 2n^3. For n = 5 and w = 2 that is
    // 5 + 200 + 75 = 280 instead of 5 + 250 + 75 = 330. At 2w = n the two formulas agree, so the
    // choice between them is invisible there.
    const std::size_t ticks = 2 * w < n ? 5 + 4 * w * n * n + 3 * n * n : 5 + 2 * n * n * n + 3 * n * n;
    const Outcome expected{accepted ? "ok" : "rejected: whole-complement leakage exceeds its tolerance", ticks};
    ASSERT_EQ(chain.check("wholeComplementLeakage", {core, s}, wire::Object{{"eta", eta}}), expected)
        << "n " << n << " w " << w << " round " << round;
  }
}

Value budget_witness(Value columns, Value complement, const char* gamma, Value core_gram, Value complement_gram,
                     Value core_margin, Value complement_budget) {
  // Columns and complement together must span the space, with n - w vectors in the complement. The
  // other four members are LDL witnesses: one each for the Gram matrices of the two bases, one for
  // the margin on the core and one for the budget on the complement. A part of width 0 takes
  // witnesses of order 0.
  return wire::Object{{"columns", std::move(columns)},
                      {"complement", std::move(complement)},
                      {"gamma", gamma},
                      {"coreGram", std::move(core_gram)},
                      {"complementGram", std::move(complement_gram)},
                      {"coreMargin", std::move(core_margin)},
                      {"complementBudget", std::move(complement_budget)}};
}

TEST(WholeComplement, BudgetShiftChecksInOrder) {
  Chain chain;
  const Position m = chain.add("rationalSymmetricMatrix", {}, rows({{"1", "0"}, {"0", "-1"}}));
  const Position one = chain.add("rationalScalar", {}, "1");
  const Position three = chain.add("rationalScalar", {}, "3");
  const Position negative = chain.add("rationalScalar", {}, "-1");
  const Value unit = ldl_witness(rows({{"1"}}), texts({"1"}));
  // A zero pivot. The margin and the budget need to be semidefinite and not definite, so this
  // witness is accepted where the matrix is exactly zero.
  const Value flat = ldl_witness(rows({{"1"}}), texts({"0"}));
  const Value none = ldl_witness(EMPTY, EMPTY);
  const Value core = rows({{"1", "0"}});
  const Value complement = rows({{"0", "1"}});
  const Value identity = rows({{"1", "0"}, {"0", "1"}});

  // In the first case the core margin is 1 + 1 - 2 = 0 and the complement budget is 2 (1 - 1/2) -
  // 1 = 0, so both witnesses are flat. With gamma 3 the margin falls to -1: a pivot of -1 would
  // reconstruct it but has the wrong sign, and a pivot of 0 has a valid sign but does not
  // reconstruct it. The negative shift is reported ahead of the malformed entries, which shows
  // that width and shift are checked before anything is parsed. The identity as complement has two
  // rows where n - w = 1 is expected.
  const std::tuple<const char*, Position, Value, Outcome> cases[] = {
      // 2L(p) + 2L(w) + 2p^2 + 2w^2 + 2n^3 + 4np^2 + 4nw^2 + 2nwp + 5 + n^2.
      {"one core column", one, budget_witness(core, complement, "2", unit, unit, flat, flat), {"ok", 69}},
      // Up to the margin check: 4 + 1 + 4 + 8 + 10 + 1 + 12 + 2 = 42, then
      // its witness (2) and its pivot sign, or its one term (3).
      {"margin matrix -1 with pivot -1",
       one,
       budget_witness(core, complement, "3", unit, unit, ldl_witness(rows({{"1"}}), texts({"-1"})), flat),
       {"rejected: LDL pivot sign is invalid", 44}},
      {"margin matrix -1 with pivot 0",
       one,
       budget_witness(core, complement, "3", unit, unit, flat, flat),
       {"rejected: LDL factors do not reconstruct the matrix", 47}},
      {"negative shift, before any entry",
       negative,
       budget_witness(Value::Array{Value()}, Value(), "x", none, none, none, none),
       {"rejected: invalid core width or spectral shift", 0}},
      {"core wider than the matrix",
       one,
       budget_witness(rows({{"1", "0"}, {"0", "1"}, {"1", "1"}}), EMPTY, "1", none, none, none, none),
       {"rejected: invalid core width or spectral shift", 0}},
      {"gamma zero",
       one,
       budget_witness(core, complement, "0", unit, unit, flat, flat),
       {"rejected: whole-complement gamma must be positive", 5}},
      {"complement not orthogonal",
       one,
       budget_witness(core, rows({{"1", "1"}}), "2", unit, unit, flat, flat),
       {"rejected: complement is not orthogonal to the core", 9}},
      {"complement of the wrong count",
       one,
       budget_witness(core, identity, "2", unit, unit, flat, flat),
       {"invalid_input: matrix row count mismatch", 2}},
      // w = n: empty complement and order-0 witnesses; M + 2I - I... with
      // s = 3, gamma = 2 the margin is diag(2, 0).
      {"whole core",
       three,
       budget_witness(identity, EMPTY, "2", ldl_witness(identity, texts({"1", "1"})), none,
                      ldl_witness(identity, texts({"2", "0"})), none),
       {"ok", 4 + 5 + 0 + 32 + 0 + 16 + 8 + 0 + 36 + 0}},
      // w = 0: s = 3, gamma = 2, budget 2 (3 - 1/2) I - M^2 = diag(4, 4).
      {"whole complement",
       three,
       budget_witness(EMPTY, identity, "2", none, ldl_witness(identity, texts({"1", "1"})), none,
                      ldl_witness(identity, texts({"4", "4"}))),
       {"ok", 4 + 5 + 0 + 0 + 32 + 16 + 0 + 8 + 0 + 36}},
  };
  for (const auto& [name, shift, witness, expected] : cases)
    EXPECT_EQ(chain.check("wholeComplementBudgetShift", {m, shift}, witness), expected) << name;
  // The last case of the table also succeeded, but with the shift 3, so the statement must be
  // renewed for the shift 1. The lower bound is the negated shift, and -1 is the smallest
  // eigenvalue of diag(1, -1), so this bound is sharp.
  chain.check("wholeComplementBudgetShift", {m, one}, budget_witness(core, complement, "2", unit, unit, flat, flat));
  EXPECT_EQ(chain.statement(),
            Value(wire::Object{
                {"type", "matrixLowerBound"}, {"matrix", rows({{"1", "0"}, {"0", "-1"}})}, {"lowerBound", "-1"}}));
}

}  // namespace
}  // namespace quorvatrine::verifier::rules
