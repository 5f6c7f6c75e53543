/*
 * Reads the mode, the two lists and the order, hands them to one library call and copies its sums
 * and its comparison into the answer.
 */
#include "core_ops/jensen_ops.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "energy_bounds.hpp"

namespace quorvatrine::core_ops {
namespace {

// The longest list of weights or samples.
constexpr std::size_t MAX_JENSEN_ENTRIES = 256;
// The highest order p.
constexpr std::uint64_t MAX_JENSEN_ORDER = 64;

// The match is exact and case-sensitive; a value that is not a string gives no mode, just as an
// unknown word does.
std::optional<energy_bounds::SampleMode> sample_mode(const json::Value& value) {
  using energy_bounds::SampleMode;
  const std::string* text = value.as_string();
  if (!text) return std::nullopt;
  if (*text == "nonnegative") return SampleMode::Nonnegative;
  if (*text == "positive_part") return SampleMode::PositivePart;
  if (*text == "negative_part") return SampleMode::NegativePart;
  return std::nullopt;
}

}  // namespace

OperationResult jensen(const json::Object& arguments) {
  // The mode is read first, so an unknown mode is reported ahead of a malformed list or order.
  std::optional<energy_bounds::SampleMode> mode = sample_mode(arguments.get("mode"));
  if (!mode) return message_failure("unknown Jensen sample mode");
  std::vector<Rational128> weights = QUORVATRINE_TRY(parse_rational_list(arguments.get("weights"), MAX_JENSEN_ENTRIES));
  std::vector<Rational128> samples = QUORVATRINE_TRY(parse_rational_list(arguments.get("samples"), MAX_JENSEN_ENTRIES));
  // Order 0 passes this reader; 65 does not.
  std::uint64_t order = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("order"), MAX_JENSEN_ORDER));

  // With weights 1, 1, samples 1, 3 in nonnegative mode and order 2, the mass is 2, the first
  // moment 4 and the power moment 10, so the value 4² = 16 lies within the budget 2·10 = 20. A
  // value over budget would be answered with "verified" false, not as a failure.
  energy_bounds::JensenBound bound = QUORVATRINE_TRY(energy_bounds::weighted_jensen(weights, samples, *mode, order));
  return json::Value(json::Object{
      {"budget", rational_text(bound.inequality.budget)},
      {"first_moment", rational_text(bound.first_moment)},
      {"mass", rational_text(bound.mass)},
      {"power_moment", rational_text(bound.power_moment)},
      {"value", rational_text(bound.inequality.value)},
      {"verified", bound.inequality.within_budget},
  });
}

}  // namespace quorvatrine::core_ops
