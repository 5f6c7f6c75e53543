// The "core_ops" operation "tree": the value of a finite cost tree at a
// delay, and a witness deciding it against a limit: the topmost stopping
// cover if the value does not exceed the limit, otherwise the greedy high
// path. The witness is re-checked before it is answered.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult tree(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
