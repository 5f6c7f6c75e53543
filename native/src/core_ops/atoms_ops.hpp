// The "core_ops" operation "atoms": a finite signed measure given as
// coordinates and masses, brought to its canonical support, re-checked, and
// answered with its Jordan masses.
#pragma once

#include "core_ops/errors.hpp"
#include "json.hpp"

namespace quorvatrine::core_ops {

OperationResult atoms(const json::Object& arguments);

}  // namespace quorvatrine::core_ops
