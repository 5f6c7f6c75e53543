// The arithmetic-function operations of "core_ops": "dirichlet" and
// "hyperbola".
//
// "dirichlet" convolves two sequences on 1..n (with an optional weighted
// sum of the convolution), or builds the Dirichlet inverse of one and
// re-checks it independently. "hyperbola" splits a weight sequence by the
// hyperbola method, answers the split beside the Moebius table, and
// re-checks u = 2e − t.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult dirichlet(const json::Object& arguments);
OperationResult hyperbola(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
