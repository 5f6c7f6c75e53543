// The exact complex operations of "profiles": one Gaussian arithmetic step,
// the adjoint and Gram matrix of a Gaussian matrix, exact complex linear
// systems, and the inertia of a Hermitian matrix through its real form.
#pragma once

#include "exact_complex/hermitian.hpp"
#include "json.hpp"
#include "outcome.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {

ModuleAnswer complex_arithmetic(const json::Object& arguments);
ModuleAnswer complex_gram(const json::Object& arguments);
ModuleAnswer complex_solve(const json::Object& arguments);
ModuleAnswer complex_inertia(const json::Object& arguments);

// {"negative", "positive", "realification", "verified": true, "zero"} of a
// Hermitian matrix: its real form factored by symmetric congruence, the
// certificate replayed, each count halved. "Hermitian inertia replay failed"
// when the replay rejects.
Read<json::Object> hermitian_inertia_report(const exact_complex::HermitianMatrix& matrix);

}  // namespace quorvatrine::profiles
