/*
 * Tries to prove two things about interval matrices: where the solution of a linear system lies,
 * and that a symmetric family is positive definite. Each operation takes its order n from the
 * first matrix it reads and holds the other inputs to it before calling the library. The library
 * call then has three outcomes: an error becomes a failure text, an empty result becomes
 * "inconclusive", and a value is written out as the proof's bounds.
 */
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "profiles/codec.hpp"
#include "profiles/validated_ops.hpp"
#include "validated_real/interval.hpp"
#include "validated_real/linear_system.hpp"
#include "validated_real/positive_definite.hpp"

namespace quorvatrine::profiles {
namespace {

using validated_real::RealInterval;

json::Value inconclusive() { return json::Value(json::Object{{"status", "inconclusive"}}); }

// Demands exactly count intervals, so callers can rely on the length afterwards.
Read<std::vector<RealInterval>> read_intervals(const json::Value& value, std::size_t count) {
  return read_list<RealInterval>(value, count, count, read_interval);
}

Read<json::Value> run_system(const json::Object& arguments) {
  ProfileMatrix<RealInterval> matrix = QUORVATRINE_TRY(read_matrix<RealInterval>(arguments["matrix"], read_interval));
  ProfileMatrix<Rational128> preconditioner = QUORVATRINE_TRY(read_rational_matrix(arguments["preconditioner"]));
  // All later sizes derive from this n. A 3 by 3 matrix with a 3 by 2 preconditioner is refused
  // before the vectors are read.
  const std::size_t n = matrix.rows;
  if (matrix.cols != n || preconditioner.rows != n || preconditioner.cols != n) {
    return fail(std::string("expected two square matrices of the same order"));
  }
  std::vector<RealInterval> rhs = QUORVATRINE_TRY(read_intervals(arguments["rhs"], n));
  std::vector<Rational128> trial = QUORVATRINE_TRY(read_rational_list(arguments["trial"], n, n));
  // Absent weights stay empty and are passed on as such, without default values being filled in
  // here.
  std::optional<std::vector<Rational128>> weights;
  if (!arguments["weights"].is_null()) weights = QUORVATRINE_TRY(read_rational_list(arguments["weights"], n, n));
  // The view borrows the vector held in weights, which must stay alive and unchanged through the
  // call below.
  std::optional<std::span<const Rational128>> weight_view;
  if (weights) weight_view = std::span<const Rational128>(*weights);

  std::vector<RealInterval> scratch(n, RealInterval::point(Rational128::ZERO));
  auto enclosure = QUORVATRINE_TRY_AS(debug_message,
                                      validated_real::enclose_linear_system(matrix.entries, rhs, preconditioner.entries,
                                                                            trial, weight_view, scratch));
  if (!enclosure) return inconclusive();
  json::Array coordinates;
  coordinates.reserve(n);
  // Each coordinate is computed on request and can fail by itself, in which case the whole
  // operation fails and no partial list is returned.
  for (std::size_t i = 0; i < n; ++i) {
    coordinates.push_back(write_interval(QUORVATRINE_TRY_AS(debug_message, enclosure->coordinate(i))));
  }
  return json::Value(json::Object{
      {"contraction", write_rational(enclosure->contraction)},
      {"coordinates", std::move(coordinates)},
      {"radius", write_rational(enclosure->radius)},
      {"residual", write_rational(enclosure->residual)},
      {"status", "enclosed"},
  });
}

Read<json::Value> run_positive_definite(const json::Object& arguments) {
  ProfileMatrix<Rational128> factor = QUORVATRINE_TRY(read_rational_matrix(arguments["factor"]));
  const std::size_t n = factor.rows;
  if (factor.cols != n) return fail(std::string("expected a square factor"));
  // A symmetric matrix is given by its lower triangle with the diagonal, n(n + 1)/2 entries: order
  // 3 needs 6 intervals, not 9.
  std::vector<RealInterval> triangle = QUORVATRINE_TRY(read_intervals(arguments["lower_triangle"], n * (n + 1) / 2));
  Rational128 shift = QUORVATRINE_TRY(read_rational(arguments["shift"]));
  auto bound = QUORVATRINE_TRY_AS(
      debug_message, validated_real::positive_definite::certify_positive_definite(n, triangle, factor.entries, shift));
  // An empty bound means that nothing was proved. It does not say that the family fails to be
  // positive definite.
  if (!bound) return inconclusive();
  return json::Value(json::Object{{"squared_error_bound", write_rational(*bound)}, {"status", "certified"}});
}

}  // namespace

ModuleAnswer validated_system(const json::Object& arguments) { return module_answer(run_system(arguments)); }

ModuleAnswer validated_positive_definite(const json::Object& arguments) {
  return module_answer(run_positive_definite(arguments));
}

}  // namespace quorvatrine::profiles
