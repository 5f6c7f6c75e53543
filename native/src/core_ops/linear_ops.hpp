// The linear-system operations of "core_ops".
//
// "linear" certifies the rank of a matrix, answers its certificate and a
// kernel basis and, given a right-hand side, a solution or an obstruction
// proving there is none; every part is re-checked before it is answered.
// "rank_check" checks a caller's rank certificate and "witness_check" a
// caller's solution, obstruction or negative-energy witness; a certificate or
// witness that does not hold is an answer ("verified": false), not a failure.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult linear(const json::Object& arguments);
OperationResult rank_check(const json::Object& arguments);
OperationResult witness_check(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
