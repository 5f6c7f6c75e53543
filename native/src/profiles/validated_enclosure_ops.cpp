/*
 * Applies one named operation to a real interval or a complex rectangle and answers with an
 * enclosure of the result. Each run function reads the operand, the step count and the operation
 * name in that order, so the first bad one decides the failure text. Names are compared only after
 * that. Rectangle answers carry a status, which lets a missing result be reported as inconclusive,
 * while interval answers hold just the enclosure.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/codec.hpp"
#include "profiles/validated_ops.hpp"
#include "validated_real/interval.hpp"
#include "validated_real/rectangle.hpp"

namespace quorvatrine::profiles {
namespace {

using validated_real::RealInterval;
using validated_real::Rectangle;

// The step count is required for every operation, even those such as "square" that make no use of
// it.
Read<std::uint16_t> read_steps(const json::Value& value) {
  return static_cast<std::uint16_t>(QUORVATRINE_TRY(read_bounded_integer(value, 1, 64)));
}

// The pointer leads into the request's own string, so the request must outlive it. A missing name
// fails like any other value that is not a string.
Read<const std::string*> read_operation(const json::Value& value) {
  const std::string* operation = value.as_string();
  if (operation == nullptr) return fail(std::string("expected a string"));
  return operation;
}

json::Value enclosed(json::Value enclosure) {
  return json::Value(json::Object{{"enclosure", std::move(enclosure)}, {"status", "enclosed"}});
}

// The order carries the meaning: the real part is first, the imaginary part second.
json::Value write_rectangle(const Rectangle& rectangle) {
  return json::Value(json::Array{write_interval(rectangle.real), write_interval(rectangle.imaginary)});
}

// "enclosed" with the rectangle, or "inconclusive" without one.
json::Value rectangle_answer(const std::optional<Rectangle>& rectangle) {
  if (!rectangle) return json::Value(json::Object{{"status", "inconclusive"}});
  return enclosed(write_rectangle(*rectangle));
}

Read<RealInterval> interval_step(std::string_view operation, const RealInterval& x, std::uint16_t steps) {
  using Enclosure = Result<RealInterval, WideError> (RealInterval::*)(std::uint16_t) const;
  // Stays null unless one of the five names that take a step count matches. The names differ, so
  // at most one assignment happens.
  Enclosure enclosure = nullptr;
  if (operation == "ln") enclosure = &RealInterval::ln;
  if (operation == "exp") enclosure = &RealInterval::exp;
  if (operation == "sin") enclosure = &RealInterval::sin;
  if (operation == "cos") enclosure = &RealInterval::cos;
  if (operation == "sqrt") enclosure = &RealInterval::sqrt;
  if (enclosure != nullptr) return QUORVATRINE_TRY_AS(debug_message, (x.*enclosure)(steps));
  if (operation == "square") return QUORVATRINE_TRY_AS(debug_message, x.square());
  if (operation == "reciprocal") {
    // A failed call and an empty result are separate cases. [2, 4] has the reciprocal range [1/4,
    // 1/2], whereas [-1, 2] contains zero and ends in the failure text below, not in an
    // inconclusive answer.
    std::optional<RealInterval> inverse = QUORVATRINE_TRY_AS(debug_message, x.reciprocal());
    if (!inverse) return fail(std::string("interval contains zero"));
    return *inverse;
  }
  return fail(std::string("unknown interval operation"));
}

Read<json::Value> run_interval(const json::Object& arguments) {
  RealInterval x = QUORVATRINE_TRY(read_interval(arguments["interval"]));
  std::uint16_t steps = QUORVATRINE_TRY(read_steps(arguments["steps"]));
  const std::string* operation = QUORVATRINE_TRY(read_operation(arguments["operation"]));
  RealInterval enclosure = QUORVATRINE_TRY(interval_step(*operation, x, steps));
  return json::Value(json::Object{{"enclosure", write_interval(enclosure)}});
}

Read<json::Value> run_rectangle(const json::Object& arguments) {
  Rectangle left = QUORVATRINE_TRY(read_rectangle(arguments["left"]));
  std::uint16_t steps = QUORVATRINE_TRY(read_steps(arguments["steps"]));
  const std::string* operation = QUORVATRINE_TRY(read_operation(arguments["operation"]));
  // The second operand is read only for these two names, so its absence matters only here.
  if (*operation == "add" || *operation == "multiply") {
    Rectangle right = QUORVATRINE_TRY(read_rectangle(arguments["right"]));
    auto sum_or_product = *operation == "add" ? left.add(right) : left.multiply(right);
    return enclosed(write_rectangle(QUORVATRINE_TRY_AS(debug_message, sum_or_product)));
  }
  // This test runs before the remaining names are compared, so an unknown name given with a right
  // operand gets this message too.
  if (!arguments["right"].is_null()) return fail(std::string("unary rectangle operation"));
  if (*operation == "exp") return enclosed(write_rectangle(QUORVATRINE_TRY_AS(debug_message, left.exp(steps))));
  // The square root and the reciprocal can come back without a rectangle, which is answered as
  // "inconclusive".
  if (*operation == "sqrt") return rectangle_answer(QUORVATRINE_TRY_AS(debug_message, left.sqrt(steps)));
  if (*operation == "reciprocal") return rectangle_answer(QUORVATRINE_TRY_AS(debug_message, left.reciprocal()));
  // The squared norm is real, so its enclosure is one interval and not a pair.
  if (*operation == "norm_squared") {
    return enclosed(write_interval(QUORVATRINE_TRY_AS(debug_message, left.norm_squared())));
  }
  return fail(std::string("unknown rectangle operation"));
}

}  // namespace

ModuleAnswer validated_interval(const json::Object& arguments) { return module_answer(run_interval(arguments)); }

ModuleAnswer validated_rectangle(const json::Object& arguments) { return module_answer(run_rectangle(arguments)); }

}  // namespace quorvatrine::profiles
