// quorvatrine-proof-verifier: the command line.
//
// Prints the default closed policies; any other command line gets the usage
// text on standard error and exit status 2.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "lib.hpp"

namespace {

namespace verifier = quorvatrine::verifier;

constexpr std::string_view USAGE =
    "Usage: quorvatrine-proof-verifier policy | optimum-policy | bounds-policy | conditional-policy\n"
    "       quorvatrine-proof-verifier inspect <proof.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify <proof.json> <goal.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify-conditional <proof.json> <sequent.json> <policy.json>\n";

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view command = argc == 2 ? argv[1] : "";
  verifier::wire::Value document;
  if (command == "policy") {
    document = verifier::default_policy();
  } else if (command == "optimum-policy") {
    document = verifier::optimum_policy();
  } else if (command == "bounds-policy") {
    document = verifier::bounds_policy();
  } else {
    write_all(2, USAGE);
    return 2;
  }
  verifier::Result<std::string> bytes = verifier::canonical_bytes(document);
  return bytes.ok() && write_all(1, *bytes) ? 0 : 2;
}
