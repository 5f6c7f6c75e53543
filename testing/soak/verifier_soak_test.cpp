// Soak test of the proof verifier through the built program.
//
// Random command lines must exit 0 with one canonical document, 1 with the
// canonical error object, or 2 with the usage text alone or the canonical
// command-line error object (checked by output_forms.hpp). "inspect" and
// "verify" on worked examples with mutated or swapped documents must answer
// exactly what the library answers in process. Batches of such requests,
// some cut short, oversized or with unknown commands, must answer each whole
// request and end as the protocol says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.hpp"
#include "json.hpp"
#include "lib.hpp"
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

// ---- documents through "inspect" and "verify" ----

// Proof, goal and policy of one verification.
struct Triple {
  std::string proof, goal, policy;
};

// The worked examples beside the verifier's tests, each under its own policy
// or the printed default one.
std::vector<Triple> example_triples() {
  const std::filesystem::path fixtures = VERIFIER_FIXTURES;
  const std::string default_policy = read_fixture(std::filesystem::path(VERIFIER_CASES) / "expected/policy.json");
  std::vector<Triple> triples;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    std::string name = entry.path().filename().string();
    if (!name.ends_with("-proof.json")) continue;
    std::string stem = name.substr(0, name.size() - 11);
    std::filesystem::path policy = fixtures / (stem + "-policy.json");
    triples.push_back({read_fixture(entry.path()), read_fixture(fixtures / (stem + "-goal.json")),
                       std::filesystem::exists(policy) ? read_fixture(policy) : default_policy});
  }
  std::sort(triples.begin(), triples.end(), [](const Triple& a, const Triple& b) { return a.proof < b.proof; });
  if (triples.empty()) throw std::runtime_error("no worked examples");
  return triples;
}

// A worked example with some of its documents mutated or swapped.
class Triples {
 public:
  explicit Triples(unsigned seed) : examples_(example_triples()), mutator_(seed, documents(examples_), TOKENS) {}

  Triple next() {
    Triple triple = examples_[mutator_.pick(examples_.size())];
    for (std::string* document : {&triple.proof, &triple.goal, &triple.policy}) {
      switch (mutator_.pick(6)) {
        case 0: *document = mutator_.any_seed(); break;
        case 1:
        case 2:
          for (std::size_t n = 1 + mutator_.pick(3); n > 0; --n) mutator_.mutate(*document);
          break;
        default: break;
      }
    }
    return triple;
  }

  Mutator& mutator() { return mutator_; }

 private:
  static std::vector<std::string> documents(const std::vector<Triple>& triples) {
    std::vector<std::string> all;
    for (const Triple& t : triples) all.insert(all.end(), {t.proof, t.goal, t.policy});
    return all;
  }

  static inline const std::vector<std::string> TOKENS{
      "\n", "  ", ": ", ",\n", "\"", "[]", "{}", "null", "0", "-1", "1/2", "9007199254740992",
      "\"positiveByLdl\"", "\"rationalSymmetricMatrix\"", "\"premises\": ", "\"witness\": ", "\\u0000"};

  std::vector<Triple> examples_;
  Mutator mutator_;
};

// What the command line answers for an operation's result: the canonical
// document and 0, or the error object and 1.
std::pair<std::string, int> expected_answer(const verifier::Result<verifier::wire::Value>& result) {
  if (result.ok()) {
    verifier::Result<std::string> bytes = verifier::canonical_bytes(*result);
    if (bytes.ok()) return {*bytes, 0};
    return {*verifier::canonical_bytes(bytes.error().as_json()), 1};
  }
  return {*verifier::canonical_bytes(result.error().as_json()), 1};
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/quorvatrine-soak-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

class DocumentSoak : public ::testing::TestWithParam<unsigned> {};

TEST_P(DocumentSoak, InspectAndVerifyAnswerWhatTheLibraryAnswers) {
  Triples triples(GetParam());
  TempDir directory;
  for (int i = 0; i < 300; ++i) {
    Triple triple = triples.next();
    std::string proof = directory.write("proof.json", triple.proof);
    std::string goal = directory.write("goal.json", triple.goal);
    std::string policy = directory.write("policy.json", triple.policy);
    bool inspecting = triples.mutator().pick(3) == 0;
    ProcessRun run = inspecting ? run_program(VERIFIER_PROGRAM, {"inspect", proof, policy}, "", 1)
                                : run_program(VERIFIER_PROGRAM, {"verify", proof, goal, policy}, "", 1);
    auto [expected, status] = expected_answer(inspecting ? verifier::inspect(triple.proof, triple.policy)
                                                         : verifier::verify(triple.proof, triple.goal, triple.policy));
    SCOPED_TRACE(::testing::Message() << "case " << i << (inspecting ? " inspect" : " verify"));
    ASSERT_EQ(run.status, status) << run.out;
    ASSERT_EQ(run.out, expected);
    ASSERT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DocumentSoak, ::testing::Values(5u, 17u));

// ---- batches ----

std::string be32(std::size_t n) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  return out;
}

std::string frame(const std::string& bytes) { return be32(bytes.size()) + bytes; }

std::string cli_error(std::string_view message) {
  return *verifier::canonical_bytes(verifier::wire::Object{{"message", message}, {"phase", "cli"}, {"status", "input_error"}});
}

// Walks the batch input as the protocol reads it and the output beside it:
// every reply to a closed verification must be the status byte and frame of
// what the library answers, every reply to a conditional one a status byte
// and a frame holding a canonical document, and the batch must end with the
// exit status and trailing error object that the input calls for.
void check_batch(std::string_view input, const ProcessRun& run) {
  std::string_view output = run.out;
  EXPECT_EQ(run.err, "");
  auto expect_end = [&](int status, std::string_view trailer) {
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(output, trailer);
  };
  auto take = [&](std::size_t n) {
    std::string_view piece = input.substr(0, n);
    input.remove_prefix(piece.size());
    return piece;
  };
  for (int replies = 0; replies < 100; ++replies) {
    if (input.empty()) return expect_end(0, "");
    unsigned char command = static_cast<unsigned char>(take(1)[0]);
    if (command > 1) return expect_end(2, cli_error("unknown batch command"));
    std::string documents[3];
    for (std::string& document : documents) {
      if (input.size() < 4) return expect_end(2, cli_error("failed to fill whole buffer"));
      std::string_view length_bytes = take(4);
      std::size_t length = 0;
      for (char byte : length_bytes) length = length << 8 | static_cast<unsigned char>(byte);
      if (length > verifier::wire::MAX_WIRE_BYTES) return expect_end(2, cli_error("batch frame exceeds the wire limit"));
      if (input.size() < length) return expect_end(2, cli_error("failed to fill whole buffer"));
      document = std::string(take(length));
    }
    ASSERT_GE(output.size(), 5u) << "reply " << replies << " missing";
    std::size_t length = 0;
    for (char byte : output.substr(1, 4)) length = length << 8 | static_cast<unsigned char>(byte);
    ASSERT_GE(output.size() - 5, length) << "reply " << replies << " cut short";
    std::string_view reply = output.substr(0, 5 + length);
    output.remove_prefix(reply.size());
    if (command == 0) {
      auto [expected, status] = expected_answer(verifier::verify(documents[0], documents[1], documents[2]));
      ASSERT_EQ(reply, std::string(1, static_cast<char>(status)) + frame(expected)) << "reply " << replies;
    } else {
      ASSERT_TRUE(reply[0] == 0 || reply[0] == 1) << "reply " << replies;
      ASSERT_FALSE(canonical_document(reply.substr(5)).problem) << "reply " << replies;
    }
  }
  expect_end(0, "");
}

class BatchSoak : public ::testing::TestWithParam<unsigned> {};

TEST_P(BatchSoak, BatchesAnswerEachWholeRequestAndEndAsTheirInputSays) {
  Triples triples(GetParam());
  Mutator& random = triples.mutator();
  for (int i = 0; i < 150; ++i) {
    std::string input;
    std::size_t requests = random.pick(8) == 0 ? 101 + random.pick(3) : random.pick(5);
    for (std::size_t r = 0; r < requests; ++r) {
      Triple triple = requests > 100 ? Triple{} : triples.next();
      input += static_cast<char>(random.pick(12) == 0 ? random.pick(256) : random.pick(6) == 0 ? 1 : 0);
      for (const std::string* document : {&triple.proof, &triple.goal, &triple.policy}) input += frame(*document);
    }
    switch (random.pick(8)) {
      case 0: input.resize(random.pick(input.size() + 1)); break;          // ends inside a request
      case 1: input += std::string(1, '\0') + be32(verifier::wire::MAX_WIRE_BYTES + 1); break;  // oversized frame
      case 2: input += random.random_bytes(random.pick(16)); break;
      default: break;
    }
    ProcessRun run = run_program(VERIFIER_PROGRAM, {"batch"}, input, 1 + random.pick(8192));
    SCOPED_TRACE(::testing::Message() << "case " << i << ", " << requests << " requests, " << input.size() << " bytes");
    ASSERT_NO_FATAL_FAILURE(check_batch(input, run));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BatchSoak, ::testing::Values(3u, 29u));

}  // namespace
}  // namespace quorvatrine::testing
