// Fuzzes the verifier's canonical JSON parse.
//
// Whatever `wire::parse` accepts must re-encode to exactly the input bytes,
// and it must accept exactly the inputs that an independent check finds
// canonical, with safe integers and within the budgets. An accepted input is
// parsed again at its exact byte, depth and node counts, which must succeed,
// and with each count one lower, which must fail with that budget's error;
// a canonical input it refuses must fail for its integers alone.
// The closed policy reader runs on the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib.hpp"
#include "output_forms.hpp"

namespace {

using namespace quorvatrine::verifier;

[[noreturn]] void stop(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

void expect_failure(const Result<wire::Value>& parsed, std::string_view message, const char* what) {
  if (parsed.ok()) stop(what, "was accepted");
  if (parsed.error().message() != message) stop(what, debug_text(parsed.error()));
}

void check_boundaries(std::string_view input, const wire::Value& value,
                      const quorvatrine::testing::CanonicalShape& shape) {
  wire::Limits exact = wire::Limits::DEFAULT;
  exact.bytes = input.size();
  exact.depth = shape.depth;
  exact.nodes = shape.nodes;
  Result<wire::Value> again = wire::parse(input, exact);
  if (!again.ok()) stop("refused at its exact counts:", debug_text(again.error()));
  if (!(*again == value)) stop("parsed to another value at its exact counts");

  wire::Limits fewer = exact;
  --fewer.bytes;
  expect_failure(wire::parse(input, fewer), wire::WIRE_BYTE_BUDGET, "one byte over the budget");
  if (shape.depth > 0) {
    fewer = exact;
    --fewer.depth;
    expect_failure(wire::parse(input, fewer), wire::NESTING_BUDGET, "one level over the budget");
  }
  if (shape.nodes > 1) {
    fewer = exact;
    --fewer.nodes;
    expect_failure(wire::parse(input, fewer), wire::NODE_BUDGET, "one value over the budget");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  quorvatrine::testing::CanonicalShape shape = quorvatrine::testing::canonical_document(input);
  bool canonical = quorvatrine::testing::canonical_within(input, wire::MAX_WIRE_BYTES, wire::MAX_DEPTH, wire::MAX_NODES);

  Result<wire::Value> parsed = wire::parse(input, wire::Limits::DEFAULT);
  if (parsed.ok() != canonical) {
    stop(parsed.ok() ? "accepted, but not canonical:" : "refused a canonical document:",
         parsed.ok() ? shape.problem.value_or("an unsafe integer or a budget") : debug_text(parsed.error()));
  }
  if (parsed.ok()) {
    Result<std::string> bytes = wire::canonical_bytes(*parsed);
    if (!bytes.ok()) stop("accepted value does not encode:", debug_text(bytes.error()));
    if (*bytes != input) stop("accepted value re-encodes to other bytes");
    check_boundaries(input, *parsed, shape);
  } else {
    if (parsed.error().phase() != "replay") stop("parse failure outside the replay phase");
    // A canonical form within the budgets fails only for its integers: one
    // beyond 64 bits is no supported value, a wide one is refused by the scan.
    bool budgets_met = !shape.problem && shape.depth <= wire::MAX_DEPTH && shape.nodes <= wire::MAX_NODES;
    std::string_view expected =
        shape.representable_integers ? wire::UNSUPPORTED_VALUE : std::string_view("expected a supported JSON value");
    if (budgets_met && parsed.error().message() != expected)
      stop("wide integer refused with", debug_text(parsed.error()));
  }

  Result<wire::Policy> policy = wire::Policy::parse(input);
  if (policy.ok() && !parsed.ok()) stop("policy read from a refused document");
  return 0;
}
