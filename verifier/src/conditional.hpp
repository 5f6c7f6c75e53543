// Conditional derivations: the conditional policy, sequent, proof, registry
// and receipt, on top of the closed replay.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

namespace quorvatrine::verifier::conditional {}  // namespace quorvatrine::verifier::conditional
