/*
 * Reads JSON arguments into exact Gaussian values, runs library computations on them and writes
 * the results back as JSON. Each entry point at the bottom passes the outcome of one run_ function
 * to module_answer, and library errors are turned into text with debug_message on the way. The
 * Gram, solve and inertia paths put a check between computing and writing, so their "verified":
 * true is reached only after the matching check has accepted. Inertia goes through
 * hermitian_inertia_report, which is also open to callers that already hold a HermitianMatrix.
 */
#include "profiles/complex_ops.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "exact_complex/gaussian.hpp"
#include "exact_complex/linear.hpp"
#include "exact_complex/matrix.hpp"
#include "core_ops/buffers.hpp"
#include "inertia.hpp"

namespace quorvatrine::profiles {

namespace {

using exact_complex::GaussianMatrix;
using exact_complex::GaussianRational;
using exact_complex::HermitianMatrix;

// The seven steps of "complex_arithmetic".
Read<json::Value> gaussian_step(std::string_view operation, const GaussianRational& left,
                                const json::Value& right_argument) {
  using Binary = Result<GaussianRational, WideError> (GaussianRational::*)(const GaussianRational&) const;
  // Stays null for every name but the four below, which is how the one-operand and unknown names
  // get past the binary branch.
  Binary binary = nullptr;
  if (operation == "add") binary = &GaussianRational::checked_add;
  if (operation == "subtract") binary = &GaussianRational::checked_sub;
  if (operation == "multiply") binary = &GaussianRational::checked_mul;
  if (operation == "divide") binary = &GaussianRational::checked_div;
  if (binary != nullptr) {
    // The right operand is read only here, so a one-operand step never meets the reader with its
    // null "right".
    GaussianRational right = QUORVATRINE_TRY(read_gaussian(right_argument));
    return write_gaussian(QUORVATRINE_TRY_AS(debug_message, (left.*binary)(right)));
  }
  if (operation == "conjugate") return write_gaussian(QUORVATRINE_TRY_AS(debug_message, left.conjugate()));
  if (operation == "reciprocal") return write_gaussian(QUORVATRINE_TRY_AS(debug_message, left.checked_reciprocal()));
  if (operation == "norm_squared") return write_rational(QUORVATRINE_TRY_AS(debug_message, left.norm_squared()));
  // Reached after "left" has been read, so a malformed left operand is reported ahead of an
  // unknown operation name.
  return fail(std::string("unknown Gaussian operation"));
}

// Failures come in a fixed order: "left", then the type of "operation", then a surplus "right",
// then the step itself.
Read<json::Value> run_arithmetic(const json::Object& arguments) {
  GaussianRational left = QUORVATRINE_TRY(read_gaussian(arguments["left"]));
  const std::string* operation = arguments["operation"].as_string();
  if (operation == nullptr) return fail(std::string("expected a string"));
  bool unary = *operation == "conjugate" || *operation == "reciprocal" || *operation == "norm_squared";
  // Refuses a surplus operand instead of ignoring it. The opposite case, a binary step with no
  // "right", is not tested here and goes to read_gaussian as null.
  if (unary && !arguments["right"].is_null()) return fail(std::string("unary operation takes only a left operand"));
  json::Value value = QUORVATRINE_TRY(gaussian_step(*operation, left, arguments["right"]));
  return json::Value(json::Object{{"value", std::move(value)}});
}

// Sizes follow from the argument's shape. A 2 x 3 matrix gives n = 3: the adjoint has 6 entries
// written in rows of 2, the Gram matrix 9 entries in rows of 3, and its real form 4 * 9 = 36
// entries in rows of 6.
Read<json::Value> run_gram(const json::Object& arguments) {
  ProfileMatrix<GaussianRational> argument = QUORVATRINE_TRY(read_gaussian_matrix(arguments["matrix"]));
  GaussianMatrix matrix =
      QUORVATRINE_TRY_AS(debug_message, GaussianMatrix::create(argument.rows, argument.cols, argument.entries));
  std::size_t n = matrix.cols();
  std::vector<GaussianRational> adjoint(argument.entries.size());
  std::vector<GaussianRational> gram_entries(n * n);
  std::vector<Rational128> real_form_entries(4 * n * n);
  QUORVATRINE_TRY_AS(debug_message, matrix.adjoint_into(adjoint));
  HermitianMatrix gram = QUORVATRINE_TRY_AS(debug_message, matrix.gram_into(gram_entries));
  // The Gram matrix is checked against the source matrix before its real form is derived from it,
  // so the second check builds on a result that has already been accepted.
  bool gram_replayed = QUORVATRINE_TRY_AS(debug_message, matrix.check_gram(gram));
  QUORVATRINE_TRY(require_replay(gram_replayed));
  Rational128Matrix real_form = QUORVATRINE_TRY_AS(debug_message, gram.realify_into(real_form_entries));
  bool real_form_replayed = QUORVATRINE_TRY_AS(debug_message, gram.check_realification(real_form));
  QUORVATRINE_TRY(require_replay(real_form_replayed));
  return json::Value(json::Object{
      {"adjoint", write_gaussian_matrix(adjoint, matrix.rows())},
      {"gram", write_gaussian_matrix(gram_entries, n)},
      {"gram_realification", write_matrix(real_form_entries, 2 * n)},
      {"verified", true},
  });
}

// One call answers both ways: the outcome tells whether x holds a solution or y holds a witness
// that none exists. Only the matching vector is checked and written, and the other must not be
// read as a result.
Read<json::Value> run_solve(const json::Object& arguments) {
  ProfileMatrix<GaussianRational> argument = QUORVATRINE_TRY(read_gaussian_matrix(arguments["matrix"]));
  std::size_t m = argument.rows;
  std::size_t n = argument.cols;
  // Both length bounds are m, so the right-hand side needs one entry for each row of the matrix.
  const json::Array* rhs_items = QUORVATRINE_TRY(expect_array(arguments["rhs"], m, m));
  std::vector<GaussianRational> rhs;
  rhs.reserve(m);
  for (const json::Value& item : *rhs_items) rhs.push_back(QUORVATRINE_TRY(read_gaussian(item)));
  GaussianMatrix matrix = QUORVATRINE_TRY_AS(debug_message, GaussianMatrix::create(m, n, argument.entries));

  RankWorkspaceSize size = QUORVATRINE_TRY_AS(debug_message, exact_complex::linear::solve_workspace_size(m, n));
  // A solution has one entry per column and a witness one per row, so the two differ in length
  // unless the matrix is square.
  std::vector<GaussianRational> x(n);
  std::vector<GaussianRational> y(m);
  RankBuffers rank = RankBuffers::allocate(size);
  SolveOutcome outcome = QUORVATRINE_TRY_AS(
      debug_message, exact_complex::linear::solve_gaussian_system(matrix, rhs, x, y, rank.workspace()));
  if (outcome == SolveOutcome::Consistent) {
    bool solves = QUORVATRINE_TRY_AS(debug_message, exact_complex::linear::check_gaussian_solution(matrix, rhs, x));
    QUORVATRINE_TRY(require_replay(solves));
    json::Array solution;
    for (const GaussianRational& entry : x) solution.push_back(write_gaussian(entry));
    return json::Value(json::Object{{"solution", std::move(solution)}, {"status", "solved"}, {"verified", true}});
  }
  // An incompatible system is a regular answer, not a failure. It is given only when the witness
  // passes its own check against the matrix and right-hand side.
  bool obstructs = QUORVATRINE_TRY_AS(debug_message, exact_complex::linear::check_gaussian_witness(matrix, rhs, y));
  QUORVATRINE_TRY(require_replay(obstructs));
  json::Array witness;
  for (const GaussianRational& entry : y) witness.push_back(write_gaussian(entry));
  return json::Value(json::Object{{"status", "incompatible"}, {"verified", true}, {"witness", std::move(witness)}});
}

// Only adapts the argument. The counts, the real form and the replay all come from
// hermitian_inertia_report, whose object is returned unchanged.
Read<json::Value> run_inertia(const json::Object& arguments) {
  ProfileMatrix<GaussianRational> argument = QUORVATRINE_TRY(read_gaussian_matrix(arguments["matrix"]));
  HermitianMatrix matrix = QUORVATRINE_TRY_AS(debug_message, HermitianMatrix::create(argument.rows, argument.entries));
  return json::Value(QUORVATRINE_TRY(hermitian_inertia_report(matrix)));
}

}  // namespace

// Every size derives from the one before: the shape gives the length and order of the real form,
// the order gives the workspace size, and that sizes the buffers. Each eigenvalue of a Hermitian
// matrix occurs twice in its real form, hence the halved counts: diag(1, -1) has a real form of
// order 4 with two positive and two negative eigenvalues, and is reported as one of each.
Read<json::Object> hermitian_inertia_report(const HermitianMatrix& matrix) {
  exact_complex::RealifiedShape shape = QUORVATRINE_TRY_AS(debug_message, matrix.realified_shape());
  std::vector<Rational128> real_form_entries(shape.length);
  Rational128Matrix real_form = QUORVATRINE_TRY_AS(debug_message, matrix.realify_into(real_form_entries));
  CongruenceWorkspaceSize size = QUORVATRINE_TRY_AS(debug_message, inertia::congruence_workspace_size(shape.order));
  CongruenceBuffers output = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);
  RankBuffers rank = RankBuffers::allocate(size.rank);
  // The same scratch is lent first to the factoring and then to the replay, so the two calls have
  // to run one after the other.
  RankWorkspace workspace = rank.workspace();
  CongruenceFactor factor =
      QUORVATRINE_TRY_AS(debug_message, inertia::symmetric_congruence_into(real_form, output.output(), workspace));
  std::optional<Inertia> inertia = QUORVATRINE_TRY_AS(
      debug_message, exact_complex::check_hermitian_inertia(matrix, real_form, factor.certificate(), workspace));
  // An empty optional means that the certificate was rejected. A library error has already
  // returned from the call above with its own text.
  if (!inertia) return fail(std::string("Hermitian inertia replay failed"));
  return json::Object{
      {"negative", inertia->negative},
      {"positive", inertia->positive},
      {"realification", write_matrix(real_form_entries, shape.order)},
      {"verified", true},
      {"zero", inertia->zero},
  };
}

ModuleAnswer complex_arithmetic(const json::Object& arguments) { return module_answer(run_arithmetic(arguments)); }
ModuleAnswer complex_gram(const json::Object& arguments) { return module_answer(run_gram(arguments)); }
ModuleAnswer complex_solve(const json::Object& arguments) { return module_answer(run_solve(arguments)); }
ModuleAnswer complex_inertia(const json::Object& arguments) { return module_answer(run_inertia(arguments)); }

}  // namespace quorvatrine::profiles
