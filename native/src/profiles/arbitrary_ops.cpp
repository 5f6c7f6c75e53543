/*
 * Answers two kinds of request on big integers and big rationals, each running from budget to
 * operands to computation to written answer. The budget is built first because reading the
 * operands already draws on it, and that same object then serves the computation. A step that
 * fails ends the request with its message text, and the two entry points wrap the outcome as a
 * ModuleAnswer. The units left are read last, so they account for the whole run.
 */
#include "profiles/arbitrary_ops.hpp"

#include <string>
#include <vector>

#include "arbitrary_precision/budget.hpp"
#include "arbitrary_precision/ratio.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {
namespace {

using arbitrary_precision::ArbitraryBudget;
using arbitrary_precision::BigInteger;
using arbitrary_precision::BigRational;

constexpr std::uint64_t MAX_BITS = 16384;
constexpr std::uint64_t WORK_UNITS = 100000;
constexpr std::size_t MAX_SAMPLES = 128;

Read<ArbitraryBudget> read_budget(const json::Object& arguments) {
  std::uint64_t bits = QUORVATRINE_TRY(read_bounded_integer(arguments["bits"], 1, MAX_BITS));
  // Only the bit limit comes from the arguments; the work allowance is the fixed constant, so a
  // request cannot raise it.
  return QUORVATRINE_TRY_AS(debug_message, ArbitraryBudget::create(bits, WORK_UNITS));
}

json::Array texts_of(const std::vector<BigRational>& values) {
  json::Array texts;
  texts.reserve(values.size());
  for (const BigRational& value : values) texts.emplace_back(value.to_string());
  return texts;
}

Read<json::Value> ratio(const json::Object& arguments) {
  ArbitraryBudget budget = QUORVATRINE_TRY(read_budget(arguments));
  const json::Array* entries = QUORVATRINE_TRY(expect_array(arguments["samples"], 2, MAX_SAMPLES));
  std::vector<BigInteger> samples;
  samples.reserve(entries->size());
  for (const json::Value& entry : *entries) samples.push_back(QUORVATRINE_TRY(read_big_integer_sample(budget, entry)));
  auto found = QUORVATRINE_TRY_AS(debug_message, arbitrary_precision::ratio::search_ratio(samples, budget));
  // Finding no ratio is a successful answer with its own status, not a failure, and it still
  // reports the units left.
  if (!found) return json::Value(json::Object{{"status", "no_match"}, {"remaining_work", budget.remaining_work()}});
  // The second argument is the index of the last sample: for 1, 2, 6, 24 the call gets index 3 and
  // sample 24. The lower bound of 2 entries above keeps the subtraction from wrapping.
  BigRational next = QUORVATRINE_TRY_AS(
      debug_message, arbitrary_precision::ratio::next_term(*found, samples.size() - 1, samples.back(), budget));
  return json::Value(json::Object{{"status", "candidate"},
                                  {"numerator", texts_of(found->numerator)},
                                  {"denominator", texts_of(found->denominator)},
                                  {"next", next.to_string()},
                                  {"remaining_work", budget.remaining_work()}});
}

Read<json::Value> integer_arithmetic(const std::string& operation, const json::Object& arguments,
                                     ArbitraryBudget& budget) {
  BigInteger left = QUORVATRINE_TRY(read_big_integer_sample(budget, arguments["left"]));
  BigInteger right = QUORVATRINE_TRY(read_big_integer_sample(budget, arguments["right"]));
  if (operation == "gcd") {
    BigInteger value = QUORVATRINE_TRY_AS(debug_message, budget.gcd(left, right));
    return json::Value(json::Object{{"value", value.to_string()}, {"remaining_work", budget.remaining_work()}});
  }
  // Every name other than "gcd" lands here, so the caller must let through only "gcd" and
  // "div_rem".
  arbitrary_precision::Quotient division = QUORVATRINE_TRY_AS(debug_message, budget.div_rem(left, right));
  return json::Value(json::Object{{"quotient", division.quotient.to_string()},
                                  {"remainder", division.remainder.to_string()},
                                  {"remaining_work", budget.remaining_work()}});
}

Read<json::Value> arithmetic(const json::Object& arguments) {
  ArbitraryBudget budget = QUORVATRINE_TRY(read_budget(arguments));
  const std::string* operation = arguments["operation"].as_string();
  if (operation == nullptr) return fail(std::string("expected a string"));
  // The integer operations branch off before the rational reads, because they take whole integers
  // only: "6/2" is refused for "gcd" but is a valid operand, equal to 3, for "add".
  if (*operation == "gcd" || *operation == "div_rem") return integer_arithmetic(*operation, arguments, budget);
  // Operands are read before the name is matched: a malformed operand wins
  // over an unknown operation name.
  BigRational left = QUORVATRINE_TRY(read_big_rational(budget, arguments["left"]));
  BigRational right = QUORVATRINE_TRY(read_big_rational(budget, arguments["right"]));
  // The argument is computed before this body runs, so remaining_work is read after the operation
  // has drawn on the budget. The budget is captured by reference; a copy made earlier would report
  // stale units.
  auto answer = [&](json::Value value) {
    return json::Value(json::Object{{"value", std::move(value)}, {"remaining_work", budget.remaining_work()}});
  };
  auto text_of = [](const BigRational& value) { return json::Value(value.to_string()); };
  if (*operation == "add") return answer(text_of(QUORVATRINE_TRY_AS(debug_message, budget.add(left, right))));
  if (*operation == "subtract") return answer(text_of(QUORVATRINE_TRY_AS(debug_message, budget.subtract(left, right))));
  if (*operation == "multiply") return answer(text_of(QUORVATRINE_TRY_AS(debug_message, budget.multiply(left, right))));
  if (*operation == "divide") return answer(text_of(QUORVATRINE_TRY_AS(debug_message, budget.divide(left, right))));
  if (*operation == "compare") {
    std::strong_ordering order = QUORVATRINE_TRY_AS(debug_message, budget.compare(left, right));
    // The ordering becomes a JSON number, unlike the text answers of the other operations: 1/2
    // against 1/3 gives 1, equal operands give 0.
    return answer(json::Value(order < 0 ? -1 : order > 0 ? 1 : 0));
  }
  return fail(std::string("unknown arithmetic operation"));
}

}  // namespace

ModuleAnswer arbitrary_ratio(const json::Object& arguments) { return module_answer(ratio(arguments)); }

ModuleAnswer arbitrary_arithmetic(const json::Object& arguments) { return module_answer(arithmetic(arguments)); }

}  // namespace quorvatrine::profiles
