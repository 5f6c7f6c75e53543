// The failure values of "core_ops": their texts, debug texts, and the kind
// that only the outermost type and variant choose.
#include <gtest/gtest.h>

#include <concepts>
#include <optional>
#include <string>

#include "core_ops/dispatch.hpp"
#include "core_ops/errors.hpp"
#include "error.hpp"
#include "gram_witness.hpp"
#include "inertia.hpp"
#include "schur_classify.hpp"
#include "solve.hpp"

namespace quorvatrine {
namespace {

using core_ops::error_kind;

// A failure type that states neither kind rows nor "no kind" is refused at
// compile time, so a forgotten row cannot pass as a failure without kind.
struct UndeclaredFailure {
  // A text by itself must not be enough to satisfy the concept.
  std::string message() const { return "undeclared"; }
};
// These checks run at compile time, so breaking one stops the build before any test starts.
static_assert(!OperationFailure<UndeclaredFailure>);
// The constructor itself must be constrained. If the refusal came only from inside its body, this
// trait would still answer true.
static_assert(!std::constructible_from<OperationError, UndeclaredFailure>);
// The accepted types guard the other direction: a concept that refused everything would satisfy
// the two assertions above.
static_assert(OperationFailure<MessageError> && OperationFailure<InvalidInput> && OperationFailure<IntegerTextError>);
static_assert(OperationFailure<WideError> && OperationFailure<EliminationError> && OperationFailure<InertiaError>);
static_assert(OperationFailure<SolveError> && OperationFailure<GramWitnessError> && OperationFailure<Error> &&
              OperationFailure<ShellError>);

// The stored failure keeps its own type behind the common interface. `get` answers a pointer when
// asked for exactly that type and null for another, so callers can recover the original value.
TEST(OperationError, KeepsTheTextAndTheConcreteType) {
  OperationError message = MessageError("list exceeds 24 entries");
  EXPECT_EQ(message.message(), "list exceeds 24 entries");
  ASSERT_NE(message.get<MessageError>(), nullptr);
  EXPECT_EQ(message.get<WideError>(), nullptr);

  OperationError wide = WideError::NonPositiveDenominator;
  EXPECT_EQ(wide.message(), "denominator must be positive");
  ASSERT_NE(wide.get<WideError>(), nullptr);
  EXPECT_EQ(*wide.get<WideError>(), WideError::NonPositiveDenominator);

  OperationError elimination = EliminationError::capacity(EliminationStep::RowScale);
  EXPECT_EQ(elimination.message(), EliminationError::capacity(EliminationStep::RowScale).message());
  EXPECT_EQ(*elimination.get<EliminationError>(), EliminationError::capacity(EliminationStep::RowScale));
  // The source is read again after the copy, so copying must leave its text intact.
  OperationError copy = elimination;
  EXPECT_EQ(copy.message(), elimination.message());
}

TEST(OperationError, KindTable) {
  struct Case {
    OperationError error;
    std::optional<ErrorKind> kind;
  };
  // A kind depends on the variant as well as the type: `WideError::Overflow` is a capacity
  // failure, while `NonPositiveDenominator` has no kind. Wrapping hides the inner kind unless the
  // outer type declares one. `InertiaError` does, so an elimination capacity failure inside it
  // becomes `CapacityIndependentRank`, not `CapacityElimination`; the same failure inside
  // `SolveError` has no kind.
  const Case cases[] = {
      {InvalidInput::empty_matrix(), ErrorKind::InvalidInput},
      {InvalidInput::expected_reduced_rational(), ErrorKind::InvalidInput},
      {IntegerTextError(IntegerTextError::Kind::PositiveOverflow), ErrorKind::CapacityInput},
      {IntegerTextError(IntegerTextError::Kind::NegativeOverflow), ErrorKind::CapacityInput},
      {IntegerTextError(IntegerTextError::Kind::InvalidDigit), ErrorKind::InvalidInput},
      {IntegerTextError(IntegerTextError::Kind::Empty), ErrorKind::InvalidInput},
      {WideError::Overflow, ErrorKind::CapacityArithmetic},
      {WideError::NonPositiveDenominator, std::nullopt},
      {WideError::DimensionMismatch, std::nullopt},
      {EliminationError::capacity(EliminationStep::SpanVerification), ErrorKind::CapacityElimination},
      {EliminationError::not_square(), std::nullopt},
      {EliminationError::insufficient_workspace(EliminationScratch::Integer, 6, 4), std::nullopt},
      {MessageError("generated certificate failed verification"), std::nullopt},
      {InertiaError::not_square(), ErrorKind::InvalidInput},
      {InertiaError::not_symmetric(), ErrorKind::InvalidInput},
      {InertiaError::arithmetic(WideError::Overflow), ErrorKind::CapacityArithmetic},
      {InertiaError::arithmetic(WideError::DivisionByZero), std::nullopt},
      {InertiaError::independent_rank(EliminationError::capacity(EliminationStep::RowScale)),
       ErrorKind::CapacityIndependentRank},
      {InertiaError::independent_rank(EliminationError::size_overflow()), std::nullopt},
      {InertiaError::insufficient_workspace(CongruenceScratch::Permutation, 4, 0), std::nullopt},
      {InertiaError::rejected(CongruenceRejection::rank_mismatch()), ErrorKind::CertificateRejected},
      // Only the outermost type decides: these wrap values that have a kind of their own.
      {SolveError::elimination(EliminationError::capacity(EliminationStep::RowScale)), std::nullopt},
      {SolveError::arithmetic(WideError::Overflow), std::nullopt},
      {SolveError::dimension_mismatch(), std::nullopt},
      {GramWitnessError::arithmetic(WideError::Overflow), std::nullopt},
      {ShellError::arithmetic(WideError::Overflow), std::nullopt},
      {Error::Overflow, std::nullopt},
  };
  // A mismatch does not stop the loop, so one run shows every wrong row, each identified by its
  // message.
  for (const Case& c : cases) EXPECT_EQ(c.error.kind(), c.kind) << c.error.message();
}

// Callers receive these texts word for word, so rewording one changes the visible answer.
TEST(OperationError, TextsOfTheNativeFailures) {
  const std::pair<IntegerTextError::Kind, const char*> integer_texts[] = {
      {IntegerTextError::Kind::Empty, "cannot parse integer from empty string"},
      {IntegerTextError::Kind::InvalidDigit, "invalid digit found in string"},
      {IntegerTextError::Kind::PositiveOverflow, "number too large to fit in target type"},
      {IntegerTextError::Kind::NegativeOverflow, "number too small to fit in target type"},
  };
  for (const auto& [kind, text] : integer_texts) EXPECT_EQ(IntegerTextError(kind).message(), text);
  // Covers the conversion from the integer parser's own failure value, which must keep the
  // direction of the overflow; the two directions have different texts.
  EXPECT_EQ(IntegerTextError::from(int128::ParseFailure::NegativeOverflow),
            IntegerTextError(IntegerTextError::Kind::NegativeOverflow));
  EXPECT_EQ(InvalidInput::empty_row().message(), "empty row");
  EXPECT_EQ(InvalidInput::ragged_matrix().message(), "ragged matrix");
}

// The two types have different debug forms: `InvalidInput` shows its message in quotes, while
// `IntegerTextError` shows the name of its variant and not its message.
TEST(DebugText, NativeFailureValues) {
  EXPECT_EQ(debug_text(InvalidInput::empty_matrix()), "InvalidInput(\"empty matrix\")");
  EXPECT_EQ(debug_text(InvalidInput::expected_reduced_rational()), "InvalidInput(\"expected reduced rational string\")");
  EXPECT_EQ(debug_text(InvalidInput::empty_row()), "InvalidInput(\"empty row\")");
  EXPECT_EQ(debug_text(InvalidInput::ragged_matrix()), "InvalidInput(\"ragged matrix\")");
  EXPECT_EQ(debug_text(IntegerTextError(IntegerTextError::Kind::InvalidDigit)), "IntegerTextError { kind: InvalidDigit }");
  EXPECT_EQ(debug_text(IntegerTextError(IntegerTextError::Kind::PositiveOverflow)),
            "IntegerTextError { kind: PositiveOverflow }");
  EXPECT_EQ(debug_text(IntegerTextError(IntegerTextError::Kind::Empty)), "IntegerTextError { kind: Empty }");
}

// An unknown name fails before any operation is chosen, so there is no operation name to put in
// front of the message.
TEST(Dispatcher, UnknownNamesHaveNeitherPrefixNorKind) {
  // Names are exact: case and blanks count.
  for (const char* name : {"Linear", "linear ", "", "Tree", "Jensen", "RANK_CHECK"}) {
    // The arguments are empty on purpose: the name alone must decide, whatever the object holds.
    auto outcome = core_ops::run_core_operation(name, json::Object{});
    ASSERT_FALSE(outcome.ok()) << name;
    // Comparing whole errors checks the text and the absence of a kind together.
    EXPECT_EQ(outcome.error(), native_error("Unknown finite core operation")) << name;
  }
}

// An empty matrix makes a known operation fail. The dispatcher puts "rank_check: " before "empty
// matrix" and must carry `InvalidInput` over when it builds the new error.
TEST(Dispatcher, FailuresArePrefixedAndKeepTheirKind) {
  auto outcome = core_ops::run_core_operation("rank_check", json::Object{{"matrix", json::Array{}}});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), NativeError("rank_check: empty matrix", ErrorKind::InvalidInput));
}

}  // namespace
}  // namespace quorvatrine
