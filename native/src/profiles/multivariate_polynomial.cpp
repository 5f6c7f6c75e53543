// "multivariate_polynomial": one sparse polynomial in N = 1..4 variables,
// optionally added to or multiplied by a second one, optionally changed by a
// linear substitution (replayed independently), answered with its degree,
// its value at the point and its N partial derivatives.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "multivariate/sparse.hpp"
#include "multivariate/sparse_arithmetic.hpp"
#include "multivariate/substitution.hpp"
#include "profiles/multivariate_ops.hpp"
#include "profiles/multivariate_readers.hpp"

namespace quorvatrine::profiles {
namespace {

using multivariate::SparseLimits;
using multivariate::SparsePolynomial;
using multivariate::SparseTerm;

// Every library call gets a fresh record of these limits.
constexpr SparseLimits LIMITS{128, 100000, 256};
// Caps the term lists of a request and is also the size of the output buffers for the operation
// and the substitution, so neither step has room for more than 128 terms.
constexpr std::size_t MAX_TERMS = 128;

// Demands exactly N entries, each in 0..=256. With N = 2, [3, 0] is accepted, while [3] and [3, 0,
// 1] fail before an entry is read.
template <std::size_t N>
Read<multivariate::Exponents<N>> read_exponent_vector(const json::Value& value) {
  const json::Array* entries = QUORVATRINE_TRY(expect_array(value, N, N));
  multivariate::Exponents<N> exponents{};
  for (std::size_t k = 0; k < N; ++k) exponents[k] = QUORVATRINE_TRY(read_exponent((*entries)[k]));
  return exponents;
}

// One term object of "right": "exponents" first, then "coefficient"; an
// entry that is no object reads as one without keys.
template <std::size_t N>
Read<SparseTerm<N>> read_sparse_term(const json::Value& value) {
  multivariate::Exponents<N> exponents = QUORVATRINE_TRY(read_exponent_vector<N>(value["exponents"]));
  Rational128 coefficient = QUORVATRINE_TRY(read_rational(value["coefficient"]));
  return SparseTerm<N>{coefficient, exponents};
}

// An empty list is accepted here and stands for the zero polynomial.
template <std::size_t N>
Read<std::vector<SparseTerm<N>>> read_sparse_terms(const json::Value& value) {
  return read_list<SparseTerm<N>>(value, 0, MAX_TERMS, read_sparse_term<N>);
}

// "coefficients" all read before any of "exponents".
template <std::size_t N>
Read<std::vector<SparseTerm<N>>> read_polynomial_terms(const json::Object& arguments) {
  std::vector<Rational128> coefficients = QUORVATRINE_TRY(read_rational_list(arguments["coefficients"], 0, MAX_TERMS));
  // The exponent list must be exactly as long as the coefficient list, because the loop below
  // indexes both with i. Three coefficients with two exponent vectors fail here instead of reading
  // past the end.
  const json::Array* exponents = QUORVATRINE_TRY(expect_array(arguments["exponents"], coefficients.size(), coefficients.size()));
  std::vector<SparseTerm<N>> terms;
  terms.reserve(coefficients.size());
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    terms.push_back(SparseTerm<N>{coefficients[i], QUORVATRINE_TRY(read_exponent_vector<N>((*exponents)[i]))});
  }
  return terms;
}

// The matrix is read row by row as N rows of N rationals, so matrix[i][j] is entry j of row i. A
// short or long row fails as a whole.
template <std::size_t N>
Read<multivariate::SubstitutionMatrix<N>> read_substitution(const json::Value& value) {
  const json::Array* rows = QUORVATRINE_TRY(expect_array(value, N, N));
  multivariate::SubstitutionMatrix<N> matrix{};
  for (std::size_t i = 0; i < N; ++i) {
    const json::Array* row = QUORVATRINE_TRY(expect_array((*rows)[i], N, N));
    for (std::size_t j = 0; j < N; ++j) matrix[i][j] = QUORVATRINE_TRY(read_rational((*row)[j]));
  }
  return matrix;
}

// The first `count` terms of `buffer` as a polynomial over that buffer.
template <std::size_t N>
Read<SparsePolynomial<N>> prefix_polynomial(const std::vector<SparseTerm<N>>& buffer, std::size_t count) {
  // The count must not exceed the buffer size, which first() requires. The result borrows the
  // terms, so the buffer has to outlive it and stay unchanged.
  return library_answer(SparsePolynomial<N>::create(std::span(buffer).first(count), LIMITS));
}

// Writes two parallel arrays: entry i of each belongs to term i. With N = 2, the terms 3x^2y and 5
// give coefficients 3, 5 and exponents [2, 1], [0, 0]. No terms give two empty arrays.
template <std::size_t N>
json::Object write_terms(std::span<const SparseTerm<N>> terms) {
  json::Array coefficients, exponents;
  for (const SparseTerm<N>& term : terms) {
    coefficients.push_back(write_rational(term.coefficient));
    json::Array vector;
    for (std::uint32_t e : term.exponents) vector.emplace_back(e);
    exponents.emplace_back(std::move(vector));
  }
  json::Object object;
  object.set("coefficients", std::move(coefficients));
  object.set("exponents", std::move(exponents));
  return object;
}

// Runs the steps in a fixed order: point, polynomial, operation, substitution, then the answers.
// Throughout, p is a view of the terms in current, so a step that changes the polynomial writes to
// a new buffer, moves it into current and builds p again.
template <std::size_t N>
Read<json::Value> polynomial_operation(const json::Object& arguments) {
  // The caller only counted the entries; here they are read as rationals, before the polynomial,
  // so a bad point is the first failure reported.
  const std::vector<Rational128> point_entries = QUORVATRINE_TRY(read_rational_list(arguments["point"], N, N));
  std::array<Rational128, N> point{};
  std::copy(point_entries.begin(), point_entries.end(), point.begin());

  std::vector<SparseTerm<N>> current = QUORVATRINE_TRY(read_polynomial_terms<N>(arguments));
  SparsePolynomial<N> p = QUORVATRINE_TRY(library_answer(SparsePolynomial<N>::create(current, LIMITS)));

  // The second operand, built before "operation" is read.
  const json::Value& right_value = arguments["right"];
  // Without a right operand an operation name is refused. When both are absent, p goes on as it
  // was read.
  if (right_value.is_null()) {
    if (!arguments["operation"].is_null()) return fail(std::string("a polynomial operation requires right"));
  } else {
    const std::vector<SparseTerm<N>> right_terms = QUORVATRINE_TRY(read_sparse_terms<N>(right_value));
    const SparsePolynomial<N> right = QUORVATRINE_TRY(library_answer(SparsePolynomial<N>::create(right_terms, LIMITS)));
    const std::string_view operation = QUORVATRINE_TRY(read_string(arguments["operation"]));
    // A separate buffer is needed because p still reads from current while the result is written.
    std::vector<SparseTerm<N>> out(MAX_TERMS);
    std::size_t count = 0;
    if (operation == "multiply") {
      count = QUORVATRINE_TRY(library_answer(multivariate::sparse::multiply_into<N>(p, right, out, LIMITS)));
    } else if (operation == "add") {
      count = QUORVATRINE_TRY(library_answer(multivariate::sparse::add_into<N>(p, right, out, LIMITS)));
    } else {
      return fail(std::string("select add or multiply with a right polynomial"));
    }
    // This assignment releases the terms p was viewing, so p must not be used until the next line
    // rebuilds it over the new contents. Only the first count slots of the buffer hold result
    // terms.
    current = std::move(out);
    p = QUORVATRINE_TRY(prefix_polynomial<N>(current, count));
  }

  const json::Value& substitution = arguments["substitution"];
  if (!substitution.is_null()) {
    const multivariate::SubstitutionMatrix<N> matrix = QUORVATRINE_TRY(read_substitution<N>(substitution));
    std::vector<SparseTerm<N>> out(MAX_TERMS), first(MAX_TERMS), second(MAX_TERMS);
    const std::size_t count =
        QUORVATRINE_TRY(library_answer(multivariate::sparse::substitute_into<N>(p, matrix, out, first, second, LIMITS)));
    // The check compares p, still over the old terms in current, with g over out. It therefore has
    // to run before out is moved into current.
    const SparsePolynomial<N> g = QUORVATRINE_TRY(prefix_polynomial<N>(out, count));
    QUORVATRINE_TRY(require_replay(QUORVATRINE_TRY(library_answer(multivariate::sparse::check_substitution<N>(p, matrix, g, LIMITS)))));
    current = std::move(out);
    p = QUORVATRINE_TRY(prefix_polynomial<N>(current, count));
  }

  // From here on p is final: the value, the degree, the partials and the written terms all
  // describe the polynomial after the operation and the substitution.
  const Rational128 value = QUORVATRINE_TRY(library_answer(p.evaluate(point, LIMITS)));
  json::Array partials;
  // One slot per term of p is enough, since differentiating a term gives at most one term: x^2y +
  // 3 becomes 2xy in x. The buffer is reused for each variable, so a derivative must be written
  // out and evaluated before the next round overwrites it.
  std::vector<SparseTerm<N>> derivative_buffer(p.terms().size());
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t count =
        QUORVATRINE_TRY(library_answer(multivariate::sparse::partial_derivative_into<N>(p, i, derivative_buffer, LIMITS)));
    const SparsePolynomial<N> derivative = QUORVATRINE_TRY(prefix_polynomial<N>(derivative_buffer, count));
    json::Object partial = write_terms<N>(derivative.terms());
    partial.set("value", write_rational(QUORVATRINE_TRY(library_answer(derivative.evaluate(point, LIMITS)))));
    partials.emplace_back(std::move(partial));
  }

  json::Object answer = write_terms<N>(p.terms());
  // A polynomial without terms reports null as its degree, which keeps it apart from a nonzero
  // constant of degree 0.
  answer.set("degree", p.terms().empty() ? json::Value(nullptr) : json::Value(p.degree()));
  answer.set("value", write_rational(value));
  answer.set("partials", std::move(partials));
  return json::Value(std::move(answer));
}

}  // namespace

// N is a template argument, so the length known only at run time has to select one of four
// instances.
ModuleAnswer multivariate_polynomial(const json::Object& arguments) {
  auto point = expect_array(arguments["point"], 1, 4);
  if (!point) return ModuleAnswer::error(std::move(point).error());
  switch ((*point)->size()) {
    case 1:
      return module_answer(polynomial_operation<1>(arguments));
    case 2:
      return module_answer(polynomial_operation<2>(arguments));
    case 3:
      return module_answer(polynomial_operation<3>(arguments));
    // Only a length of 4 gets here, because expect_array above has already refused an empty point
    // and one with five or more entries.
    default:
      return module_answer(polynomial_operation<4>(arguments));
  }
}

}  // namespace quorvatrine::profiles
