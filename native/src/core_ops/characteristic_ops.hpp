// The "core_ops" operation "characteristic": the exact coefficients of
// det(H − λM), or of det(H − λI) without a metric, from determinants at the
// caller's sample points. With a metric the pair is first checked as a
// symmetric form against a positive definite metric of its order; without
// one any square form is accepted. The coefficients are answered only once
// the library's own check has proved them.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult characteristic(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
