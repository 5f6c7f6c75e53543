// The error model: statuses, phases, the error object and the text forms.
#include <gtest/gtest.h>

#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

// Pins down how a verification error looks and behaves to its users. An error holds a status, a
// phase and a message; in_phase gives a copy in another phase, and the JSON, text and debug forms
// are all built from these three parts. The last test covers the early return through which a
// failed check leaves a function that returns a Result.
TEST(VerificationError, StatusTextsAndDebugNames) {
  const std::pair<Status, std::pair<std::string_view, std::string_view>> cases[] = {
      {Status::InvalidInput, {"invalid_input", "InvalidInput"}},
      {Status::Rejected, {"rejected", "Rejected"}},
      {Status::Unsupported, {"unsupported", "Unsupported"}},
      {Status::ResourceLimit, {"resource_limit", "ResourceLimit"}},
  };
  for (const auto& [status, texts] : cases) {
    EXPECT_EQ(as_str(status), texts.first);
    EXPECT_EQ(debug_text(status), texts.second);
  }
}

TEST(VerificationError, NewErrorsAreInReplayUntilMoved) {
  VerificationError error(Status::Rejected, "independent target mismatch");
  EXPECT_EQ(error.phase(), "replay");
  VerificationError moved = error.in_phase("goal");
  EXPECT_EQ(moved.phase(), "goal");
  EXPECT_EQ(moved.status(), Status::Rejected);
  EXPECT_EQ(moved.message(), "independent target mismatch");
  // in_phase leaves the error it is called on alone, so one error can be reported under different
  // phases.
  EXPECT_EQ(error.phase(), "replay");
}

TEST(VerificationError, EqualityIsStructural) {
  VerificationError a(Status::Unsupported, "unknown policy format");
  // Built from a string_view instead of a literal, to show that both ways give equal errors.
  VerificationError b(Status::Unsupported, std::string_view("unknown policy format"));
  EXPECT_EQ(a, b);
  // The phase takes part in equality, so tests that compare errors must use the right one.
  EXPECT_NE(a, a.in_phase("policy"));
  EXPECT_NE(a, VerificationError(Status::InvalidInput, "unknown policy format"));
  EXPECT_NE(a, VerificationError(Status::Unsupported, "unknown policy rule"));
}

TEST(VerificationError, ErrorObjectIsCanonical) {
  VerificationError error = VerificationError(Status::ResourceLimit, "wire byte budget exceeded").in_phase("proof");
  // The canonical form has its keys in sorted order, two spaces of indentation and a final
  // newline.
  EXPECT_EQ(*canonical_bytes(error.as_json()),
            "{\n"
            "  \"message\": \"wire byte budget exceeded\",\n"
            "  \"phase\": \"proof\",\n"
            "  \"status\": \"resource_limit\"\n"
            "}\n");
  EXPECT_EQ(*canonical_bytes(VerificationError(Status::Unsupported, "unknown policy format").in_phase("policy").as_json()),
            "{\n"
            "  \"message\": \"unknown policy format\",\n"
            "  \"phase\": \"policy\",\n"
            "  \"status\": \"unsupported\"\n"
            "}\n");
}

TEST(VerificationError, TextAndDebugForms) {
  VerificationError error = VerificationError(Status::ResourceLimit, "wire byte budget exceeded").in_phase("proof");
  EXPECT_EQ(error.text(), "resource_limit (proof): wire byte budget exceeded");
  EXPECT_EQ(debug_text(error),
            "VerificationError { status: ResourceLimit, phase: \"proof\", message: \"wire byte budget exceeded\" }");
}

// VERIFIER_TRY returns the error from this function at once, so the second check is not reached
// when the first fails, and 7 is returned only when both pass.
Result<int> first_failure(bool a, bool b) {
  VERIFIER_TRY(require(a, Status::InvalidInput, "first check"));
  VERIFIER_TRY(require(b, Status::Rejected, "second check"));
  return 7;
}

TEST(Require, TheFirstFailingCheckDecides) {
  EXPECT_EQ(*first_failure(true, true), 7);
  EXPECT_EQ(first_failure(false, false).error(), VerificationError(Status::InvalidInput, "first check"));
  EXPECT_EQ(first_failure(true, false).error(), VerificationError(Status::Rejected, "second check"));
  // Asking a successful result for its error throws, so callers have to test ok() first.
  EXPECT_THROW((void)first_failure(true, true).error(), InternalFault);
}

}  // namespace
}  // namespace quorvatrine::verifier
