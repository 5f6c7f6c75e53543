// e2e_seeds MODE OUTPUT TABLES...: writes seed inputs for a fuzz target from
// the end-to-end case tables in the directories TABLES, one file a distinct
// input, named by a hash of its bytes.
//
// Modes:
//   stdin      each case's standard input
//   documents  the documents each case hands the program and the expected
//              standard output of each case that has one
//   batch      the standard input of each "batch" case
// Inputs longer than 64 KiB are left out: they only slow the fuzzer down.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_cases.hpp"

namespace {

constexpr std::size_t LONGEST_SEED = 65536;

std::string name_of(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "seed-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: e2e_seeds stdin|documents|batch OUTPUT TABLES...\n");
    return 2;
  }
  std::string_view mode = argv[1];
  std::filesystem::path output = argv[2];
  std::set<std::string> seeds;
  for (int i = 3; i < argc; ++i) {
    for (const auto& item : quorvatrine::testing::read_cases(argv[i])) {
      bool batch = !item.args.empty() && item.args[0] == "batch";
      if (mode == "stdin" || (mode == "batch" && batch)) seeds.insert(item.stdin_bytes);
      if (mode == "documents") {
        seeds.insert(item.documents.begin(), item.documents.end());
        if (!batch) seeds.insert(item.stdout_bytes);
      }
    }
  }
  std::filesystem::create_directories(output);
  std::size_t written = 0;
  for (const std::string& seed : seeds) {
    if (seed.empty() || seed.size() > LONGEST_SEED) continue;
    std::ofstream(output / name_of(seed), std::ios::binary) << seed;
    ++written;
  }
  std::printf("e2e_seeds: %zu %s seeds in %s\n", written, argv[1], output.c_str());
  return 0;
}
