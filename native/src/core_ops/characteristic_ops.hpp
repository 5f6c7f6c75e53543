// The "core_ops" operation "characteristic": the characteristic polynomial
// det(H − λM), or det(H − λI) when no metric is given, recovered exactly from
// determinants at the caller's sample points. A given metric must be positive
// definite and of the form's order, and the form symmetric; with no metric any
// square form will do. Coefficients are answered only after the library's own
// check has proved them.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult characteristic(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
