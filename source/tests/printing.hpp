// GoogleTest printers for library values: their debug texts, so a failed
// expectation shows the value by its declared names.
#pragma once

#include <ostream>

#include "elimination.hpp"
#include "solve.hpp"
#include "support/debug.hpp"
#include "wide.hpp"

namespace quorvatrine {

inline void PrintTo(const Rational128& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(WideError value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const EliminationError& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const RankRejection& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const RankVerdict& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const SolveError& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(SolveOutcome value, std::ostream* out) { *out << debug_text(value); }

}  // namespace quorvatrine
