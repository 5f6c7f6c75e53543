// e2e_seeds MODE OUTPUT TABLES...: writes seed inputs for a fuzz target from
// the end-to-end case tables in the directories TABLES, one file a distinct
// input, named by a hash of its bytes.
//
// Modes:
//   stdin      each case's standard input
//   documents  the documents each case hands the program and the expected
//              standard output of each case that has one
//   batch      the standard input of each "batch" case
//   triples    proof, goal and policy, framed as in a batch request: the
//              files of each "verify" case, those of each "inspect" case
//              (with an empty goal), and the requests of each "batch" case
// Inputs longer than 64 KiB are left out: they only slow the fuzzer down.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "case_table.hpp"

namespace {

constexpr std::size_t LONGEST_SEED = 65536;

std::string frame(std::string_view bytes) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((bytes.size() >> shift) & 0xFF);
  return out.append(bytes);
}

// The framed documents of each request of a batch input, without the
// command byte; stops at the first request that is not whole.
void add_batch_requests(std::string_view input, std::set<std::string>& seeds) {
  while (input.size() > 1) {
    input.remove_prefix(1);
    std::string request;
    for (int document = 0; document < 3; ++document) {
      if (input.size() < 4) return;
      std::size_t length = 0;
      for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(input[static_cast<std::size_t>(i)]);
      if (input.size() - 4 < length) return;
      request.append(input.substr(0, 4 + length));
      input.remove_prefix(4 + length);
    }
    seeds.insert(request);
  }
}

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
    std::fprintf(stderr, "usage: e2e_seeds stdin|documents|batch|triples OUTPUT TABLES...\n");
    return 2;
  }
  std::string_view mode = argv[1];
  std::filesystem::path output = argv[2];
  std::set<std::string> seeds;
  for (int i = 3; i < argc; ++i) {
    for (const auto& item : quorvatrine::testing::read_cases(argv[i])) {
      bool batch = !item.args.empty() && item.args[0] == "batch";
      if (mode == "stdin" || (mode == "batch" && batch)) seeds.insert(item.stdin_bytes);
      const std::vector<std::string>& files = item.argument_files;
      if (mode == "triples" && !item.args.empty()) {
        if (item.args[0] == "verify" && files.size() == 3) seeds.insert(frame(files[0]) + frame(files[1]) + frame(files[2]));
        if (item.args[0] == "inspect" && files.size() == 2) seeds.insert(frame(files[0]) + frame("") + frame(files[1]));
        if (batch) add_batch_requests(item.stdin_bytes, seeds);
      }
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
