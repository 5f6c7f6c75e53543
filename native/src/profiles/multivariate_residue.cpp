// The residue operations of the multivariate profile: sum and product of
// polynomials modulo m, division by roots with its replay, and multinomial
// weights modulo a prime power. Every library call gets 100000 work units.
#include <span>
#include <string>
#include <vector>

#include "multivariate/prime_power.hpp"
#include "multivariate/residue.hpp"
#include "multivariate/root_division.hpp"
#include "profiles/multivariate_ops.hpp"
#include "profiles/multivariate_readers.hpp"

namespace quorvatrine::profiles {
namespace {


constexpr std::uint64_t WORK = 100000;
// Each operand has at most 256 coefficients, hence degree at most 255, and a product reaches at
// most 255 + 255 = 510.
constexpr std::size_t RESIDUE_DEGREE_CAP = 510;

// Coefficients leave as decimal text, the same form in which they are read, because a 64-bit value
// can exceed what a JSON reader using doubles holds exactly.
json::Value write_coefficients(std::span<const std::uint64_t> coefficients) {
  json::Array texts;
  texts.reserve(coefficients.size());
  for (std::uint64_t c : coefficients) texts.emplace_back(std::to_string(c));
  return json::Value(std::move(texts));
}

// Both lists may be empty. They and the modulus are read before the operation name, so a malformed
// number is reported ahead of an unknown operation.
Read<json::Value> residue_operation(const json::Object& arguments) {
  const std::vector<std::uint64_t> left = QUORVATRINE_TRY(read_list<std::uint64_t>(arguments["left"], 0, 256, read_u64_text));
  const std::vector<std::uint64_t> right =
      QUORVATRINE_TRY(read_list<std::uint64_t>(arguments["right"], 0, 256, read_u64_text));
  const std::uint64_t modulus = QUORVATRINE_TRY(read_u64_text(arguments["modulus"]));
  // Room for either result: a product of lengths a and b needs a + b - 1 slots and a sum needs the
  // larger of the two. Lengths 3 and 2 give 5 slots, of which the product uses at most 4.
  std::vector<std::uint64_t> out(left.size() + right.size());
  const std::string_view operation = QUORVATRINE_TRY(read_string(arguments["operation"]));
  // Both functions share one signature, so choosing a pointer lets a single call below serve
  // either operation with the same limits.
  multivariate::residue::RingOperation selected = nullptr;
  if (operation == "add") {
    selected = multivariate::residue::add_into;
  } else if (operation == "multiply") {
    selected = multivariate::residue::multiply_into;
  } else {
    return fail(std::string("unknown residue operation"));
  }
  const std::size_t len = QUORVATRINE_TRY(library_answer(selected(left, right, modulus, out, RESIDUE_DEGREE_CAP, WORK)));
  json::Object answer;
  // Only the first len slots belong to the result; the rest of the buffer is left out of the
  // answer.
  answer.set("coefficients", write_coefficients(std::span(out).first(len)));
  answer.set("modulus", std::to_string(modulus));
  return json::Value(std::move(answer));
}

// Has three outcomes: a failure text, "verified" false when the division gives no result, and
// "verified" true with a quotient that has also gone through the replay check.
Read<json::Value> roots_operation(const json::Object& arguments) {
  const std::vector<std::uint64_t> coefficients =
      QUORVATRINE_TRY(read_list<std::uint64_t>(arguments["coefficients"], 1, 256, read_u64_text));
  const std::vector<std::uint64_t> roots = QUORVATRINE_TRY(read_list<std::uint64_t>(arguments["roots"], 1, 128, read_u64_text));
  const std::uint64_t multiplicity = QUORVATRINE_TRY(read_bounded_integer(arguments["multiplicity"], 1, 256));
  const std::uint64_t modulus = QUORVATRINE_TRY(read_u64_text(arguments["modulus"]));
  // A quotient is never longer than its dividend, so the length of the coefficient list is enough.
  std::vector<std::uint64_t> quotient(coefficients.size());
  const auto division = QUORVATRINE_TRY(
      library_answer(multivariate::residue::divide_by_roots(coefficients, roots, multiplicity, modulus, quotient, WORK)));
  // An empty division is a regular answer, not a failure, and carries no quotient or degree.
  if (!division) {
    json::Object refused;
    refused.set("verified", false);
    return json::Value(std::move(refused));
  }
  // This is a view into quotient, which must stay unchanged until the answer is written. The check
  // below gets its own scratch buffer for that reason.
  const std::span<const std::uint64_t> answer_quotient = std::span(quotient).first(division->quotient_len);
  std::vector<std::uint64_t> scratch(coefficients.size());
  QUORVATRINE_TRY(require_replay(QUORVATRINE_TRY(library_answer(multivariate::residue::check_root_quotient(
      coefficients, roots, multiplicity, answer_quotient, modulus, scratch, WORK)))));
  json::Object answer;
  answer.set("verified", true);
  answer.set("degree", division->degree);
  answer.set("total_multiplicity", division->total_multiplicity);
  answer.set("quotient", write_coefficients(answer_quotient));
  return json::Value(std::move(answer));
}

// The range checks come first, so power and f fit 32 bits when they are narrowed further down.
Read<json::Value> weight_operation(const json::Object& arguments) {
  const std::uint64_t prime = QUORVATRINE_TRY(read_bounded_integer(arguments["prime"], 2, 1000000));
  const std::uint64_t power = QUORVATRINE_TRY(read_bounded_integer(arguments["power"], 1, 63));
  const std::uint64_t f = QUORVATRINE_TRY(read_bounded_integer(arguments["f"], 1, 63));
  // The modulus is computed before the exponents are read, so a failure here is reported ahead of
  // a bad exponent list. Prime 3 with power 4 gives the modulus 81.
  const multivariate::residue::PrimePower modulus = QUORVATRINE_TRY(
      library_answer(multivariate::residue::prime_power_modulus(prime, static_cast<std::uint32_t>(power), WORK)));
  const std::vector<std::uint32_t> exponents =
      QUORVATRINE_TRY(read_list<std::uint32_t>(arguments["exponents"], 1, 4, read_exponent));
  // The prime and the modulus both come from the same PrimePower, which keeps the two consistent.
  const std::uint64_t weight = QUORVATRINE_TRY(library_answer(multivariate::residue::multinomial_weight(
      exponents, static_cast<std::uint32_t>(f), modulus.prime, modulus.modulus, WORK)));
  json::Object answer;
  answer.set("weight", std::to_string(weight));
  answer.set("modulus", std::to_string(modulus.modulus));
  return json::Value(std::move(answer));
}

}  // namespace

ModuleAnswer multivariate_residue(const json::Object& arguments) { return module_answer(residue_operation(arguments)); }
ModuleAnswer multivariate_roots(const json::Object& arguments) { return module_answer(roots_operation(arguments)); }
ModuleAnswer multivariate_weight(const json::Object& arguments) { return module_answer(weight_operation(arguments)); }

}  // namespace quorvatrine::profiles
