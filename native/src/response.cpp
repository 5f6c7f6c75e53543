/*
 * Writes an outcome piece by piece into a sink over the caller's buffer; the first refused piece
 * ends the attempt, and the fixed oversized line then replaces whatever part was already written.
 */
#include "response.hpp"

namespace quorvatrine::response {
namespace {

bool write_line(const NativeOutcome& outcome, json::Sink& sink) {
  if (outcome.ok()) {
    return sink.write("{\"ok\":") && json::write(*outcome, sink) && sink.write("}\n");
  }
  const NativeError& error = outcome.error();
  if (!sink.write("{\"error\":") || !json::write(json::Value(error.message()), sink)) return false;
  // The object is still open here, so an absent kind simply adds nothing.
  if (error.kind() && (!sink.write(",\"kind\":") || !json::write(json::Value(kind_text(*error.kind())), sink))) {
    return false;
  }
  return sink.write("}\n");
}

}  // namespace

std::string_view render(const NativeOutcome& outcome, std::span<char> buffer) {
  json::BufferSink sink(buffer);
  return write_line(outcome, sink) ? sink.text() : OVERSIZED_LINE;
}

}  // namespace quorvatrine::response
