// The window moment operations of "core_ops": "moments" and "moment_jet".
//
// "moments" projects a centered coefficient window onto the subspace of
// windows with vanishing moments of orders 0, 1 and 2, re-checks that
// projection, and answers the power moments of both the window and its
// projection. "moment_jet" answers the leading jet of a window whose moments
// vanish below the given order; it re-checks nothing.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult moments(const json::Object& arguments);
OperationResult moment_jet(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
