// The Laplace operation of "core_ops": "laplace" builds the confluent Gram
// matrix of decaying exponentials at a node family in the power or the
// derivative convention, re-checks it entry by entry against the closed
// form, and answers it with its closed-form determinant.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult laplace(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
