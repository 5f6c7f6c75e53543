// One native request, from standard input to its module's outcome.
//
// A request is one JSON array of exactly three elements: the module name
// (a string), the operation name (a string) and the arguments, which must be
// an object to be dispatched. The checks run in this order, the first
// failure deciding the answer:
//   more than REQUEST_LIMIT bytes     "Request exceeds 256 KiB"
//   anything but such an array        "Invalid native request"
//   arguments that are no object      "Expected named arguments"
//   no module of that exact name      "Unknown native module"
// None of these carries a kind. The module entries get the operation name
// unexamined and answer the rest.
#pragma once

#include <cstddef>
#include <string_view>

#include "outcome.hpp"

namespace quorvatrine::request {

// Largest request accepted, in bytes.
inline constexpr std::size_t REQUEST_LIMIT = 262144;

// The outcome of the request text `input`, which may hold one byte more than
// REQUEST_LIMIT to show that the input was too long.
NativeOutcome answer(std::string_view input);

// The worker's body: reads standard input to its end, but never more than
// REQUEST_LIMIT + 1 bytes, and answers it. A read failure answers the
// operating system's error text.
NativeOutcome dispatch();

}  // namespace quorvatrine::request
