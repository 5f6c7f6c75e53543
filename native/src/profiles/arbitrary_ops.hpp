// The arbitrary-precision operations of "profiles": "arbitrary_ratio" fits a
// rational term ratio to integer samples and predicts the next term;
// "arbitrary_arithmetic" combines two big rationals or two big integers.
// Both run under one budget of "bits" (1 to 16384) and 100000 work units
// and answer the units left.
#pragma once

#include "json.hpp"
#include "outcome.hpp"

namespace quorvatrine::profiles {

ModuleAnswer arbitrary_ratio(const json::Object& arguments);
ModuleAnswer arbitrary_arithmetic(const json::Object& arguments);

}  // namespace quorvatrine::profiles
