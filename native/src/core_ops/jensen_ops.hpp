// The "core_ops" operation "jensen": the weighted Jensen inequality
// (Σ w·x')^p ≤ (Σ w)^(p−1)·(Σ w·x'^p). Given weights, samples, the mode that
// says how samples are read, and the order p, it answers the three sums, both
// sides and whether the inequality holds; the library's exact comparison is
// the verification.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult jensen(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
