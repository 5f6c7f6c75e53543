/*
 * Checks how JSON values become integers, lists, rows, models and named laws, and which exact
 * message a refused value gives. Most cases run from a JSON text through the local parse into a
 * reader, and outcome reduces the result to "ok" or the failure message. Because messages are
 * compared in full, rewording one in the readers breaks these tables. Values that were read are
 * compared separately, since "ok" says nothing about them.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core_ops/errors.hpp"
#include "json.hpp"
#include "laws/analytic.hpp"
#include "laws/dispatch.hpp"
#include "laws/readers.hpp"

namespace quorvatrine::laws {
namespace {

// Takes the value without looking at the error, so the texts given to it must be valid JSON. A
// case meant as a JSON string needs its own quotes: R"("5")" is a string, "5" a number.
json::Value parse(const std::string& text) { return json::parse(text).value(); }

// The reader's failure text, or "ok".
template <class T>
std::string outcome(const LawResult<T>& result) {
  return result.ok() ? "ok" : result.error().message();
}

TEST(LawsEntry, NamesAreExact) {
  // Changed case, a trailing blank and the empty name are all refused, so names are matched
  // without trimming or folding.
  for (const char* name : {"FIT", "fit ", "", "Analytic", "analytic "}) {
    ModuleAnswer answer = run_law_operation(name, json::Object{});
    ASSERT_EQ(answer.kind(), ModuleAnswer::Kind::Error) << name;
    EXPECT_EQ(answer.message(), "unknown native law operation") << name;
  }
}

TEST(ReadCanonicalInteger, Table) {
  struct Case {
    const char* json;
    const char* outcome;
  };
  // A text can be a good integer and still be refused: "05" and "-0" have values, but those print
  // as 5 and 0. The accepted range is uneven, ending in 727 above zero and 728 below. An unquoted
  // 5 fails because integers must arrive as strings.
  const Case cases[] = {
      {R"("5")", "ok"},
      {R"("-170141183460469231731687303715884105728")", "ok"},
      {R"("170141183460469231731687303715884105727")", "ok"},
      {R"("+5")", "noncanonical integer"},
      {R"("05")", "noncanonical integer"},
      {R"("00")", "noncanonical integer"},
      {R"("-0")", "noncanonical integer"},
      {R"("")", "cannot parse integer from empty string"},
      {R"("-")", "invalid digit found in string"},
      {R"("1.5")", "invalid digit found in string"},
      {R"(" 1")", "invalid digit found in string"},
      {R"("170141183460469231731687303715884105728")", "number too large to fit in target type"},
      {R"("-170141183460469231731687303715884105729")", "number too small to fit in target type"},
      // Read left to right: the overflow comes before the later bad digit.
      {R"("1701411834604692317316873037158841057280x")", "number too large to fit in target type"},
      {R"("17x01411834604692317316873037158841057280")", "invalid digit found in string"},
      {"5", "expected decimal strings"},
      {"null", "expected decimal strings"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read_canonical_integer(parse(c.json))), c.outcome) << c.json;
  // The minimum is checked by value as well, since its magnitude, 2^127, does not fit a positive
  // i128.
  EXPECT_EQ(*read_canonical_integer(parse(R"("-170141183460469231731687303715884105728")")), I128_MIN);
}

// Texts of every length up to 41 characters, of digits with an optional
// sign, leading zeros and now and then a stray character, read as a parse
// followed by a comparison with the value's own decimal text.
TEST(ReadCanonicalInteger, AgreesWithParseAndPrint) {
  // Parses, prints the value and accepts the text only if both are the same: "+5" parses to 5,
  // prints as "5" and so is noncanonical. The "= " prefix keeps a value from being mistaken for a
  // message.
  auto reference = [](const std::string& text) -> std::string {
    auto parsed = int128::parse_i128(text);
    if (!parsed) return outcome(LawResult<i128>(fail(IntegerTextError::from(parsed.error()))));
    return int128::to_decimal(*parsed) == text ? std::string("= ").append(text) : "noncanonical integer";
  };
  std::mt19937_64 random(12);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    // Of five equally likely draws, 0 gives a minus, 1 a plus and the other three no sign.
    if (const auto sign = random() % 5; sign < 2) text.push_back(sign == 0 ? '-' : '+');
    // 0 to 40 digits, while the largest i128 has 39, so empty, fitting and overflowing texts all
    // occur.
    const std::size_t digits = random() % 41;
    const bool zeros = random() % 4 == 0;
    for (std::size_t i = 0; i < digits; ++i) text += static_cast<char>('0' + (zeros && i < 2 ? 0 : random() % 10));
    // The test for an empty text must come before the remainder by its size, which would otherwise
    // divide by zero. The stray character may land on the sign or on any digit.
    if (random() % 16 == 0 && !text.empty()) text[random() % text.size()] = " x.-+"[random() % 5];
    // The value is built directly from the text, so the JSON parser plays no part in this
    // comparison.
    auto read = read_canonical_integer(json::Value(text));
    EXPECT_EQ(read.ok() ? std::string("= ").append(int128::to_decimal(*read)) : read.error().message(), reference(text))
        << text;
  }
}

TEST(IntegerTexts, AreTheCanonicalDecimalTexts) {
  // Includes both 64-bit limits and the value just beyond each, where a shortcut for small
  // integers would have to give way to full 128-bit printing.
  std::vector<i128> values{0, 1, -1, INT64_MAX, INT64_MIN, static_cast<i128>(INT64_MAX) + 1,
                           static_cast<i128>(INT64_MIN) - 1, I128_MAX, I128_MIN};
  std::mt19937_64 random(13);
  // Two draws fill 128 bits and a shift of 0 to 126 then varies the length. Without the shift
  // nearly all the values would have close to the maximum number of digits.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<i128>(static_cast<u128>(random()) << 64 | random()) >> (random() % 127));
  const json::Value texts = integer_texts(values);
  ASSERT_EQ(texts.as_array()->size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(*(*texts.as_array())[i].as_string(), int128::to_decimal(values[i]));
}

TEST(ReadNonnegative, Table) {
  struct Case {
    const char* json;
    const char* outcome;
  };
  // The form counts, not only the value: 3.0, 3e0 and -0 are refused although they equal
  // nonnegative integers. The upper limit is 2^64 - 1, and one more is refused.
  const Case cases[] = {
      {"0", "ok"},
      {"18446744073709551615", "ok"},
      {"18446744073709551616", "expected a nonnegative integer"},
      {"3.0", "expected a nonnegative integer"},
      {"3e0", "expected a nonnegative integer"},
      {"-1", "expected a nonnegative integer"},
      {"-0", "expected a nonnegative integer"},
      {R"("3")", "expected a nonnegative integer"},
      {"null", "expected a nonnegative integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read_nonnegative(parse(c.json))), c.outcome) << c.json;
  EXPECT_EQ(*read_nonnegative(parse("18446744073709551615")), UINT64_MAX);
}

TEST(ReadLists, FirstFailureDecides) {
  struct Case {
    const char* json;
    const char* list;
    const char* rows;
    const char* powers;
  };
  // In the third row the list reader stops at "x" and never reports the 5, which would give
  // another message. The fifth row has rows of one and two entries and still passes as rows, so
  // equal length is not required.
  const Case cases[] = {
      {"[]", "ok", "ok", "ok"},
      {"null", "expected an array", "expected an array", "expected an array"},
      {R"(["1","x",5])", "invalid digit found in string", "expected an array", "expected a nonnegative integer"},
      {R"([["1"],2])", "expected decimal strings", "expected an array", "expected a nonnegative integer"},
      {R"([["1"],["2","3"]])", "expected decimal strings", "ok", "expected a nonnegative integer"},
      {"[1,2]", "expected decimal strings", "expected an array", "ok"},
  };
  for (const Case& c : cases) {
    json::Value value = parse(c.json);
    EXPECT_EQ(outcome(read_integer_list(value)), c.list) << c.json;
    EXPECT_EQ(outcome(read_integer_rows(value)), c.rows) << c.json;
    EXPECT_EQ(outcome(read_powers(value)), c.powers) << c.json;
  }
}

TEST(ReadModel, KeysInOrderAndNoShapeCheck) {
  // A value that is not an object gets the same message as a missing matrix would, not one of its
  // own.
  EXPECT_EQ(outcome(read_model(parse(R"("model")"))), "expected an array");
  EXPECT_EQ(outcome(read_model(parse("7"))), "expected an array");
  EXPECT_EQ(outcome(read_model(parse(R"({"matrix":[["1"],2],"output":5})"))), "expected an array");
  EXPECT_EQ(outcome(read_model(parse(R"({"matrix":[],"output":[5]})"))), "expected decimal strings");
  EXPECT_EQ(outcome(read_model(parse(R"({"matrix":[],"output":[],"initial":["1"]})"))), "ok");
  // Rows of unequal length and a single output entry are read as they stand; whoever uses the
  // model cannot rely on matching sizes.
  auto model = read_model(parse(R"({"matrix":[["1","2"],["3"]],"output":["4"],"initial":[]})"));
  ASSERT_TRUE(model.ok());
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(model->matrix, (IntegerRows{{1, 2}, {3}}));
  EXPECT_EQ(model->output, (IntegerList{4}));
}

TEST(ReadNamedLaw, KeyIsTheSource) {
  json::Value laws = parse(R"({"b":["1"],"a":"x"})");
  const json::Object& object = *laws.as_object();
  // Members are visited in key order, not in written order, so the first one is a, whose value is
  // a string and not an array.
  auto first = read_named_law(*object.begin());
  EXPECT_EQ(outcome(first), "expected an array");
  auto second = read_named_law(*(object.begin() + 1));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->source, "b");
  EXPECT_EQ(second->taps, (IntegerList{1}));
}

TEST(DecodeHexByte, HighDigitFirst) {
  EXPECT_EQ(decode_hex_byte('0', '0'), 0x00);
  // Unequal digits show the order: 10 * 16 + 5 is 0xa5, while swapped digits would give 0x5a.
  EXPECT_EQ(decode_hex_byte('a', '5'), 0xa5);
  EXPECT_EQ(decode_hex_byte('f', 'f'), 0xff);
}

TEST(ReadStringValues, StopsAtTheFirstNonString) {
  EXPECT_EQ(outcome(read_string_values(parse(R"(["1",2,{}])"))), "expected string values");
  EXPECT_EQ(outcome(read_string_values(parse("{}"))), "expected an array");
  // An empty string is a valid entry and is kept.
  EXPECT_EQ(*read_string_values(parse(R"(["a",""])")), (std::vector<std::string>{"a", ""}));
}

}  // namespace
}  // namespace quorvatrine::laws
