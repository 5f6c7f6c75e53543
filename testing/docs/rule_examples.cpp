// Runs the example proofs that the verifier's reference names for its rules:
//   docs_rules --root DIR --verifier PROGRAM
// A page under docs/ names an example with a line of exactly this form:
//   Example: [`rules/NAME`](examples/rules/NAME/) verifies with "status" "S".
// The directory docs/examples/rules/NAME holds proof.json, policy.json and
// goal.json, or sequent.json instead of goal.json for a conditional proof.
// The verifier must answer "verify" (or "verify-conditional") on those files
// with exit status 0 and the top-level "status" S. The test also fails while
// a rule of the closed registry or a conditional rule is used by no named
// example, a conditional proof counting the rules of the closed proofs its
// "closedReplay" steps embed, and while a directory under docs/examples/rules
// is named by no page. Every failure is printed, then a count.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console_examples.hpp"
#include "fixtures.hpp"
#include "lib.hpp"
#include "process.hpp"

namespace {

namespace docs = quorvatrine::testing::docs;
namespace verifier = quorvatrine::verifier;
namespace wire = quorvatrine::verifier::wire;

// A line that starts so is meant as an example line, so a slip in its form
// is reported instead of skipped.
constexpr std::string_view EXAMPLE_START = "Example: [`rules/";

// The name and status of a line of exactly the example form, or nothing:
//   Example: [`rules/NAME`](examples/rules/NAME/) verifies with "status" "S".
// NAME is made of a-z, 0-9 and "-", S of a-z and "_".
std::optional<std::pair<std::string, std::string>> parse_example(std::string_view line) {
  auto take = [&line](std::string_view text) {
    if (!line.starts_with(text)) return false;
    line.remove_prefix(text.size());
    return true;
  };
  auto word = [&line](auto allowed) {
    std::size_t length = 0;
    while (length < line.size() && allowed(line[length])) ++length;
    std::string_view taken = line.substr(0, length);
    line.remove_prefix(length);
    return std::string(taken);
  };
  auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!take(EXAMPLE_START)) return std::nullopt;
  std::string name = word([&](char c) { return lower_or_digit(c) || c == '-'; });
  if (name.empty() || !take("`](examples/rules/") || !take(name) || !take("/) verifies with \"status\" \"")) {
    return std::nullopt;
  }
  std::string status = word([](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
  if (status.empty() || line != "\".") return std::nullopt;
  return std::pair{std::move(name), std::move(status)};
}

struct Reference {
  std::string place;  // "page:line"
  std::string name;
  std::string status;
};

struct Run {
  int exit = -1;
  std::string status;  // the answer's top-level "status", if any
  std::string message;  // an error object's "message", if any
};

// The text of a member of an object, or nothing.
std::optional<std::string> text_member(const wire::Value& value, std::string_view key) {
  std::optional<std::string_view> text = verifier::rules::member(value, key).as_string();
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Adds the rule of every step of a proof text, closed or conditional, to
// `closed` and `conditional`. A text that does not parse adds nothing: its
// verification fails and says why.
void collect_rules(std::string_view text, bool is_conditional, std::set<std::string>& closed,
                   std::set<std::string>& conditional) {
  verifier::Result<wire::Value> proof = wire::parse(text, wire::Limits::DEFAULT);
  if (!proof.ok()) return;
  std::optional<std::span<const wire::Value>> steps = verifier::rules::member(*proof, "steps").as_array();
  if (!steps) return;
  for (const wire::Value& step : *steps) {
    std::optional<std::string> rule = text_member(step, "rule");
    if (!rule) continue;
    (is_conditional ? conditional : closed).insert(*rule);
    if (is_conditional && *rule == "closedReplay") {
      if (std::optional<std::string_view> embedded = verifier::rules::member(step, "proof").as_string())
        collect_rules(*embedded, false, closed, conditional);
    }
  }
}

std::vector<Reference> read_references(const std::filesystem::path& root, std::vector<std::string>& failures) {
  std::vector<Reference> references;
  for (const std::filesystem::path& file : docs::documentation_files(root)) {
    if (*file.begin() != "docs") continue;
    std::istringstream lines(quorvatrine::testing::read_fixture(root / file));
    std::string line;
    for (std::size_t number = 1; std::getline(lines, line); ++number) {
      if (!line.starts_with(EXAMPLE_START)) continue;
      const std::string place = file.generic_string() + ":" + std::to_string(number);
      std::optional<std::pair<std::string, std::string>> example = parse_example(line);
      if (!example) {
        failures.push_back(place + ": an example line not of the form "
                                   "Example: [`rules/NAME`](examples/rules/NAME/) verifies with \"status\" \"S\".");
        continue;
      }
      references.push_back({place, example->first, example->second});
    }
  }
  return references;
}

// Verifies one example directory, or names the files it lacks.
std::optional<Run> verify_example(const std::filesystem::path& directory, const std::string& shown,
                                  const std::string& program, std::set<std::string>& closed,
                                  std::set<std::string>& conditional, std::vector<std::string>& failures) {
  const bool is_conditional = std::filesystem::exists(directory / "sequent.json");
  const char* target = is_conditional ? "sequent.json" : "goal.json";
  bool complete = true;
  for (const char* file : {"proof.json", target, "policy.json"}) {
    if (std::filesystem::is_regular_file(directory / file)) continue;
    failures.push_back(shown + ": missing " + file);
    complete = false;
  }
  if (!complete) return std::nullopt;
  collect_rules(quorvatrine::testing::read_fixture(directory / "proof.json"), is_conditional, closed, conditional);
  const std::vector<std::string> args{is_conditional ? "verify-conditional" : "verify",
                                      (directory / "proof.json").string(), (directory / target).string(),
                                      (directory / "policy.json").string()};
  const quorvatrine::testing::ProcessRun process = quorvatrine::testing::run_program(program.c_str(), args, "", 65536);
  Run run{process.status, "", ""};
  verifier::Result<wire::Value> answer = wire::parse(process.out, wire::Limits::DEFAULT);
  if (answer.ok()) {
    run.status = text_member(*answer, "status").value_or("");
    run.message = text_member(*answer, "message").value_or("");
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root_option, program;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--root") root_option = argv[i + 1];
    if (option == "--verifier") program = argv[i + 1];
  }
  if (root_option.empty() || program.empty()) {
    std::fprintf(stderr, "usage: docs_rules --root DIR --verifier PROGRAM\n");
    return 2;
  }
  try {
    const std::filesystem::path root = std::filesystem::absolute(root_option);
    const std::filesystem::path examples = root / "docs" / "examples" / "rules";
    std::vector<std::string> failures;
    const std::vector<Reference> references = read_references(root, failures);

    std::set<std::string> closed, conditional;
    std::map<std::string, std::optional<Run>> runs;  // by directory name, each verified once
    for (const Reference& reference : references) {
      const std::string shown = "docs/examples/rules/" + reference.name;
      if (!runs.contains(reference.name))
        runs[reference.name] = verify_example(examples / reference.name, shown, program, closed, conditional, failures);
      const std::optional<Run>& run = runs[reference.name];
      if (!run || (run->exit == 0 && run->status == reference.status)) continue;
      std::string failure = reference.place + ": " + shown + " gives exit status " + std::to_string(run->exit) +
                            " and \"status\" \"" + run->status + "\", expected 0 and \"" + reference.status + "\"";
      if (!run->message.empty()) failure += ": " + run->message;
      failures.push_back(failure);
    }

    if (std::filesystem::is_directory(examples)) {
      std::set<std::string> unnamed;
      for (const auto& entry : std::filesystem::directory_iterator(examples))
        if (entry.is_directory() && !runs.contains(entry.path().filename().string()))
          unnamed.insert(entry.path().filename().string());
      for (const std::string& name : unnamed) failures.push_back("docs/examples/rules/" + name + ": named by no page");
    }
    for (const verifier::rules::Rule& row : verifier::rules::RULES)
      if (!closed.contains(std::string(row.name)))
        failures.push_back("no example proof uses the rule \"" + std::string(row.name) + "\"");
    for (const verifier::conditional::RuleRow& row : verifier::conditional::RULES)
      if (!conditional.contains(std::string(row.name)))
        failures.push_back("no example proof uses the conditional rule \"" + std::string(row.name) + "\"");

    for (const std::string& failure : failures) std::printf("FAIL %s\n", failure.c_str());
    std::printf("%zu example lines, %zu directories, %zu failures\n", references.size(), runs.size(),
                failures.size());
    return failures.empty() && !references.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::printf("FAIL %s\n", error.what());
    return 1;
  }
}
