// SHA-256 of a fixed text as a benchmark: the floor that parsing and
// writing the same bytes are measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>

namespace quorvatrine::bench {

inline void sha256_of(benchmark::State& state, const std::string& bytes) {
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

}  // namespace quorvatrine::bench
