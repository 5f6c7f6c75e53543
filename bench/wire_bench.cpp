// The verifier's bounded canonical parse against SHA-256 over the same
// bytes: every input of a verification is hashed, so hashing is the floor
// that parsing is measured against. The documents are proof-shaped
// canonical JSON (steps with rule names, premise indices and small rational
// matrices) of at most 1 KiB, 64 KiB and 1 MiB.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

#include "lib.hpp"
#include "sha256_floor.hpp"

namespace quorvatrine::verifier::bench {
namespace {

wire::Value step(std::size_t position) {
  wire::Value::Array matrix;
  for (std::size_t i = 0; i < 4; ++i) {
    wire::Value::Array row;
    for (std::size_t j = 0; j < 4; ++j) {
      long numerator = static_cast<long>((position * 7 + i * 5 + j * 3) % 41) - 20;
      long denominator = 1 + static_cast<long>((position + i + 2 * j) % 3) * 2;
      row.emplace_back(denominator == 1 || numerator == 0 ? std::to_string(numerator)
                                                          : std::to_string(numerator) + "/" + std::to_string(denominator));
    }
    matrix.emplace_back(std::move(row));
  }
  wire::Value::Array premises;
  if (position > 0) premises.emplace_back(position - 1);
  return wire::Object{{"premises", std::move(premises)},
                      {"rule", "symmetricMatrix"},
                      {"witness", wire::Object{{"matrix", std::move(matrix)}}}};
}

// The canonical bytes of a document of `steps` steps; empty when it is
// beyond the wire limits.
std::string document(std::size_t steps) {
  wire::Value::Array all;
  for (std::size_t i = 0; i < steps; ++i) all.push_back(step(i));
  wire::Value root = wire::Object{{"format", "talvene-quorvatrine/benchmark-document"}, {"steps", std::move(all)}};
  Result<std::string> bytes = canonical_bytes(root);
  return bytes.ok() ? std::move(bytes).value() : std::string();
}

bool fits(const std::string& bytes, std::size_t limit) { return !bytes.empty() && bytes.size() <= limit; }

// The largest document of this shape within `limit` bytes.
std::string document_within(std::size_t limit) {
  std::size_t low = 1, high = 2;
  while (fits(document(high), limit)) high *= 2;
  while (high - low > 1) {
    std::size_t middle = (low + high) / 2;
    (fits(document(middle), limit) ? low : high) = middle;
  }
  return document(low);
}

const std::string& fixture(std::size_t limit) {
  static std::array<std::string, 3> documents{document_within(1024), document_within(65536),
                                              document_within(1048576)};
  return documents[limit == 1024 ? 0 : limit == 65536 ? 1 : 2];
}

void wire_parse(benchmark::State& state) {
  const std::string& bytes = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto parsed = wire::parse(bytes, wire::Limits::DEFAULT);
    if (!parsed.ok()) {
      state.SkipWithError(parsed.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void sha256(benchmark::State& state) {
  quorvatrine::bench::sha256_of(state, fixture(static_cast<std::size_t>(state.range(0))));
}

BENCHMARK(wire_parse)->Arg(1024)->Arg(65536)->Arg(1048576);
BENCHMARK(sha256)->Arg(1024)->Arg(65536)->Arg(1048576);

}  // namespace
}  // namespace quorvatrine::verifier::bench
