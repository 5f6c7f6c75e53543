// The worker thread that does all the work of one request.
//
// `run` starts one thread with a STACK_SIZE stack (std::thread cannot ask
// for one), waits for it and answers its outcome. An exception that escapes
// the body is an internal fault: it is reported on standard error and never
// crosses into the caller, which gets "Native calculation failed", as it
// does when the thread cannot be started.
#pragma once

#include <cstddef>
#include <functional>

#include "outcome.hpp"

namespace quorvatrine::worker {

inline constexpr std::size_t STACK_SIZE = 33554432;

NativeOutcome run(const std::function<NativeOutcome()>& body);

}  // namespace quorvatrine::worker
