// Fails while an operation or a verifier command has no worked example:
//   docs_coverage --root DIR
// The operations are the names of the three request modules' tables, as the
// native program is built; an example covers one when its request names that
// module and operation. A verifier example covers the command that its first
// argument names. Every missing name is printed, module by module.
#include <cstdio>
#include <exception>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_examples.hpp"
#include "core_ops/dispatch.hpp"
#include "fixtures.hpp"
#include "json.hpp"
#include "laws/dispatch.hpp"
#include "profiles/dispatch.hpp"

namespace {

namespace docs = quorvatrine::testing::docs;
namespace json = quorvatrine::json;

// The verifier has no command table: these are the commands its command
// line accepts.
constexpr std::string_view VERIFIER_COMMANDS[] = {
    "policy", "optimum-policy", "bounds-policy", "conditional-policy",
    "inspect", "verify", "verify-conditional", "batch",
};

struct Covered {
  std::set<std::pair<std::string, std::string>> operations;  // (module, operation)
  std::set<std::string> commands;
};

// The module and operation a request names, when it is a three-element
// array that starts with two strings.
void add_request(std::string_view request, Covered& covered) {
  auto parsed = json::parse(request);
  if (!parsed.ok()) return;
  const json::Array* parts = parsed->as_array();
  if (!parts || parts->size() != 3) return;
  const std::string* module = (*parts)[0].as_string();
  const std::string* operation = (*parts)[1].as_string();
  if (module && operation) covered.operations.emplace(*module, *operation);
}

Covered covered_names(const std::filesystem::path& root) {
  Covered covered;
  for (const std::filesystem::path& file : docs::documentation_files(root)) {
    docs::Document document =
        docs::read_examples(file.generic_string(), quorvatrine::testing::read_fixture(root / file));
    for (const docs::Example& example : document.examples) {
      if (example.program == docs::Program::Native) {
        add_request(example.request, covered);
      } else if (!example.args.empty()) {
        covered.commands.insert(example.args.front());
      }
    }
  }
  return covered;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--root") {
    std::fprintf(stderr, "usage: docs_coverage --root DIR\n");
    return 2;
  }
  try {
    const Covered covered = covered_names(argv[2]);
    const std::pair<std::string_view, std::span<const std::string_view>> modules[] = {
        {"core_ops", quorvatrine::core_ops::operation_names()},
        {"profiles", quorvatrine::profiles::operation_names()},
        {"laws", quorvatrine::laws::operation_names()},
    };
    std::size_t names = 0, missing = 0;
    auto report = [&](std::string_view owner, const std::vector<std::string_view>& absent) {
      if (absent.empty()) return;
      std::printf("no example for %s:", std::string(owner).c_str());
      for (std::string_view name : absent) std::printf(" %s", std::string(name).c_str());
      std::printf("\n");
    };
    for (const auto& [module, operations] : modules) {
      std::vector<std::string_view> absent;
      for (std::string_view operation : operations) {
        ++names;
        if (!covered.operations.contains({std::string(module), std::string(operation)})) absent.push_back(operation);
      }
      missing += absent.size();
      report(module, absent);
    }
    std::vector<std::string_view> absent;
    for (std::string_view command : VERIFIER_COMMANDS) {
      ++names;
      if (!covered.commands.contains(std::string(command))) absent.push_back(command);
    }
    missing += absent.size();
    report("quorvatrine-proof-verifier", absent);
    std::printf("%zu of %zu operations and commands have an example\n", names - missing, names);
    return missing == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("FAIL %s\n", error.what());
    return 1;
  }
}
