// The response line: one compact JSON object and a line feed.
//
// Success is {"ok":value}; failure is {"error":message} with a second member
// "kind" when the failure has one. The line, line feed included, must fit
// the caller's buffer (RESPONSE_LIMIT bytes in the program); rendering stops
// at the first piece that does not fit, and the line becomes OVERSIZED_LINE.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "outcome.hpp"

namespace quorvatrine::response {

// Longest response line, line feed included, in bytes.
inline constexpr std::size_t RESPONSE_LIMIT = 524288;

inline constexpr std::string_view OVERSIZED_LINE = "{\"error\":\"Native result exceeds 512 KiB\"}\n";

// Renders the line of `outcome` into `buffer`; answers the bytes to write:
// the start of `buffer`, or OVERSIZED_LINE when the line does not fit.
std::string_view render(const NativeOutcome& outcome, std::span<char> buffer);

}  // namespace quorvatrine::response
