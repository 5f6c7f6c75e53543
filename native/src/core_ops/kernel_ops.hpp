// The moment kernel operation of "core_ops": "kernel_energy" answers the
// exact energy of a signed measure against the polynomial kernel p(x·y) and,
// given a kernel matrix with a tolerance, whether the matrix stands in for
// that kernel and with which energy error budget.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult kernel_energy(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
