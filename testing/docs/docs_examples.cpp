// Runs every worked example of the documentation against the built programs:
//   docs_examples --root DIR --native PROGRAM --verifier PROGRAM
// Prints each malformed block and each example whose output or exit status
// differs, then a count; exits 1 when anything failed or no example was
// found.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "console_examples.hpp"

int main(int argc, char** argv) {
  namespace docs = quorvatrine::testing::docs;
  std::string root;
  docs::Programs programs;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--root") root = argv[i + 1];
    if (option == "--native") programs.native = argv[i + 1];
    if (option == "--verifier") programs.verifier = argv[i + 1];
  }
  if (root.empty() || programs.native.empty() || programs.verifier.empty()) {
    std::fprintf(stderr, "usage: docs_examples --root DIR --native PROGRAM --verifier PROGRAM\n");
    return 2;
  }
  try {
    // The programs run from the root, so their paths must not be relative.
    programs.native = std::filesystem::absolute(programs.native);
    programs.verifier = std::filesystem::absolute(programs.verifier);
    docs::Report report = docs::check_documentation(root, programs);
    for (const std::string& failure : report.failures) std::printf("FAIL %s\n", failure.c_str());
    std::printf("%zu examples, %zu failures\n", report.examples, report.failures.size());
    return report.failures.empty() && report.examples > 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("FAIL %s\n", error.what());
    return 1;
  }
}
