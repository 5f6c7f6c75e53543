// The native program's JSON layer against SHA-256 of the same bytes: the
// parse of a request of the largest size accepted, a matrix of rational
// texts, and the rendering of an answer line of the same shape and size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "json.hpp"
#include "request.hpp"
#include "response.hpp"

namespace quorvatrine::native_bench {
namespace {

// Searches for the largest matrix whose request stays within the request limit, then times parsing
// that request and rendering an answer that holds the same matrix, with hashing as the yardstick
// for each. The inputs are built once, on first use, and shared by the benchmarks. Each benchmark
// reports bytes per second, so parsing and rendering can be set against hashing directly.
constexpr std::size_t WIDTH = 24;

// Row-major entries n/d of mixed lengths, "0" and "-7" to "-911/29".
std::vector<Rational128> entries(std::size_t rows) {
  std::vector<Rational128> values;
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < WIDTH; ++j) {
      // The remainder is cast to a signed type before 999 is subtracted, so numerators run from
      // -999 to 999 instead of wrapping; row 0, column 1 gives 11 - 999 = -988 over 1 + 3 = 4.
      auto numerator = static_cast<i128>((i * 37 + j * 11) % 1999) - 999;
      auto denominator = static_cast<i128>(1 + (i + 3 * j) % 31);
      values.push_back(Rational128::create(numerator, denominator).value());
    }
  }
  return values;
}

std::string request_with(std::size_t rows) {
  json::Object arguments{{"matrix", core_ops::matrix_rows_text(entries(rows), WIDTH, 0, rows)}};
  return R"(["core_ops","inertia",)" + json::to_text(arguments) + "]";
}

// The number of rows of the largest such request within the request limit.
std::size_t largest_rows() {
  static const std::size_t rows = [] {
    // Doubling stops when count rows fit and twice as many do not; a single row is taken to fit
    // without a test.
    std::size_t count = 1;
    while (request_with(count * 2).size() <= request::REQUEST_LIMIT) count *= 2;
    // Halving steps close the gap while count stays at a size that fits. If 100 rows were the
    // most, 64 would grow by 32 to 96, refuse 16 and 8, take 4 to reach 100, then refuse 2 and 1.
    for (std::size_t step = count / 2; step > 0; step /= 2) {
      if (request_with(count + step).size() <= request::REQUEST_LIMIT) count += step;
    }
    return count;
  }();
  return rows;
}

const std::string& request() {
  static const std::string text = request_with(largest_rows());
  return text;
}

// An answer of the same matrix, as a handler builds it.
const NativeOutcome& answer() {
  static const NativeOutcome outcome = [] {
    std::size_t rows = largest_rows();
    return NativeOutcome(json::Object{{"lower", core_ops::matrix_rows_text(entries(rows), WIDTH, 0, rows)},
                                      {"rank", rows},
                                      {"verified", true}});
  }();
  return outcome;
}

std::vector<char>& line_buffer() {
  static std::vector<char> buffer(response::RESPONSE_LIMIT);
  return buffer;
}

const std::string& answer_line() {
  // The string copies the rendered line, so later renders into the shared buffer leave it
  // unchanged.
  static const std::string line(response::render(answer(), line_buffer()));
  return line;
}

void native_json_parse(benchmark::State& state) {
  // Fetched before the loop, so the size search and the building of the text stay out of the
  // timing.
  const std::string& bytes = request();
  for (auto _ : state) {
    auto parsed = json::parse(bytes);
    if (!parsed.ok()) {
      state.SkipWithError("the request does not parse");
      return;
    }
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void native_json_render(benchmark::State& state) {
  const NativeOutcome& outcome = answer();
  std::vector<char>& buffer = line_buffer();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string_view line = response::render(outcome, buffer);
    size = line.size();
    benchmark::DoNotOptimize(line);
  }
  // A line as long as OVERSIZED_LINE is taken to be that fallback, and the run is marked as an
  // error.
  if (size == response::OVERSIZED_LINE.size()) state.SkipWithError("the answer does not fit the line");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}

void sha256_of(benchmark::State& state, const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
  unsigned length = 0;
  for (auto _ : state) {
    if (EVP_Digest(bytes.data(), bytes.size(), hash.data(), &length, EVP_sha256(), nullptr) != 1) {
      state.SkipWithError("SHA-256 failed");
      return;
    }
    benchmark::DoNotOptimize(hash);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void native_request_sha256(benchmark::State& state) { sha256_of(state, request()); }
void native_answer_sha256(benchmark::State& state) { sha256_of(state, answer_line()); }

BENCHMARK(native_json_parse);
BENCHMARK(native_request_sha256);
BENCHMARK(native_json_render);
BENCHMARK(native_answer_sha256);

}  // namespace
}  // namespace quorvatrine::native_bench
