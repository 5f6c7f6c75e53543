// The "core_ops" operation "pick": the signed Pick matrix of a signed
// spectral measure, given as strictly increasing poles with residues of any
// sign, at real samples off the poles; the matrix is re-derived from the
// resolvent before it is answered.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult pick(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
