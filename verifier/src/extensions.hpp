// The extension rules: inconsistent linear systems, sums of squares,
// singular Schur witnesses and stopping trees.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

namespace quorvatrine::verifier::extensions {}  // namespace quorvatrine::verifier::extensions
