/*
 * Both operations read a coefficient window and a small bounded number, then let the library fill
 * buffers sized from them. The first projects the window and takes moments only after the
 * projection has passed its check. The second makes a single jet computation and derives the
 * Taylor value from its result.
 */
#include "core_ops/moment_ops.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core_ops/readers.hpp"
#include "moments.hpp"

namespace quorvatrine::core_ops {
namespace {

// The longest coefficient window: positions −127 to 127.
constexpr std::size_t MAX_WINDOW = 255;
// The most moments "moments" reports and the highest jet order.
constexpr std::uint64_t MAX_MOMENTS = 24;

}  // namespace

OperationResult moments(const json::Object& arguments) {
  const std::vector<Rational128> coefficients =
      QUORVATRINE_TRY(parse_rational_list(arguments.get("coefficients"), MAX_WINDOW));
  const std::uint64_t count = QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("count"), MAX_MOMENTS));
  // The reader accepts 0, so an empty request has to be turned away here.
  if (count == 0) return message_failure("at least one moment is required");

  // The projection keeps the window's length.
  std::vector<Rational128> projected(coefficients.size());
  QUORVATRINE_TRY(quorvatrine::moments::boundary_flat_project_into(coefficients, projected));
  if (!QUORVATRINE_TRY(quorvatrine::moments::check_projection_result(coefficients, projected))) {
    return message_failure(CHECK_FAILED);
  }

  // The count reaches moments_into only as the length of these buffers: a count of 5 gives 5
  // moments for the window and 5 for its projection.
  std::vector<Rational128> window_moments(count);
  std::vector<Rational128> projected_moments(count);
  QUORVATRINE_TRY(quorvatrine::moments::moments_into(coefficients, window_moments));
  QUORVATRINE_TRY(quorvatrine::moments::moments_into(projected, projected_moments));
  return json::Value(json::Object{
      {"moments", rational_texts(window_moments)},
      {"projected", rational_texts(projected)},
      {"projected_moments", rational_texts(projected_moments)},
      {"verified", true},
  });
}

OperationResult moment_jet(const json::Object& arguments) {
  const std::vector<Rational128> coefficients =
      QUORVATRINE_TRY(parse_rational_list(arguments.get("coefficients"), MAX_WINDOW));
  const std::uint64_t moment_order =
      QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("moment_order"), MAX_MOMENTS));

  // Orders 0 to moment_order need one slot each, so order 0, which is allowed here, still takes
  // one and order 24 takes 25.
  std::vector<Rational128> scratch(moment_order + 1);
  const quorvatrine::moments::MomentJet jet =
      QUORVATRINE_TRY(quorvatrine::moments::boundary_flat_jet(coefficients, moment_order, scratch));
  // This conversion can fail on its own, in which case the ordinary value is not answered either.
  const Rational128 taylor = QUORVATRINE_TRY(jet.taylor());
  return json::Value(json::Object{
      {"order", jet.order},
      {"ordinary", rational_text(jet.ordinary)},
      {"taylor", rational_text(taylor)},
  });
}

}  // namespace quorvatrine::core_ops
