// The Bernstein boundary proof of the positive-real filter certificates.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

namespace quorvatrine::verifier::bernstein {}  // namespace quorvatrine::verifier::bernstein
