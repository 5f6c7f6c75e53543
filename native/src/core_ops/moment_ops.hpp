// The window moment operations of "core_ops": "moments" and "moment_jet".
//
// "moments" projects a centered coefficient window onto the windows whose
// moments of orders 0, 1 and 2 vanish, re-checks the projection and reports
// the power moments of the window and of its projection. "moment_jet"
// reports the leading jet of a window whose moments below the given order
// vanish; nothing is re-checked there.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult moments(const json::Object& arguments);
OperationResult moment_jet(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
