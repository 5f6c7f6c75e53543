// The positive-real filter rules: the filter problem, its exact optimum
// certificate and its bounds certificate.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <string_view>

namespace quorvatrine::verifier::filter {

// Whether a rule is one of the three filter rules; the default closed policy
// leaves them out.
inline bool is_rule(std::string_view name) {
  return name == "positiveRealFilterProblem" || name == "positiveRealFilterOptimum" ||
         name == "positiveRealFilterBoundsV1";
}

}  // namespace quorvatrine::verifier::filter
