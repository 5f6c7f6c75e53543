/*
 * Checks the macros that turn a list of variants into an error type with names, debug texts and,
 * in one form, messages. Part of the checking happens at compile time through static assertions;
 * the rest compares the generated tables with the written order and tries a kind outside the list.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "support/error_kit.hpp"
#include "support/result.hpp"

namespace quorvatrine {
namespace {

// A comma and escaped quotes inside a text must not split or shift the table.
QUORVATRINE_FIELDLESS_ERROR(SampleError,
                            (Empty, "nothing to read"),
                            (Unbalanced, "unbalanced \"(\", then more"),
                            (TooLong, "too long"));

// Declares names without messages, so the type must have no message() at all.
QUORVATRINE_FIELDLESS_NAMES(NamedError, Missing, Duplicate);

// Lets the absence of message() be tested as a false value instead of a compile error.
template <class E>
concept HasMessage = requires(const E& error) { error.message(); };

// The constants are constant expressions: they compare, switch and fail
// while compiling.
constexpr int code_of(SampleError error) {
  // Switching on kind() inside a constexpr function needs the constants and their kinds to be
  // usable while compiling.
  switch (error.kind()) {
    case SampleError::Kind::Empty: return 10;
    case SampleError::Kind::Unbalanced: return 20;
    case SampleError::Kind::TooLong: return 30;
  }
  return 0;
}
static_assert(code_of(SampleError::Unbalanced) == 20);
static_assert(SampleError::TooLong == SampleError::TooLong && !(SampleError::Empty == SampleError::TooLong));
// A failed Result can also be built and read at compile time.
static_assert(!Result<int, SampleError>(fail(SampleError::TooLong)).ok());
static_assert(Result<int, SampleError>(fail(SampleError::TooLong)).error() == SampleError::TooLong);
static_assert(NamedError::Duplicate.kind() == NamedError::Kind::Duplicate);
static_assert(HasMessage<SampleError> && !HasMessage<NamedError>);

TEST(FieldlessErrorKit, NamesMessagesAndDebugTextsFollowTheWrittenOrder) {
  struct Case {
    SampleError error;
    std::string_view name;
    std::string_view message;
  };
  const Case cases[] = {
      {SampleError::Empty, "Empty", "nothing to read"},
      {SampleError::Unbalanced, "Unbalanced", "unbalanced \"(\", then more"},
      {SampleError::TooLong, "TooLong", "too long"},
  };
  // A text split at its comma would change these sizes. The check stops the test before the rows
  // are compared.
  ASSERT_EQ(variant_names(SampleError::Kind{}).size(), std::size(cases));
  ASSERT_EQ(variant_messages(SampleError::Kind{}).size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Kinds count from 0 in the order written, which is what makes them usable as table positions.
    EXPECT_EQ(static_cast<std::size_t>(c.error.kind()), i) << c.name;
    EXPECT_EQ(variant_name(c.error.kind()), c.name);
    EXPECT_EQ(debug_text(c.error), c.name);
    EXPECT_EQ(c.error.message(), c.message) << c.name;
  }
}

TEST(FieldlessErrorKit, NamedOnlyTypeShowsItsVariantNames) {
  EXPECT_EQ(variant_names(NamedError::Kind{}), (std::array<std::string_view, 2>{"Missing", "Duplicate"}));
  EXPECT_EQ(debug_text(NamedError::Missing), "Missing");
  EXPECT_EQ(debug_text(NamedError::Duplicate), "Duplicate");
  EXPECT_NE(NamedError::Missing, NamedError::Duplicate);
}

TEST(FieldlessErrorKit, ValueOutsideTheDeclarationIsAnInternalFault) {
  // The declared kinds are 0 to 2, so 3 is the first value past the tables and must throw instead
  // of reading beyond them.
  const auto stray = static_cast<SampleError::Kind>(3);
  EXPECT_THROW((void)variant_message(stray), InternalFault);
  EXPECT_THROW((void)variant_name(stray), InternalFault);
}

}  // namespace
}  // namespace quorvatrine
