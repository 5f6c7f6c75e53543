// The "core_ops" operation "tree": the value of a finite cost tree at a
// delay, and the witness that settles it against a limit: the topmost
// stopping cover when the value is at most the limit, else the greedy high
// path. The witness is re-checked before it is answered.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult tree(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
