// The "core_ops" operation "jensen": the weighted Jensen inequality
// (Σ w·x')^p ≤ (Σ w)^(p−1)·(Σ w·x'^p) for a list of weights and samples, a
// sample mode and an order p, with the three sums, both sides and whether it
// holds. The library's exact comparison is the verification.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult jensen(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
