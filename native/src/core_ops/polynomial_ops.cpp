/*
 * Answers one named operation on polynomials held as lists of 64-bit rational coefficients. The
 * list under "values" is read first, then the operation name picks a path: evaluation leaves early
 * with its own point and order, and the other paths refuse those arguments. Differentiation
 * refuses a second list, while the remaining names need one. The library reports each result's
 * length, a buffer of that length is filled, and one shared helper trims it and turns it into
 * JSON. Failures return early, so the order of the checks decides which message is seen.
 */
#include "core_ops/polynomial_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "polynomial.hpp"
#include "rational.hpp"

namespace quorvatrine::core_ops {
namespace {

// The library module, whose name this file's operation shares.
namespace poly = ::quorvatrine::polynomial;

// The highest derivative order "evaluate" accepts.
constexpr std::uint64_t MAX_DERIVATIVE_ORDER = 256;

// An optional argument counts as supplied when present and not null.
bool supplied(const json::Value& value) { return !value.is_null(); }

// The one non-evaluate "order" that is accepted (and ignored): the integer 1.
bool is_integer_one(const json::Value& value) {
  // The number is compared as text with no numeric conversion, so only the spelling "1" passes.
  const std::string* number = value.number_text();
  return number && *number == "1";
}

// An absent degree becomes JSON null. This tells the zero polynomial from a nonzero constant,
// since both are shown with a single coefficient.
json::Value degree_value(std::span<const Rational> coefficients) {
  std::optional<std::size_t> degree = poly::degree(coefficients);
  return degree ? json::Value(*degree) : json::Value(nullptr);
}

// The result cut to degree + 1 entries, or to one zero for the zero polynomial.
json::Value coefficients_answer(std::span<const Rational> result) {
  const std::size_t length = poly::trimmed_length(result);
  // The zero needs a named vector because the span below borrows it until the texts are made. For
  // example, 1, 2, 0 is shown as "1", "2" with degree 1, while 0, 0 is shown as a single "0".
  const std::vector<Rational> zero{Rational::ZERO};
  std::span<const Rational> shown = length == 0 ? std::span<const Rational>(zero) : result.first(length);
  return json::Value(json::Object{
      {"coefficients", narrow_rational_texts(shown)},
      {"degree", degree_value(result)},
  });
}

OperationResult evaluate(const json::Object& arguments, std::span<const Rational> values) {
  if (supplied(arguments.get("other"))) return message_failure("evaluation takes a point and order");
  Rational point = QUORVATRINE_TRY(parse_narrow_rational(arguments.get("point")));
  // The order is required here: a missing one reads as null and fails as not being a nonnegative
  // integer.
  std::uint64_t order = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("order"), MAX_DERIVATIVE_ORDER));
  Rational value = QUORVATRINE_TRY(poly::evaluate(values, point));
  Rational derivative = QUORVATRINE_TRY(poly::evaluate_derivative(values, order, point));
  return json::Value(json::Object{
      {"degree", degree_value(values)},
      {"derivative", narrow_rational_text(derivative)},
      {"value", narrow_rational_text(value)},
  });
}

// The interpolant through (nodes, samples), answered only when it reproduces
// every sample exactly.
OperationResult interpolate(std::span<const Rational> nodes, std::span<const Rational> samples) {
  // One coefficient per node is enough, as n distinct nodes fix a polynomial of degree below n.
  // Nodes 0, 1 with samples 1, 3 give coefficients 1, 2, and the check at node 1 finds 1 + 2 = 3.
  std::vector<Rational> coefficients(nodes.size()), scratch(nodes.size());
  QUORVATRINE_TRY(poly::interpolate_into(nodes, samples, coefficients, scratch));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Rational value = QUORVATRINE_TRY(poly::evaluate(coefficients, nodes[i]));
    if (value != samples[i]) return message_failure(CHECK_FAILED);
  }
  return coefficients_answer(coefficients);
}

}  // namespace

OperationResult polynomial(const json::Object& arguments) {
  std::vector<Rational> values = QUORVATRINE_TRY(parse_narrow_rational_list(arguments.get("values")));
  const std::string* operation = arguments.get("operation").as_string();
  if (!operation) return message_failure("missing operation");
  if (*operation == "evaluate") return evaluate(arguments, values);

  const json::Value& order = arguments.get("order");
  // Null counts as not supplied, so callers may send both keys with null, or "order" as 1, for
  // these operations.
  if (supplied(arguments.get("point")) || (supplied(order) && !is_integer_one(order))) {
    return message_failure("point and order apply to evaluation only");
  }
  std::vector<Rational> result;
  if (*operation == "differentiate") {
    if (supplied(arguments.get("other"))) return message_failure("differentiation takes one polynomial");
    result.resize(poly::derivative_length(values));
    QUORVATRINE_TRY(poly::derivative_into(values, result));
    return coefficients_answer(result);
  }
  // The second list is read before the name is examined further.
  std::vector<Rational> other = QUORVATRINE_TRY(parse_narrow_rational_list(arguments.get("other")));
  if (*operation == "add") {
    result.resize(poly::sum_length(values, other));
    QUORVATRINE_TRY(poly::add_into(values, other, result));
  } else if (*operation == "multiply") {
    result.resize(poly::product_length(values, other));
    QUORVATRINE_TRY(poly::multiply_into(values, other, result));
  } else if (*operation == "interpolate") {
    // Here "values" holds the nodes and "other" the samples. The helper makes its own buffers, so
    // the shared result stays empty.
    return interpolate(values, other);
  } else {
    // Reached only with a readable "other" list; an unknown name without one fails earlier with
    // the list's own message.
    return message_failure("unknown polynomial operation");
  }
  return coefficients_answer(result);
}

}  // namespace quorvatrine::core_ops
