// Fuzzes `inspect` and `verify` on a proof, a goal and a policy document,
// framed in the input as batch mode frames them (frames.hpp).
//
// Every answer must encode to a canonical document: an inspection document
// or receipt with exactly its members, the digests of the exact input bytes
// and, for a receipt, the goal as its statement and no more work than the
// policy allows; or an error whose phase names the first input that failed,
// checked against the policy, goal and proof parsed on their own. A proof
// that verifies must also inspect.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frames.hpp"
#include "lib.hpp"
#include "output_forms.hpp"

namespace {

using namespace quorvatrine::verifier;

// The abort makes the fuzzer keep the input as a crash. The detail is printed with its length
// because a string_view need not end in a null character.
[[noreturn]] void stop(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// The canonical bytes of a document, checked independently.
void expect_canonical(const wire::Value& document) {
  Result<std::string> bytes = canonical_bytes(document);
  if (!bytes.ok()) stop("answer does not encode:", debug_text(bytes.error()));
  if (auto problem = quorvatrine::testing::canonical_document(*bytes).problem) stop("answer not canonical:", *problem);
}

void expect_error(const Result<wire::Value>& answer, const VerificationError& expected, const char* what) {
  if (answer.ok()) stop(what, "succeeded");
  if (!(answer.error() == expected)) stop(what, debug_text(answer.error()));
}

// The reference points into the document, so it is valid no longer than the document. Since `stop`
// does not return, a missing member, or a document that is no object, ends here.
const wire::Value& member(const wire::Value& document, std::string_view key) {
  const wire::Object* object = document.as_object();
  const wire::Value* value = object ? object->find(key) : nullptr;
  if (!value) stop("answer without member", key);
  return *value;
}

// Equal counts and each key found leave no room for an extra member, provided the keys are
// distinct: with five keys, a sixth member fails by size and a renamed one in `member`.
void expect_members(const wire::Value& document, const std::vector<std::string_view>& keys) {
  const wire::Object* object = document.as_object();
  if (!object || object->size() != keys.size()) stop("answer with other members");
  for (std::string_view key : keys) member(document, key);
}

void expect_text(const wire::Value& document, std::string_view key, std::string_view text) {
  if (member(document, key).as_string() != text) stop("answer member with another value:", key);
}

void check_inspection(const wire::Value& document, std::string_view proof, std::string_view policy) {
  expect_members(document, {"format", "graph", "policySha256", "proofSha256", "status"});
  expect_text(document, "format", "talvene-quorvatrine/proof-inspection-v1");
  expect_text(document, "status", "inspected");
  expect_text(document, "proofSha256", digest(proof));
  expect_text(document, "policySha256", digest(policy));
}

// registrySha256 is tested for presence alone; the other members are compared with a value or a
// range. The caller must pass the parse of this same goal text.
void check_receipt(const wire::Value& receipt, std::string_view proof, std::string_view goal, std::string_view policy,
                   const wire::Value& parsed_goal, const wire::Limits& limits) {
  expect_members(receipt, {"format", "goalSha256", "policySha256", "proofSha256", "registrySha256", "statement",
                           "status", "usedAssumptions", "verifierSourceSha256", "work"});
  expect_text(receipt, "format", "talvene-quorvatrine/verification-receipt-v1");
  expect_text(receipt, "status", "established");
  expect_text(receipt, "proofSha256", digest(proof));
  expect_text(receipt, "goalSha256", digest(goal));
  expect_text(receipt, "policySha256", digest(policy));
  expect_text(receipt, "verifierSourceSha256", verifier_digest());
  if (!(member(receipt, "statement") == parsed_goal)) stop("receipt statement differs from the goal");
  const std::optional<std::span<const wire::Value>> used = member(receipt, "usedAssumptions").as_array();
  if (!used || !used->empty()) stop("receipt with used assumptions");
  std::optional<__int128> work = member(receipt, "work").as_integer();
  // The negative case is excluded first, so the cast keeps the value. Under a limit of 1000, work
  // of 1000 passes and 1001 stops.
  if (!work || *work < 0 || static_cast<unsigned __int128>(*work) > limits.work) stop("receipt work beyond the policy");
}

void check(std::string_view proof, std::string_view goal, std::string_view policy) {
  Result<wire::Value> inspected = inspect(proof, policy);
  Result<wire::Value> verified = verify(proof, goal, policy);
  // Errors are encoded as well, and this comes before the policy test, so that answers under a
  // refused policy are covered before the early return.
  for (const Result<wire::Value>* answer : {&inspected, &verified})
    expect_canonical(answer->ok() ? answer->value() : answer->error().as_json());

  Result<wire::Policy> parsed_policy = wire::Policy::parse(policy);
  if (!parsed_policy.ok()) {
    expect_error(inspected, parsed_policy.error().in_phase("policy"), "inspection of a refused policy");
    expect_error(verified, parsed_policy.error().in_phase("policy"), "verification under a refused policy");
    return;
  }
  // Both documents are parsed under the policy's own limits, so one that exceeds them counts as
  // refused here too.
  const wire::Limits& limits = parsed_policy->limits;
  Result<wire::Value> parsed_proof = wire::parse(proof, limits);
  Result<wire::Value> parsed_goal = wire::parse(goal, limits);

  // A refused proof fixes the exact error. A proof that parses may still fail inspection, but then
  // in phase "inspect".
  if (!parsed_proof.ok()) {
    expect_error(inspected, parsed_proof.error().in_phase("proof"), "inspection of a refused proof");
  } else if (!inspected.ok() && inspected.error().phase() != "inspect") {
    stop("inspection failed outside its phase:", debug_text(inspected.error()));
  }
  if (inspected.ok()) check_inspection(*inspected, proof, policy);

  // The goal is tested before the proof: when both are refused, `verify` must report the goal.
  if (!parsed_goal.ok()) {
    expect_error(verified, parsed_goal.error().in_phase("goal"), "verification of a refused goal");
  } else if (!verified.ok()) {
    // The goal has parsed here, so phase "goal" means a failure beyond that parse. Phase "proof"
    // is allowed just for the proof's own parse error, and phase "replay" needs a proof that
    // parsed.
    std::string_view phase = verified.error().phase();
    if (phase != "goal" && phase != "proof" && phase != "replay") stop("verification failed in", phase);
    if (phase == "proof" && (parsed_proof.ok() || !(verified.error() == parsed_proof.error().in_phase("proof"))))
      stop("proof failure that its parse does not give:", debug_text(verified.error()));
    if (phase == "replay" && !parsed_proof.ok()) stop("replay of a refused proof:", debug_text(verified.error()));
  } else {
    check_receipt(*verified, proof, goal, policy, *parsed_goal, limits);
    // This also catches a verified proof whose parse is refused, because the checks above then
    // required inspection to fail.
    if (!inspected.ok()) stop("verified proof fails inspection:", debug_text(inspected.error()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes 00 00 00 02 68 69 give the proof "hi" and an empty goal and policy. The views point
  // into `data` and are used within this call alone.
  auto [proof, goal, policy] = fuzzing::frames<3>(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    check(proof, goal, policy);
  } catch (const std::exception& fault) {
    stop("internal fault:", fault.what());
  }
  return 0;
}
