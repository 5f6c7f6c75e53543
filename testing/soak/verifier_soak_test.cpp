// Soak test of the proof verifier: random command lines through the built
// program. Each run must exit 0 with one canonical document, 1 with the
// canonical error object, or 2 with the usage text alone or the canonical
// command-line error object (checked by output_forms.hpp).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "mutator.hpp"
#include "output_forms.hpp"
#include "process.hpp"

namespace quorvatrine::testing {
namespace {

constexpr std::string_view USAGE =
    "Usage: quorvatrine-proof-verifier policy | optimum-policy | bounds-policy | conditional-policy\n"
    "       quorvatrine-proof-verifier inspect <proof.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify <proof.json> <goal.json> <policy.json>\n"
    "       quorvatrine-proof-verifier verify-conditional <proof.json> <sequent.json> <policy.json>\n";

// The members of a canonical document that is an object, or an empty list.
std::vector<std::string> keys_of(std::string_view document) {
  std::vector<std::string> keys;
  auto parsed = json::parse(document);
  if (const json::Object* object = parsed.ok() ? parsed->as_object() : nullptr)
    for (const json::Member& member : *object) keys.push_back(member.key);
  return keys;
}

// Exit 0 with one canonical document (or nothing, for a batch without
// input), 1 with an error object, 2 with the usage text alone or with the
// command-line error object.
void check_verifier(const std::vector<std::string>& args, const ProcessRun& run) {
  ASSERT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status;
  if (run.status == 2 && run.out.empty()) {
    EXPECT_EQ(run.err, USAGE);
    return;
  }
  if (args == std::vector<std::string>{"batch"} && run.status == 0 && run.out.empty()) return;
  EXPECT_EQ(run.err, "");
  CanonicalShape shape = canonical_document(run.out);
  ASSERT_FALSE(shape.problem) << *shape.problem << "\n" << run.out.substr(0, 400);
  if (run.status != 0) {
    EXPECT_EQ(keys_of(run.out), (std::vector<std::string>{"message", "phase", "status"})) << run.out;
  }
  if (run.status == 2) {
    EXPECT_NE(run.out.find("\"status\": \"input_error\""), std::string::npos) << run.out;
  }
}

const std::vector<std::string> COMMAND_WORDS{
    "policy", "optimum-policy", "bounds-policy", "conditional-policy", "batch", "inspect", "verify",
    "verify-conditional", "Policy", "", "-", "policy ", "verify\xff"};

TEST(VerifierSoak, RandomCommandLinesAnswerTheirDocumentOrUsage) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> seeds = COMMAND_WORDS;
  Mutator mutator(4242, seeds, seeds);
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> args;
    for (std::size_t n = mutator.pick(6); n > 0; --n) {
      std::string word = mutator.any_seed();
      if (mutator.pick(4) == 0) mutator.mutate(word);
      // Words are paths for the commands that take files: none of these exists.
      if (!args.empty() && mutator.pick(2)) word = "/nonexistent/" + word;
      args.push_back(word);
    }
    // An argument holds no zero byte.
    for (std::string& arg : args) arg.erase(std::remove(arg.begin(), arg.end(), '\0'), arg.end());
    ProcessRun run = run_program(VERIFIER_PROGRAM, args, "", 1);
    SCOPED_TRACE(::testing::Message() << "case " << i << ", " << args.size() << " arguments");
    ASSERT_NO_FATAL_FAILURE(check_verifier(args, run));
  }
}

}  // namespace
}  // namespace quorvatrine::testing
