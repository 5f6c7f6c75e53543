// Conditional derivations: the conditional policy, sequent, proof, registry
// and receipt, on top of the closed replay.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <string_view>

#include "wire.hpp"

namespace quorvatrine::verifier::conditional {

// The default conditional policy: no authorised hypotheses, the five
// conditional rules in byte order and the default closed policy.
inline wire::Value default_conditional_policy() {
  return wire::Object{{"allowedAssumptions", wire::Value::Array{}},
                      {"allowedRules", wire::Value::Array{"addLowerBounds", "assume", "closedReplay",
                                                          "positiveFromLowerBound", "weakenLowerBound"}},
                      {"closedPolicy", wire::default_policy()},
                      {"format", "talvene-quorvatrine/conditional-policy-v1"}};
}

// The conditional receipt of a conditional proof of the sequent under the
// conditional policy. Conditional derivations are not part of this build
// yet: it answers not_built().
inline Result<wire::Value> verify_conditional(std::string_view, std::string_view, std::string_view) {
  return not_built();
}

}  // namespace quorvatrine::verifier::conditional
