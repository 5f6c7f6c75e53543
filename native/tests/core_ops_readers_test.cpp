// The "core_ops" argument readers: accepted texts, which failure wins, the
// limits at and one past their edges, and the kinds the failures get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_ops/readers.hpp"

namespace quorvatrine::core_ops {
namespace {

// A text that fails to parse is recorded as a test failure and then read on as null. EXPECT rather
// than ASSERT is needed because ASSERT can only return from a void function.
json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// "message" or "message [kind]".
template <class T>
std::string failure_of(const Result<T, OperationError>& result) {
  // A kind is optional in the error, so an expected text without brackets also asserts that no
  // kind was set. "empty vector" passes only if the reader gave no kind, while "empty row
  // [invalid_input]" needs exactly that one.
  if (result.ok()) return "accepted";
  const OperationError& error = result.error();
  return error.message() + (error.kind() ? " [" + std::string(kind_text(*error.kind())) + "]" : "");
}

// n copies of `item` as a JSON array text.
std::string array_of(std::size_t n, const std::string& item) {
  // The item is pasted as it stands, so a string element has to bring its own quotes: array_of(2,
  // "\"x\"") gives ["x","x"], while array_of(0, "1") gives [].
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + item;
  return text + "]";
}

// These are 2^127 - 1 and -2^127, the ends of a signed 128-bit integer. The range is lopsided, so
// the first refused texts below end in 728 on the positive side and in 729 on the negative side.
constexpr const char* MAX_I128 = "170141183460469231731687303715884105727";
constexpr const char* MIN_I128 = "-170141183460469231731687303715884105728";

TEST(ExactRational, AcceptsSafeIntegersAndCanonicalTexts) {
  struct Case {
    std::string json;
    std::string text;
  };
  // A bare JSON number is taken only up to 2^53 - 1 in size, while a string may use the whole
  // 128-bit range. That is why 9007199254740992 is here in quotes and stands unquoted among the
  // refusals of the next test. The number -0 is read as 0, but the string "-0" is refused there.
  const Case cases[] = {
      {"0", "0"},
      {"-5", "-5"},
      {"-0", "0"},
      {"9007199254740991", "9007199254740991"},
      {"-9007199254740991", "-9007199254740991"},
      {R"("0")", "0"},
      {R"("3")", "3"},
      {R"("-7")", "-7"},
      {R"("1/2")", "1/2"},
      {R"("-1/2")", "-1/2"},
      {R"("9007199254740992")", "9007199254740992"},
      {std::string("\"") + MAX_I128 + "\"", MAX_I128},
      {std::string("\"") + MIN_I128 + "\"", MIN_I128},
      {std::string("\"1/") + MAX_I128 + "\"", std::string("1/") + MAX_I128},
  };
  for (const Case& c : cases) {
    auto value = parse_exact_rational(json_of(c.json));
    // The assertion ends the test at the first refused case, because the next line dereferences
    // the result and that needs a value.
    ASSERT_TRUE(value.ok()) << c.json << ": " << failure_of(value);
    EXPECT_EQ(to_string(*value), c.text) << c.json;
  }
}

TEST(ExactRational, RefusesEveryOtherFormWithItsMessageAndKind) {
  const std::string reduced = "expected reduced rational string [invalid_input]";
  const std::string digit = "invalid digit found in string [invalid_input]";
  const std::string empty = "cannot parse integer from empty string [invalid_input]";
  const std::string not_rational = "expected safe integer or reduced rational string";
  struct Case {
    std::string json;
    std::string failure;
  };
  // The cases also fix which fault is named when a text has several. "-2/-4" is both unreduced and
  // negative below the line, and the denominator wins. "+3" and "1/+2" count as unreduced, not as
  // bad digits, so a sign alone does not fail the digit check. Malformed digits and values out of
  // range differ in kind: invalid_input against capacity_input.
  const Case cases[] = {
      {R"("3/1")", reduced},
      {R"("2/4")", reduced},
      {R"("+3")", reduced},
      {R"("+1")", reduced},
      {R"("-0")", reduced},
      {R"("01")", reduced},
      {R"("007")", reduced},
      {R"("0/5")", reduced},
      {R"("1/+2")", reduced},
      {R"("-2/-4")", "denominator must be positive"},
      {R"("1/0")", "denominator must be positive"},
      {R"("1/-2")", "denominator must be positive"},
      {R"("1/2/3")", digit},
      {R"(" 1")", digit},
      {R"("1 ")", digit},
      {R"("1/x")", digit},
      {R"("1.50")", digit},
      {R"("1e400")", digit},
      {R"("-")", digit},
      {R"("+")", digit},
      {R"("")", empty},
      {R"("/2")", empty},
      {R"("1/")", empty},
      {std::string("\"") + "170141183460469231731687303715884105728\"",
       "number too large to fit in target type [capacity_input]"},
      {std::string("\"") + "-170141183460469231731687303715884105729\"",
       "number too small to fit in target type [capacity_input]"},
      {std::string("\"1/") + "170141183460469231731687303715884105728\"",
       "number too large to fit in target type [capacity_input]"},
      // The numerator's failure is reported before the denominator's.
      {R"("x/0")", digit},
      {"1.0", not_rational},
      {"1.50", not_rational},
      {"1e3", not_rational},
      {"1e400", not_rational},
      {"-0.0", not_rational},
      {"9007199254740992", not_rational},
      {"-9007199254740992", not_rational},
      {"18446744073709551616", not_rational},
      {"true", not_rational},
      {"null", not_rational},
      {"[]", not_rational},
      {"{}", not_rational},
  };
  // A text refused by the JSON parser would come back from json_of as null and yield the same
  // message as the last group of cases. The check inside json_of keeps such a mix-up from passing
  // unnoticed.
  for (const Case& c : cases) EXPECT_EQ(failure_of(parse_exact_rational(json_of(c.json))), c.failure) << c.json;
}

TEST(BoundedNonnegative, DigitsOnlyUpToTheLimit) {
  struct Case {
    std::string json;
    std::uint64_t limit;
    std::string failure;
  };
  // A value over the limit and a value that is no unsigned 64-bit integer get different messages.
  // 24 against 23 is named as exceeding the limit, but 18446744073709551616 is 2^64, one past
  // UINT64_MAX, and is reported as not being a nonnegative integer. Unlike the rational reader,
  // this one refuses -0.
  const Case cases[] = {
      {"0", 23, "accepted"},
      {"23", 23, "accepted"},
      {"24", 23, "integer exceeds 23"},
      {"18446744073709551615", UINT64_MAX, "accepted"},
      {"18446744073709551616", UINT64_MAX, "expected nonnegative integer"},
      {"-1", 23, "expected nonnegative integer"},
      {"-0", 23, "expected nonnegative integer"},
      {"1.5", 23, "expected nonnegative integer"},
      {"1.0", 23, "expected nonnegative integer"},
      {"1e1", 23, "expected nonnegative integer"},
      {R"("3")", 23, "expected nonnegative integer"},
      {"null", 23, "expected nonnegative integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(parse_bounded_nonnegative(json_of(c.json), c.limit)), c.failure) << c.json;
  }
  // These two readers take no limit argument, so the cases pin the ones built in: 23 still passes
  // as an index, and the multiplicity message names 24.
  EXPECT_EQ(*read_index_item(json_of("23")), 23u);
  EXPECT_EQ(failure_of(read_multiplicity_item(json_of("25"))), "integer exceeds 24");
}

TEST(RationalList, LengthThenElementsThenEmptiness) {
  struct Case {
    std::string json;
    std::size_t limit;
    std::string failure;
  };
  // 577 is one more than 24 times 24. An empty list is reported last, after the type and length
  // checks, and in a list with two bad elements the earlier one is named: "2/4" before "x".
  const Case cases[] = {
      {array_of(24, "\"1/3\""), 24, "accepted"},
      {array_of(25, "\"1/3\""), 24, "list exceeds 24 entries"},
      {array_of(577, "1"), 576, "list exceeds 576 entries"},
      // The length limit is tested before any element.
      {array_of(25, "\"x\""), 24, "list exceeds 24 entries"},
      {R"([1,"2/4","x"])", 24, "expected reduced rational string [invalid_input]"},
      {"[]", 24, "empty vector"},
      {"{}", 24, "expected list"},
      {"null", 24, "expected list"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(parse_rational_list(json_of(c.json), c.limit)), c.failure) << c.json.substr(0, 40);
  }
  // Three elements against a limit of 3 is the edge that must pass. Integers and strings may be
  // mixed on input, but the texts come back as strings throughout, so 0 becomes "0".
  auto list = parse_rational_list(json_of(R"([0,"-1/2",7])"), 3);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(json::to_text(json::Value(rational_texts(*list))), R"(["0","-1/2","7"])");
  EXPECT_EQ(failure_of(read_rational_list_item(json_of(array_of(25, "1")))), "list exceeds 24 entries");
}

TEST(RationalMatrix, FirstFailureInReadingOrder) {
  const std::string row24 = array_of(24, "1");
  const std::string row25 = array_of(25, "1");
  struct Case {
    std::string json;
    std::string failure;
  };
  // Several inputs carry two faults to fix the order. The outer length is tested before any row,
  // so 25 empty rows give the length message and not the empty row one. Rows are then read one by
  // one: the "x" in the second row is reported before the third row's extra column, and a row of
  // 25 is too long before it is ragged.
  const Case cases[] = {
      {"{}", "expected list"},
      {array_of(25, "[\"1\"]"), "list exceeds 24 entries"},
      {array_of(25, "[]"), "list exceeds 24 entries"},
      {"[]", "empty matrix [invalid_input]"},
      {"[1]", "expected list"},
      {"[" + row25 + "]", "list exceeds 24 entries"},
      {"[[]]", "empty row [invalid_input]"},
      {"[[],[\"x\"]]", "empty row [invalid_input]"},
      {R"([["1","2"],["3"]])", "ragged matrix [invalid_input]"},
      {R"([["1","2"],["3","4","5"]])", "ragged matrix [invalid_input]"},
      {R"([["1"],["x"],["1","2"]])", "invalid digit found in string [invalid_input]"},
      {R"([["1","2"],)" + row25 + "]", "list exceeds 24 entries"},
      {R"([["1"],"row"])", "expected list"},
      {R"([["1","2/4"],["3"]])", "expected reduced rational string [invalid_input]"},
      {array_of(24, row24), "accepted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(parse_rational_matrix(json_of(c.json))), c.failure) << c.json.substr(0, 60);
  }
  auto matrix = parse_rational_matrix(json_of(R"([["1","-2/3"],[0,"5"],["7",8]])"));
  ASSERT_TRUE(matrix.ok());
  EXPECT_EQ(matrix->rows, 3u);
  EXPECT_EQ(matrix->cols, 2u);
  // The arguments after the entries are the row width, the first row and the row past the last.
  // With width 2 and rows 0 to 3, the six entries come out as three pairs.
  EXPECT_EQ(json::to_text(json::Value(matrix_rows_text(matrix->entries, 2, 0, 3))),
            R"([["1","-2/3"],["0","5"],["7","8"]])");
  auto view = matrix_view(*matrix);
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(view->rows(), 3u);
  // Entries lie row by row, so row 0, column 1 is the second entry, -2/3.
  EXPECT_EQ(*view->get(0, 1), *Rational128::create(-2, 3));
}

TEST(MatrixRowsText, RangesWidthZeroAndOutOfRange) {
  std::vector<Rational128> entries = {Rational128::from_integer(1), Rational128::from_integer(2),
                                      *Rational128::create(-1, 2), Rational128::ZERO};
  // With width 0 there are no entries to fetch, yet the row count still holds: rows 0 to 3 give
  // three empty rows.
  EXPECT_EQ(json::to_text(json::Value(matrix_rows_text(entries, 0, 0, 3))), "[[],[],[]]");
  // Row 1 of width 2 covers entries 2 and 3, which are -1/2 and 0. On the next line start and end
  // coincide, so no row comes out.
  EXPECT_EQ(json::to_text(json::Value(matrix_rows_text(entries, 2, 1, 2))), R"([["-1/2","0"]])");
  EXPECT_EQ(json::to_text(json::Value(matrix_rows_text(entries, 2, 1, 1))), "[]");
  // Three rows of width 2 need six entries and only four exist.
  EXPECT_THROW((void)matrix_rows_text(entries, 2, 0, 3), InternalFault);
  // SIZE_MAX / 2 + 1 is half the range of size_t, so twice that width wraps to 0. A bound check on
  // the plain product would then find the end inside the four entries; the function has to notice
  // the overflow itself.
  EXPECT_THROW((void)matrix_rows_text(entries, SIZE_MAX / 2 + 1, 1, 2), InternalFault);
}

}  // namespace
}  // namespace quorvatrine::core_ops
