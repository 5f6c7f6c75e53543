// The complex kernel operations of "profiles": Laplace Gram matrices of
// complex exponential families, grouped pole terms with their Taylor
// coefficients, and signed Pick matrices of real atoms at complex samples.
#pragma once

#include <span>

#include "exact_complex/laplace.hpp"
#include "exact_complex/poles.hpp"
#include "json.hpp"
#include "outcome.hpp"
#include "profiles/codec.hpp"
#include "signed_spectral.hpp"

namespace quorvatrine::profiles {

ModuleAnswer complex_laplace(const json::Object& arguments);
ModuleAnswer complex_poles(const json::Object& arguments);
ModuleAnswer complex_pick(const json::Object& arguments);

// {"frequency": [re, im], "multiplicity": 1..=12}; a non-object reads as
// all keys null.
Read<exact_complex::ComplexLaplaceNode> read_laplace_node(const json::Value& value);
// {"pole": [re, im], "coefficient": [re, im], "order": 1..=64}.
Read<exact_complex::ComplexPoleTerm> read_pole_term(const json::Value& value);
// {"pole": rational, "residue": rational}.
Read<signed_spectral::SpectralAtom> read_atom(const json::Value& value);

// Each term as {"coefficient": [re, im], "order": k, "pole": [re, im]}.
json::Value write_pole_terms(std::span<const exact_complex::ComplexPoleTerm> terms);

}  // namespace quorvatrine::profiles
