// Independent checks of the byte forms the two programs write, for the soak
// test and the fuzz targets.
//
// Both checks read the bytes themselves, sharing no code with either
// program's JSON layer, so a fault in a program's writer is not hidden by
// the same fault in its reader. Each answers what is wrong, or nothing.
//
// native_line_problem: one response line of the native program: at most
// 524288 bytes, one compact JSON object (no white space, object keys in
// strictly ascending byte order, strict UTF-8, only the quotation mark, the
// backslash and codes below 32 escaped, the five short escapes where they
// exist and lowercase \u00xx otherwise), then exactly one line feed. The
// object is {"ok":value}, {"error":text} or {"error":text,"kind":kind} with
// one of the six kinds.
//
// canonical_document: the verifier's canonical form: two spaces of
// indentation per level, "key": value, keys in strictly ascending byte
// order, "[]" and "{}" for empty containers, null, integers without leading
// zeros (never "-0"), strings escaped exactly as above, and one final line
// feed. It also reports the depth of the deepest value, the number of values
// and whether every integer is safe (magnitude below 2^53) and fits 64 bits
// as the verifier reads integers, which together
// with the byte length decide whether the verifier's parse must accept the
// document under given limits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvatrine::testing {

inline constexpr std::size_t NATIVE_LINE_LIMIT = 524288;

std::optional<std::string> native_line_problem(std::string_view line);

struct CanonicalShape {
  // What breaks the canonical form; empty when the bytes are canonical.
  std::optional<std::string> problem;
  // The deepest value's nesting level (the root is level 0).
  std::size_t depth = 0;
  // Values read: the root, every element and every member value.
  std::size_t nodes = 0;
  // Every integer lies within +-(2^53 - 1).
  bool safe_integers = true;
  // Every integer fits a signed or an unsigned 64-bit integer.
  bool representable_integers = true;
};

CanonicalShape canonical_document(std::string_view bytes);

// The canonical document as the verifier accepts it as input: canonical,
// safe integers, and within the byte, depth and node limits.
bool canonical_within(std::string_view bytes, std::size_t max_bytes, std::size_t max_depth, std::size_t max_nodes);

}  // namespace quorvatrine::testing
