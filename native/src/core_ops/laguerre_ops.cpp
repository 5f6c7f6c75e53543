#include "core_ops/laguerre_ops.hpp"

#include <cstdint>
#include <vector>

#include "core_ops/readers.hpp"
#include "orthogonal_poly.hpp"

namespace quorvatrine::core_ops {
namespace {

// The highest degree "laguerre" builds; every coefficient up to it fits.
constexpr std::uint64_t MAX_LAGUERRE_DEGREE = 24;

}  // namespace

OperationResult laguerre(const json::Object& arguments) {
  const std::uint64_t degree =
      QUORVATRINE_TRY(parse_bounded_nonnegative(arguments.get("degree"), MAX_LAGUERRE_DEGREE));
  std::vector<Rational128> polynomial(degree + 1);
  {
    std::vector<Rational128> scratch(degree + 1);
    QUORVATRINE_TRY(orthogonal_poly::monic_laguerre_into(polynomial, scratch));
  }
  if (!QUORVATRINE_TRY(orthogonal_poly::check_monic_laguerre(polynomial))) return message_failure(CHECK_FAILED);

  // "delta" is read only after the polynomial is built and checked.
  const Rational128 delta = QUORVATRINE_TRY(parse_exact_rational(arguments.get("delta")));
  const Rational128 norm = QUORVATRINE_TRY(orthogonal_poly::scaled_monic_norm_squared(degree, delta));
  return json::Value(json::Object{
      {"coefficients", rational_texts(polynomial)},
      {"scaled_norm_squared", rational_text(norm)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
