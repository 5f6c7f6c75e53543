// The "profiles" argument codec: which texts each reader takes, the exact
// message of each refusal, which failure wins, and the answer forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arbitrary_precision/budget.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {
namespace {

// JSON text is parsed, handed to one reader and folded by outcome into a single string, either the
// shown value or "error: " and the message. Because whole strings are compared, an input with two
// faults also fixes which check runs first. The tests go from single texts through rationals,
// arrays and matrices to the readers that charge a work budget, and end with the writers. A test
// input that is not JSON is reported in json_of and then continues as a null value.
json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// The value's text through `show`, or the failure's message.
template <class T, class Show>
std::string outcome(const Read<T>& read, Show show) {
  // show runs only on a successful read, so it may use the value without checking.
  return read ? show(*read) : "error: " + read.error();
}

// Joins n copies with commas: three copies of "1" give "[1,1,1]", and n of 0 gives "[]". It builds
// the inputs one past the limit of 12.
std::string array_of(std::size_t n, const std::string& item) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + item;
  return text + "]";
}

// A wrong JSON type, a number that is too large or not whole, and a text that is too long all get
// this one message, so the cases cannot tell the reasons apart.
constexpr const char* DECIMAL = "error: expected a decimal string or safe JSON integer";

TEST(ProfileCodec, DecimalTextTakesBoundedStringsAndSafeIntegers) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // Numbers pass up to 2^53 - 1 on either side of zero and come out normalized, so -0 gives "0",
  // while 1.0 and 1e3 are refused for their form although their values are whole.
  const std::vector<Case> cases = {
      {"9007199254740991", "9007199254740991"},
      {"-9007199254740991", "-9007199254740991"},
      {"-0", "0"},
      {"0", "0"},
      {R"(" 1x")", " 1x"},  // taken unchanged: no trimming, no validation
      {"9007199254740992", DECIMAL},
      {"-9007199254740992", DECIMAL},
      {"99999999999999999999", DECIMAL},
      {"1.5", DECIMAL},
      {"1e3", DECIMAL},
      {"1.0", DECIMAL},
      {"true", DECIMAL},
      {"null", DECIMAL},
      {"[1]", DECIMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_decimal_text(json_of(c.json)), [](const std::string& s) { return s; }), c.expected)
        << c.json;
  }
  // The limit counts UTF-8 bytes: 8194 bytes pass, 8195 fail.
  std::string exact(8192, '1');
  exact += "\xc3\xa9";  // one two-byte character
  // The text holds 8193 characters in 8194 bytes. One more digit makes 8194 characters, so a limit
  // that counted characters would wrongly let the next case pass.
  EXPECT_TRUE(read_decimal_text(json::Value(exact)).ok());
  EXPECT_EQ(outcome(read_decimal_text(json::Value(exact + "1")), [](const std::string& s) { return s; }), DECIMAL);
}

TEST(ProfileCodec, IntegerTextsFailWithTheFirstFailingCharacter) {
  // Each text carries two outcomes because the readers part ways on a minus sign, which the
  // unsigned one refuses even in "-0", and on values above the signed maximum.
  struct Case {
    std::string text;
    std::string signed_outcome;
    std::string unsigned_outcome;
  };
  const std::string max_i = "170141183460469231731687303715884105727";
  const std::string min_i = "-170141183460469231731687303715884105728";
  const std::string max_u = "340282366920938463463374607431768211455";
  const std::string invalid = "error: ParseIntError { kind: InvalidDigit }";
  const std::string empty = "error: ParseIntError { kind: Empty }";
  const std::string pos = "error: ParseIntError { kind: PosOverflow }";
  const std::string neg = "error: ParseIntError { kind: NegOverflow }";
  // Thirty-nine nines already exceed both the signed and the unsigned limit, so in the long text
  // ending in x the overflow is met before the x is reached.
  const std::vector<Case> cases = {
      {"0", "0", "0"},
      {"+7", "7", "7"},
      {"007", "7", "7"},
      {"-0", "0", invalid},
      {"-1", "-1", invalid},
      {max_i, max_i, max_i},
      {min_i, min_i, invalid},
      {"170141183460469231731687303715884105728", pos, "170141183460469231731687303715884105728"},
      {"-170141183460469231731687303715884105729", neg, invalid},
      {max_u, pos, max_u},
      {"340282366920938463463374607431768211456", pos, pos},
      {"", empty, empty},
      {"+", invalid, invalid},
      {"-", invalid, invalid},
      {"--1", invalid, invalid},
      {" 1", invalid, invalid},
      {"1 ", invalid, invalid},
      {"1.0", invalid, invalid},
      {"\xd9\xa1", invalid, invalid},  // a non-ASCII digit
      // Left to right: an overflow met before the stray character wins.
      {"9999999999999999999999999999999999999999x", pos, pos},
      {"x9999999999999999999999999999999999999999", invalid, invalid},
  };
  for (const Case& c : cases) {
    auto show_signed = [](i128 v) { return int128::to_decimal(v); };
    auto show_unsigned = [](u128 v) { return int128::to_decimal(v); };
    EXPECT_EQ(outcome(read_i128(json::Value(c.text)), show_signed), c.signed_outcome) << c.text;
    EXPECT_EQ(outcome(read_u128(json::Value(c.text)), show_unsigned), c.unsigned_outcome) << c.text;
  }
  // A number that is not a safe integer is refused while its text is being taken, before any digit
  // is parsed, so the message is DECIMAL and not a parse error.
  EXPECT_EQ(outcome(read_i128(json_of("1.5")), [](i128 v) { return int128::to_decimal(v); }), DECIMAL);
}

TEST(ProfileCodec, RationalsSplitAtTheFirstSlashAndReduce) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // A whole result is shown without a denominator, so "6/3" gives "2". In "1/2/3" the denominator
  // text is "2/3", whose slash is the invalid digit. Zero and negative denominators share one
  // message.
  const std::vector<Case> cases = {
      {R"("2/4")", "1/2"},
      {R"("6/3")", "2"},
      {R"("-3/4")", "-3/4"},
      {R"("0/5")", "0"},
      {R"("+7")", "7"},
      {"-12", "-12"},
      {R"("1/0")", "error: NonPositiveDenominator"},
      {R"("1/-2")", "error: NonPositiveDenominator"},
      {R"("1/2/3")", "error: ParseIntError { kind: InvalidDigit }"},
      {R"("/2")", "error: ParseIntError { kind: Empty }"},
      {R"("3/")", "error: ParseIntError { kind: Empty }"},
      {R"(" 1")", "error: ParseIntError { kind: InvalidDigit }"},
      // The numerator's failure wins over the denominator's.
      {R"("x/")", "error: ParseIntError { kind: InvalidDigit }"},
      {R"("/x")", "error: ParseIntError { kind: Empty }"},
      {"1.5", DECIMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(read_rational(json_of(c.json)), [](const Rational128& q) { return to_string(q); }), c.expected)
        << c.json;
  }
}

TEST(ProfileCodec, ArraysAndBoundedIntegersNameTheirBounds) {
  // The reader returns a pointer, so the length is taken within the same expression, while the
  // value made by json_of is still alive.
  auto length = [](const json::Array* items) { return std::to_string(items->size()); };
  EXPECT_EQ(outcome(expect_array(json_of("[1,2]"), 2, 2), length), "2");
  EXPECT_EQ(outcome(expect_array(json_of("[]"), 0, 512), length), "0");
  // Both bounds are inclusive, and a wrong length and a value that is no array give the same
  // message.
  EXPECT_EQ(outcome(expect_array(json_of("[1]"), 2, 2), length), "error: expected an array with 2..=2 entries");
  EXPECT_EQ(outcome(expect_array(json_of("null"), 0, 512), length), "error: expected an array with 0..=512 entries");
  EXPECT_EQ(outcome(expect_array(json_of("{}"), 1, 4), length), "error: expected an array with 1..=4 entries");

  auto number = [](std::uint64_t n) { return std::to_string(n); };
  const std::string refused = "error: expected an integer in 4..=4096";
  // The form counts as well as the value: 4.0, 4e0 and the string "4" are all refused. The last
  // entry is 2^64, which must be refused and not wrap round to 0.
  for (const auto& [json, expected] : std::vector<std::pair<std::string, std::string>>{
           {"4", "4"}, {"4096", "4096"}, {"3", refused}, {"4097", refused}, {"-4", refused}, {"4.0", refused},
           {"4e0", refused}, {R"("4")", refused}, {"null", refused}, {"18446744073709551616", refused}}) {
    EXPECT_EQ(outcome(read_bounded_integer(json_of(json), 4, 4096), number), expected) << json;
  }
  // With the widest bounds the full 64-bit range passes, so the safe-integer limit of the decimal
  // readers does not apply here.
  EXPECT_EQ(outcome(read_bounded_integer(json_of("18446744073709551615"), 0, UINT64_MAX), number),
            "18446744073709551615");
  // These are 2^32 - 1, the largest value that fits, and 2^32, the first that does not.
  EXPECT_EQ(outcome(narrow_u32(4294967295U), number), "4294967295");
  EXPECT_EQ(outcome(narrow_u32(4294967296U), number), "error: TryFromIntError(())");
}

TEST(ProfileCodec, ListsStopAtTheFirstFailingEntry) {
  auto count = [](const std::vector<Rational128>& values) { return std::to_string(values.size()); };
  EXPECT_EQ(outcome(read_rational_list(json_of(R"(["1","2/4",3])"), 0, 3), count), "3");
  // Both entries are bad, and the message belongs to "1/0", so "x" has no say in the outcome.
  EXPECT_EQ(outcome(read_rational_list(json_of(R"(["1/0","x"])"), 0, 3), count), "error: NonPositiveDenominator");
  EXPECT_EQ(outcome(read_rational_list(json_of(R"([1,2,3,4])"), 0, 3), count),
            "error: expected an array with 0..=3 entries");
  auto integers = [](const std::vector<i128>& values) { return std::to_string(values.size()); };
  // The integer list has no fraction form, so the slash counts as an invalid digit.
  EXPECT_EQ(outcome(read_integer_list(json_of(R"(["1/2"])"), 1, 2), integers),
            "error: ParseIntError { kind: InvalidDigit }");
}

TEST(ProfileCodec, MatricesCheckRowsInOrder) {
  // Shows the dimensions and then the flat entries, which lie row after row: a 2x2 matrix lists
  // its first row before its second.
  auto shape = [](const ProfileMatrix<Rational128>& m) {
    std::string text = std::to_string(m.rows);
    text.append("x").append(std::to_string(m.cols)).append(":");
    for (const Rational128& q : m.entries) text.append(" ").append(to_string(q));
    return text;
  };
  struct Case {
    std::string json;
    std::string expected;
  };
  // The first row fixes the width, so a shorter second row is refused with the bounds 3..=3 and
  // not 1..=12. Rows and columns are each limited to 12, and an empty outer array or an empty
  // first row is refused too.
  const std::vector<Case> cases = {
      {R"([["1","2/4"],[3,"-1"]])", "2x2: 1 1/2 3 -1"},
      {R"([["1","2","3"]])", "1x3: 1 2 3"},
      {R"([["1","2","3"],["4"]])", "error: expected an array with 3..=3 entries"},
      // An element error of row 1 is met before the ragged row 2.
      {R"([["1","x","3"],["4"]])", "error: ParseIntError { kind: InvalidDigit }"},
      {R"([])", "error: expected an array with 1..=12 entries"},
      {R"([[]])", "error: expected an array with 1..=12 entries"},
      {array_of(13, "[1]"), "error: expected an array with 1..=12 entries"},
      {array_of(1, array_of(13, "1")), "error: expected an array with 1..=12 entries"},
      {"null", "error: expected an array with 1..=12 entries"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read_rational_matrix(json_of(c.json)), shape), c.expected) << c.json;
  auto first = [](const ProfileMatrix<i128>& m) { return int128::to_decimal(m.entries[0]); };
  EXPECT_EQ(outcome(read_integer_matrix(json_of(R"([["-5"]])")), first), "-5");
  EXPECT_EQ(outcome(read_integer_matrix(json_of(R"([["1/2"]])")), first), "error: ParseIntError { kind: InvalidDigit }");
}

TEST(ProfileCodec, GaussiansArePairsOfRationals) {
  // The matrix is shown through the writer, so these cases check the round trip, including that
  // the numbers 0 and -1 come back as strings.
  auto show = [](const ProfileMatrix<exact_complex::GaussianRational>& m) {
    return json::to_text(write_gaussian_matrix(m.entries, m.cols));
  };
  EXPECT_EQ(outcome(read_gaussian_matrix(json_of(R"([[["1","2/4"],[0,-1]]])")), show), R"([[["1","1/2"],["0","-1"]]])");
  EXPECT_EQ(outcome(read_gaussian_matrix(json_of(R"([[["1"]]])")), show), "error: expected an array with 2..=2 entries");
  EXPECT_EQ(outcome(read_gaussian_matrix(json_of(R"([[["1","1/0"]]])")), show), "error: NonPositiveDenominator");
  // The real part is read before the imaginary part.
  EXPECT_EQ(outcome(read_gaussian(json_of(R"(["x","1/0"])")), [](const auto&) { return std::string(); }),
            "error: ParseIntError { kind: InvalidDigit }");
}

TEST(ProfileCodec, BigReadersChargeTheBudgetAndRenderItsErrors) {
  using arbitrary_precision::ArbitraryBudget;
  // remaining is also checked for failed reads, since work charged before a failure is not given
  // back.
  struct Case {
    std::uint64_t bits;
    std::string json;
    std::string expected;
    std::uint64_t remaining;
  };
  // Each part costs its length, an empty one costs 1, and building the fraction costs 1. So "2/4"
  // costs 1 + 1 + 1, and -6 costs 2 for itself, 1 for the implied denominator and 1 for building.
  // "300" stops after its own 3 because it needs nine bits, and 1.5 is refused before anything is
  // charged.
  const std::vector<Case> cases = {
      {8, R"("2/4")", "1/2", 100000 - 3},
      {8, R"("300")", "error: Arithmetic(Capacity)", 100000 - 3},
      {8, R"("1/0")", "error: Arithmetic(DivisionByZero)", 100000 - 3},
      {8, R"("x")", "error: Arithmetic(InvalidInteger)", 100000 - 1},
      {8, R"("1/2/3")", "error: Arithmetic(InvalidInteger)", 100000 - 4},
      {8, R"("/2")", "error: Arithmetic(InvalidInteger)", 100000 - 1},
      {8, "-6", "-6", 100000 - 4},
      {8, "1.5", DECIMAL, 100000},
  };
  for (const Case& c : cases) {
    // A fresh budget for each case keeps one case's charges out of the next one's remainder.
    ArbitraryBudget budget = *ArbitraryBudget::create(c.bits, 100000);
    auto read = read_big_rational(budget, json_of(c.json));
    EXPECT_EQ(outcome(read, [](const arbitrary_precision::BigRational& q) { return q.to_string(); }), c.expected)
        << c.json;
    EXPECT_EQ(budget.remaining_work(), c.remaining) << c.json;
  }
  // Only 2 units are available, so the three-character "1/2" runs out of work before its slash is
  // looked at. That refusal takes nothing from the budget, which is why "12" can still be read
  // with the same 2 units.
  ArbitraryBudget budget = *ArbitraryBudget::create(64, 2);
  auto show = [](const arbitrary_precision::BigInteger& n) { return n.to_string(); };
  EXPECT_EQ(outcome(read_big_integer_sample(budget, json_of(R"("1/2")")), show), "error: WorkLimitExceeded");
  EXPECT_EQ(outcome(read_big_integer_sample(budget, json_of(R"("12")")), show), "12");
  // With enough work the same text gets as far as parsing and fails for its slash instead.
  budget = *ArbitraryBudget::create(64, 100);
  EXPECT_EQ(outcome(read_big_integer_sample(budget, json_of(R"("1/2")")), show), "error: Arithmetic(InvalidInteger)");
}

TEST(ProfileCodec, WritersAndTheReplayCheck) {
  EXPECT_EQ(json::to_text(write_rational(Rational128::from_integer(5))), R"("5")");
  EXPECT_EQ(json::to_text(write_rational(*Rational128::create(-3, 4))), R"("-3/4")");
  EXPECT_EQ(json::to_text(write_rational(Rational128::ZERO)), R"("0")");
  EXPECT_EQ(json::to_text(write_rational_pair(Rational128::ONE, *Rational128::create(1, 2))), R"(["1","1/2"])");
  const std::vector<Rational128> entries = {Rational128::ONE, Rational128::ZERO, *Rational128::create(-1, 3),
                                            Rational128::from_integer(7)};
  // The writer is given only the width, and the number of rows follows from the entries: four
  // entries make two rows at width 2 and one row at width 4.
  EXPECT_EQ(json::to_text(write_matrix(entries, 2)), R"([["1","0"],["-1/3","7"]])");
  EXPECT_EQ(json::to_text(write_matrix(entries, 4)), R"([["1","0","-1/3","7"]])");
  const std::vector<exact_complex::GaussianRational> gaussians = {{Rational128::ONE, *Rational128::create(-1, 2)},
                                                                 {Rational128::ZERO, Rational128::from_integer(3)}};
  EXPECT_EQ(json::to_text(write_gaussian_matrix(gaussians, 1)), R"([[["1","-1/2"]],[["0","3"]]])");
  EXPECT_TRUE(require_replay(true).ok());
  auto rejected = require_replay(false);
  // Stops here if the replay was accepted, because a successful result has no error to read.
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error(), "profile replay rejected its constructed result");
  // A failed read becomes an answer whose message is the failure's text, with nothing added.
  EXPECT_EQ(module_answer(fail(std::string("InvalidDomain"))).message(), "InvalidDomain");
}

}  // namespace
}  // namespace quorvatrine::profiles
