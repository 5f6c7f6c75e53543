// GoogleTest printers for the congruence, pencil, Sylvester and shell-ledger
// values: their debug texts.
#pragma once

#include <ostream>

#include "inertia.hpp"
#include "support/debug.hpp"

namespace quorvatrine {

inline void PrintTo(const Inertia& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const PivotBlock& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const CongruenceRejection& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const CongruenceVerdict& value, std::ostream* out) { *out << debug_text(value); }
inline void PrintTo(const InertiaError& value, std::ostream* out) { *out << debug_text(value); }

}  // namespace quorvatrine
