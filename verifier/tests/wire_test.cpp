// Canonical JSON: the byte form, the bounded parse with its order of checks,
// the value scan, and the accessors.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::wire {
namespace {

// "ok", or the status and message of the failure (which is always in the
// phase "replay").
template <class T>
std::string outcome(const Result<T>& result) {
  if (result.ok()) return "ok";
  // Every failing case that goes through this helper also checks the phase, so the tables below
  // list only status and message.
  EXPECT_EQ(result.error().phase(), "replay");
  return std::string(as_str(result.error().status())) + ": " + std::string(result.error().message());
}

using testing::with_budgets;

// The canonical document of `levels` arrays around the canonical text
// `inside` (a scalar or "[]").
std::string nested_document(std::size_t levels, const std::string& inside) {
  // Each level adds two blanks of indentation, so nested_document(2, "1") is "[\n  [\n    1\n
  // ]\n]\n", with the scalar at depth 2.
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += std::string(2 * i, ' ') + "[\n";
  text += std::string(2 * levels, ' ') + inside + "\n";
  // The test decrements before the body runs, so i goes from levels - 1 down to 0 and the unsigned
  // counter never wraps inside the loop.
  for (std::size_t i = levels; i-- > 0;) text += std::string(2 * i, ' ') + "]\n";
  return text;
}

Value nested_value(std::size_t levels, Value inside) {
  // Each round wraps the value once more, so `inside` ends at depth `levels`; nested_value(2, 1)
  // is [[1]].
  for (std::size_t i = 0; i < levels; ++i) inside = Value(Value::Array{std::move(inside)});
  return inside;
}

// The innermost 1 sits at depth `levels`, as it does in nested_value, but every container on the
// way is an object with one key.
Value nested_object(std::size_t levels) {
  Value inside = 1;
  for (std::size_t i = 0; i < levels; ++i) inside = Object{{"k", std::move(inside)}};
  return inside;
}

// Tests compare the whole text, so a change to a status name or to the wording of a message shows
// up as a failure.
const std::string NOT_CANONICAL = "invalid_input: wire input is not canonical JSON";
const std::string UNSUPPORTED = "invalid_input: expected a supported JSON value";

struct ParseCase {
  const char* name;
  std::string input;
  std::string expected;
};

// The groups follow the order in which failures win. Text that cannot be read, a repeated key
// included, is unsupported even when its layout is wrong too. Trailing data is reported before an
// unsafe integer, and an unsafe integer before a layout that is not canonical. Blanks after the
// value, such as a second line feed or a carriage return, are a matter of form and not trailing
// data.
TEST(Parse, CanonicalAndNonCanonicalInputs) {
  // Integers have two bounds. One that fits in 64 bits, signed or unsigned, is read and then
  // refused by the value scan when it lies beyond 9007199254740991 either way; one that does not
  // fit, such as 18446744073709551616, already fails as unsupported syntax.
  const ParseCase cases[] = {
      {"empty object", "{}\n", "ok"},
      {"empty array", "[]\n", "ok"},
      {"top-level null", "null\n", "ok"},
      {"top-level integer", "-7\n", "ok"},
      {"top-level string", "\"text\"\n", "ok"},
      {"nested layout", "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": null\n}\n", "ok"},
      {"key prefix first", "{\n  \"a\": 1,\n  \"ab\": 2\n}\n", "ok"},
      {"keys in byte order", "{\n  \"Z\": 1,\n  \"a\": 2,\n  \"\xc3\xa9\": 3\n}\n", "ok"},
      {"short escapes", "\"\\\" \\\\ \\b \\f \\n \\r \\t\"\n", "ok"},
      {"other control bytes", "\"\\u0000\\u001f\\u000b\"\n", "ok"},
      {"raw delete byte", "\"\x7f\"\n", "ok"},
      {"raw UTF-8", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"\n", "ok"},
      {"solidus raw", "\"a/b\"\n", "ok"},
      {"largest safe integers", "[\n  9007199254740991,\n  -9007199254740991\n]\n", "ok"},

      {"no final line feed", "{}", NOT_CANONICAL},
      {"two final line feeds", "{}\n\n", NOT_CANONICAL},
      {"blank between brackets", "{ }\n", NOT_CANONICAL},
      {"leading blank", " {}\n", NOT_CANONICAL},
      {"compact array", "[1]\n", NOT_CANONICAL},
      {"keys out of order", "{\n  \"b\": 1,\n  \"a\": 2\n}\n", NOT_CANONICAL},
      {"tab indentation", "{\n\t\"a\": 1\n}\n", NOT_CANONICAL},
      {"four-space indentation", "{\n    \"a\": 1\n}\n", NOT_CANONICAL},
      {"no blank after colon", "{\n  \"a\":1\n}\n", NOT_CANONICAL},
      {"escaped printable", "\"\\u0041\"\n", NOT_CANONICAL},
      {"escaped non-ASCII", "\"\\u00e9\"\n", NOT_CANONICAL},
      {"escaped surrogate pair", "\"\\ud83d\\ude00\"\n", NOT_CANONICAL},
      {"escaped solidus", "\"\\/\"\n", NOT_CANONICAL},
      {"uppercase hexadecimal", "\"\\u001F\"\n", NOT_CANONICAL},
      {"line feed as unicode escape", "\"\\u000a\"\n", NOT_CANONICAL},
      {"carriage return line ends", "{}\r\n", NOT_CANONICAL},

      {"trailing byte", "{}x", "invalid_input: unexpected trailing data"},
      {"trailing value", "{}\n{}\n", "invalid_input: unexpected trailing data"},
      {"trailing after unsafe integer", "9007199254740992x", "invalid_input: unexpected trailing data"},

      {"empty input", "", UNSUPPORTED},
      {"true", "true\n", UNSUPPORTED},
      {"false", "false\n", UNSUPPORTED},
      {"fraction", "1.0\n", UNSUPPORTED},
      {"exponent", "1e3\n", UNSUPPORTED},
      {"negative zero", "-0\n", UNSUPPORTED},
      {"leading zero", "01\n", UNSUPPORTED},
      {"plus sign", "+1\n", UNSUPPORTED},
      {"two to the 64", "18446744073709551616\n", UNSUPPORTED},
      {"below the signed range", "-9223372036854775809\n", UNSUPPORTED},
      {"repeated key", "{\n  \"a\": 1,\n  \"a\": 1\n}\n", UNSUPPORTED},
      {"repeated key out of order", "{\n  \"b\": 1,\n  \"a\": 1,\n  \"b\": 2\n}\n", UNSUPPORTED},
      {"raw control byte", "\"a\tb\"\n", UNSUPPORTED},
      {"invalid UTF-8 byte", "\"\xff\"\n", UNSUPPORTED},
      {"overlong UTF-8", "\"\xc0\x80\"\n", UNSUPPORTED},
      {"encoded surrogate", "\"\xed\xa0\x80\"\n", UNSUPPORTED},
      {"lone leading surrogate", "\"\\ud800\"\n", UNSUPPORTED},
      {"lone trailing surrogate", "\"\\udc00\"\n", UNSUPPORTED},
      {"bad escape", "\"\\x41\"\n", UNSUPPORTED},
      {"unterminated string", "\"abc", UNSUPPORTED},
      {"trailing comma in array", "[\n  1,\n]\n", UNSUPPORTED},
      {"trailing comma in object", "{\n  \"a\": 1,\n}\n", UNSUPPORTED},
      {"key not a string", "{\n  1: 1\n}\n", UNSUPPORTED},
      {"missing colon", "{\n  \"a\" 1\n}\n", UNSUPPORTED},
      {"unclosed array", "[\n  1\n", UNSUPPORTED},
      {"misspelled null", "nul\n", UNSUPPORTED},

      {"integer past the safe bound", "9007199254740992\n", "invalid_input: unsupported wire value"},
      {"integer below the safe bound", "-9007199254740992\n", "invalid_input: unsupported wire value"},
      {"largest unsigned integer", "18446744073709551615\n", "invalid_input: unsupported wire value"},
      {"smallest signed integer", "-9223372036854775808\n", "invalid_input: unsupported wire value"},
      {"unsafe integer in compact text", "[9007199254740992]\n", "invalid_input: unsupported wire value"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(outcome(parse(c.input, Limits::DEFAULT)), c.expected) << c.name;
}

TEST(Parse, ReadsTheValueItDescribes) {
  Value value = *parse("{\n  \"a\": [\n    -3,\n    \"x\\n\"\n  ],\n  \"b\": null\n}\n", Limits::DEFAULT);
  // The expected object is written with "b" first: insertion order does not affect equality.
  EXPECT_EQ(value, Value(Object{{"b", nullptr}, {"a", Value::Array{-3, "x\n"}}}));
  // The length is given because a literal holding a zero byte would be cut off there when turned
  // into a string.
  EXPECT_EQ(*parse("\"\\u0000\"\n", Limits::DEFAULT), Value(std::string(1, '\0')));
}

TEST(Parse, BudgetsAtTheirBoundaries) {
  // The array itself counts as a value, so the three numbers make a node count of four.
  const std::string document = "[\n  1,\n  2,\n  3\n]\n";  // four values
  // The outermost value is at depth 0. Twelve arrays put the scalar at depth 12, which is still
  // allowed, and a thirteenth puts it at 13. An empty thirteenth array passes because it sits at
  // depth 12 itself and holds nothing deeper.
  const ParseCase cases[] = {
      {"twelve nested arrays", nested_document(12, "1"), "ok"},
      {"thirteen nested arrays", nested_document(13, "1"), "resource_limit: JSON nesting budget exceeded"},
      {"thirteen arrays, the innermost empty", nested_document(12, "[]"), "ok"},
      {"twelve levels of objects", *canonical_bytes(nested_object(12)), "ok"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(outcome(parse(c.input, Limits::DEFAULT)), c.expected) << c.name;

  // All budgets are inclusive: the exact byte and node counts pass, and the next two checks lower
  // one budget by one while the other stays sufficient.
  EXPECT_EQ(outcome(parse(document, with_budgets(document.size(), 12, 4))), "ok");
  EXPECT_EQ(outcome(parse(document, with_budgets(document.size(), 12, 3))), "resource_limit: JSON node budget exceeded");
  EXPECT_EQ(outcome(parse(document, with_budgets(document.size() - 1, 12, 4))),
            "resource_limit: wire byte budget exceeded");
  // The three values fit the node budget exactly, so only the scalar at depth 2 can cause the
  // failure.
  EXPECT_EQ(outcome(parse("[\n  [\n    1\n  ]\n]\n", with_budgets(100, 1, 3))),
            "resource_limit: JSON nesting budget exceeded");
  // Depth is tested before the node budget, and keys do not count as values.
  EXPECT_EQ(outcome(parse("[\n  []\n]\n", with_budgets(100, 0, 1))), "resource_limit: JSON nesting budget exceeded");
  // The inner array is now within the depth limit, so the second value meets the node budget of
  // one.
  EXPECT_EQ(outcome(parse("[\n  []\n]\n", with_budgets(100, 1, 1))), "resource_limit: JSON node budget exceeded");
  // The object and its two numbers make three values; counting the keys would make five and fail.
  EXPECT_EQ(outcome(parse("{\n  \"a\": 1,\n  \"b\": 2\n}\n", with_budgets(100, 1, 3))), "ok");
}

TEST(Parse, TheByteBudgetComesBeforeReading) {
  // Malformed bytes one over the budget still fail on their length.
  EXPECT_EQ(outcome(parse("{{{{", with_budgets(3, 12, 10))), "resource_limit: wire byte budget exceeded");
  // Three bytes fit the budget, so the text is read and its syntax decides the answer.
  EXPECT_EQ(outcome(parse("{{{", with_budgets(3, 12, 10))), UNSUPPORTED);
}

// In each input the array, 1 and 2 use up the budget of three, so the next element would be the
// fourth value. What follows the second comma decides which error is reported.
TEST(Parse, ABudgetFailureReplacesTheSyntaxError) {
  // The third value exhausts the budget before the broken text after it.
  EXPECT_EQ(outcome(parse("[1, 2, 3, oops", with_budgets(100, 12, 3))), "resource_limit: JSON node budget exceeded");
  // A trailing comma and an early end are found before the next value's budget.
  EXPECT_EQ(outcome(parse("[1, 2,]", with_budgets(100, 12, 3))), UNSUPPORTED);
  EXPECT_EQ(outcome(parse("[1, 2,", with_budgets(100, 12, 3))), UNSUPPORTED);
}

TEST(Parse, DefaultNodeBudgetAtItsBoundary) {
  // An array of n nulls is n + 1 values; 131,071 of them fit in 1 MiB.
  auto nulls = [](std::size_t count) {
    // The text takes 8n + 3 bytes for n nulls: 131,071 of them need 1,048,571 bytes, five below 1
    // MiB, while one more needs 1,048,579, three above it.
    std::string text = "[\n";
    // Only the last element goes without a comma. Comparing i + 1 with count avoids computing
    // count - 1, which would wrap for zero.
    for (std::size_t i = 0; i < count; ++i) text += i + 1 < count ? "  null,\n" : "  null\n";
    return text + "]\n";
  };
  std::string exact = nulls(MAX_NODES - 1);
  // If the text outgrew the byte budget, the next check would fail on bytes and say nothing about
  // nodes.
  ASSERT_LE(exact.size(), MAX_WIRE_BYTES);
  EXPECT_EQ(outcome(parse(exact, Limits::DEFAULT)), "ok");
  Limits unbounded_bytes = Limits::DEFAULT;
  // One more null also passes the default byte limit, so without this the byte check would answer
  // first and hide the node budget.
  unbounded_bytes.bytes = 2 * MAX_WIRE_BYTES;
  EXPECT_EQ(outcome(parse(nulls(MAX_NODES), unbounded_bytes)), "resource_limit: JSON node budget exceeded");
  // A caller's node budget above the ceiling admits the read; the scan under
  // the default limits still refuses it.
  Limits above_ceiling = unbounded_bytes;
  above_ceiling.nodes = MAX_NODES + 1;
  // The array and its MAX_NODES nulls fit the raised budget exactly, so the reader has no reason
  // to stop and the refusal has to come from the scan.
  EXPECT_EQ(outcome(parse(nulls(MAX_NODES), above_ceiling)), "resource_limit: JSON node budget exceeded");
}

TEST(Parse, AnOverlongCanonicalFormIsAResourceFailure) {
  // Compact input of 200 KB whose canonical form, indented eleven levels
  // deep, is larger than 1 MiB: the length test comes before the form test.
  std::string compact(11, '[');
  // At depth 11 each zero gets 22 blanks, a comma and a line feed, 25 bytes in all, so 50,000 of
  // them come to about 1.25 million bytes. Depth and node count stay within the defaults, which
  // leaves the length as the only budget to fail.
  for (int i = 0; i < 50'000; ++i) compact += i == 0 ? "0" : ",0";
  compact += std::string(11, ']');
  EXPECT_EQ(outcome(parse(compact, Limits::DEFAULT)), "resource_limit: encoded bytes exceed the hard wire limit");
}

TEST(CanonicalBytes, Layout) {
  // The members are inserted out of order, and "a" and "ab" share a prefix: the writer must put
  // the shorter key first. Empty containers nested in an array stay on one line.
  Value value = Object{{"b", Value::Array{1, Value::Array{}, Object{}}}, {"a", "x"}, {"ab", -12}};
  EXPECT_EQ(*canonical_bytes(value),
            "{\n"
            "  \"a\": \"x\",\n"
            "  \"ab\": -12,\n"
            "  \"b\": [\n"
            "    1,\n"
            "    [],\n"
            "    {}\n"
            "  ]\n"
            "}\n");
  // A default-constructed Value is null.
  EXPECT_EQ(*canonical_bytes(Value()), "null\n");
  EXPECT_EQ(*canonical_bytes(Value(0)), "0\n");
}

TEST(CanonicalBytes, StringEscapes) {
  std::string text = "\"\\/\b\t\n\f\r";
  text += std::string("\x01\x1f\x7f", 3);
  text += "\xc3\xa9";
  EXPECT_EQ(*canonical_bytes(Value(text)), "\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xc3\xa9\"\n");
  EXPECT_EQ(*canonical_bytes(Value(std::string(1, '\0'))), "\"\\u0000\"\n");
}

// The writer takes no limits and applies the default ones. A Value can hold what the parse would
// never return, such as a boolean or broken UTF-8, so the writer has to check for these itself.
TEST(CanonicalBytes, Failures) {
  // The two long texts mark the byte limit from both sides: two quotes and the final line feed add
  // three bytes, so MAX_WIRE_BYTES - 3 letters fill it exactly.
  const std::pair<const char*, std::pair<Value, std::string>> cases[] = {
      {"boolean", {Value::boolean(true), "invalid_input: unsupported wire value"}},
      {"unsafe integer", {Value(9'007'199'254'740'992LL), "invalid_input: unsupported wire value"}},
      {"integer at depth 13", {nested_value(13, 1), "resource_limit: JSON nesting budget exceeded"}},
      {"integer at depth 12", {nested_value(12, 1), "ok"}},
      {"invalid UTF-8", {Value("\xff"), "invalid_input: JSON encoding failed"}},
      {"invalid UTF-8 key", {Object{{"\xc3", 1}}, "invalid_input: JSON encoding failed"}},
      {"text over 1 MiB", {Value(std::string(MAX_WIRE_BYTES, 'a')), "resource_limit: encoded bytes exceed the hard wire limit"}},
      {"text of 1 MiB with quotes", {Value(std::string(MAX_WIRE_BYTES - 3, 'a')), "ok"}},
      // The scan visits the last element first.
      {"deep last, boolean first", {Value::Array{Value::boolean(false), nested_value(13, 1)}, "resource_limit: JSON nesting budget exceeded"}},
      {"deep first, boolean last", {Value::Array{nested_value(13, 1), Value::boolean(false)}, "invalid_input: unsupported wire value"}},
  };
  for (const auto& [name, c] : cases) EXPECT_EQ(outcome(canonical_bytes(c.first)), c.second) << name;

  // With the array itself these nulls make exactly MAX_NODES values; the element added below is
  // the first one too many.
  Value::Array values(MAX_NODES - 1, Value());
  EXPECT_EQ(outcome(canonical_bytes(Value(values))), "ok");
  values.emplace_back();
  EXPECT_EQ(outcome(canonical_bytes(Value(values))), "resource_limit: JSON node budget exceeded");
}

TEST(Inspect, CountsNodesAndDepthUnderTheGivenLimits) {
  Value value = Value::Array{Value::Array{1, 2}, 3};  // five values, depth 2
  // The byte budget of zero does no harm here, since the scan counts nodes and depth and leaves
  // bytes alone.
  EXPECT_EQ(outcome(inspect(value, with_budgets(0, 2, 5))), "ok");
  EXPECT_EQ(outcome(inspect(value, with_budgets(0, 2, 4))), "resource_limit: JSON node budget exceeded");
  EXPECT_EQ(outcome(inspect(value, with_budgets(0, 1, 5))), "resource_limit: JSON nesting budget exceeded");
}

TEST(Accessors, Fields) {
  Value object = Object{{"a", 1}, {"b", "two"}, {"c", nullptr}};
  // The results come in the order of the names asked for, not in the key order of the object, so
  // callers can bind them by position.
  auto [c, a, b] = *fields(object, "c", "a", "b");
  EXPECT_TRUE(c.is_null());
  EXPECT_EQ(a, Value(1));
  EXPECT_EQ(b, Value("two"));

  const std::string refused = "invalid_input: unexpected object fields";
  EXPECT_EQ(outcome(fields(object, "a", "b")), refused);                 // one extra key
  EXPECT_EQ(outcome(fields(object, "a", "b", "c", "d")), refused);       // one missing key
  // The number of keys matches here, so comparing sizes alone would let this object through.
  EXPECT_EQ(outcome(fields(object, "a", "b", "d")), refused);            // another key
  const Value array_value = Value::Array{1, 2}, null_value;
  // Two elements for two names: the kind of the value must be checked, not only its size.
  EXPECT_EQ(outcome(fields(array_value, "a", "b")), refused);  // not an object
  EXPECT_EQ(outcome(fields(null_value, "a", "b")), refused);
  Object eight;
  // Each value repeats its key, so a result bound to the wrong name is visible.
  for (const char* key : {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"}) eight.insert(key, key);
  const Value eight_keys = eight;
  // Asking for the last key first puts every name at a position other than its stored one, so
  // matching by position would fail.
  auto [k8, k1, k2, k3, k4, k5, k6, k7] = *fields(eight_keys, "k8", "k1", "k2", "k3", "k4", "k5", "k6", "k7");
  EXPECT_EQ(k8, Value("k8"));
  EXPECT_EQ(k3, Value("k3"));
}

TEST(Accessors, ArrayStringIndex) {
  const Value pair = Value::Array{1, 2}, object = Object{}, text = "x", three = 3;
  EXPECT_EQ(array(pair)->size(), 2u);
  EXPECT_EQ(outcome(array(object)), "invalid_input: expected an array");
  EXPECT_EQ(*string(text), "x");
  EXPECT_EQ(outcome(string(three)), "invalid_input: expected a string");

  // The index range is 0 to 4,294,967,295. Larger integers, up to the top of the unsigned 64-bit
  // range, get the range error, while a negative number or a value of another kind gets the other
  // message; the text "3" is not converted.
  const std::pair<Value, std::string> cases[] = {
      {Value(0), "ok"},
      {Value(4'294'967'295LL), "ok"},
      {Value(4'294'967'296LL), "invalid_input: index exceeds 32 bits"},
      {Value(UINT64_MAX), "invalid_input: index exceeds 32 bits"},
      {Value(-1), "invalid_input: expected a nonnegative index"},
      {Value("3"), "invalid_input: expected a nonnegative index"},
      {Value(), "invalid_input: expected a nonnegative index"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(outcome(index(value)), expected) << *canonical_bytes(value);
  // The largest index must come back whole, not only be accepted.
  EXPECT_EQ(*index(Value(4'294'967'295LL)), 4'294'967'295u);
}

// The comparing sink, over pieces of every size it compares in a different
// way: each differing byte is found, and every byte is counted.
TEST(Comparison, FindsADifferenceAnywhereInAPiece) {
  // The 48 bytes run upward from 'A' and are all different, so a piece compared at a wrong offset
  // cannot match by chance.
  std::string expected;
  for (int i = 0; i < 48; ++i) expected += static_cast<char>('A' + i);
  for (std::size_t size = 0; size <= 20; ++size) {
    // Starting at 5 makes the compared piece begin in the middle of the expected bytes, after an
    // earlier write.
    for (std::size_t start : {std::size_t{0}, std::size_t{5}}) {
      std::string piece = expected.substr(start, size);
      Comparison same(expected);
      same.write(expected.substr(0, start));
      same.write(piece);
      // At most 25 of the 48 expected bytes have been written, yet the answer is equal: it means
      // no difference so far. A caller that needs the whole text must compare length() too.
      EXPECT_TRUE(same.equal()) << size;
      for (std::size_t at = 0; at < size; ++at) {
        std::string changed = piece;
        // This byte is below 'A' and so never occurs in the expected text; the change is a real
        // difference at every position.
        changed[at] = '!';
        Comparison differs(expected);
        differs.write(expected.substr(0, start));
        differs.write(changed);
        // Writing goes on after the mismatch: the difference must not be forgotten, and these four
        // bytes must still be counted in the length.
        differs.write("tail");
        EXPECT_FALSE(differs.equal()) << size << " " << at;
        EXPECT_EQ(differs.length(), start + size + 4);
      }
    }
    // The expected text is one byte shorter than what is written, so running past its end must
    // count as a difference. At size 4, four bytes meet three; at size 0 both sides are empty and
    // equal.
    Comparison past_end(std::string_view(expected).substr(0, size == 0 ? 0 : size - 1));
    past_end.write(expected.substr(0, size));
    EXPECT_EQ(past_end.equal(), size == 0) << size;
  }
}

// Objects built by insertion, in random order and with keys of every length
// up to past the inline size, against a sorted map: the same members in key
// order, a repeated key refused, and a copy equal to the original.
TEST(Object, InsertionKeepsTheKeysInOrderAsTheBlockGrows) {
  std::mt19937 random(11);
  std::map<std::string, long long> model;
  Object object;
  for (long long i = 0; i < 400; ++i) {
    // Lengths run from 0 to 23, so the empty key is drawn as well.
    std::string key(random() % 24, 'a');
    // Three letters keep the short keys few: there is one of length 0 and three of length 1, so
    // 400 draws are bound to repeat some and reach the refusal.
    for (char& c : key) c = static_cast<char>('a' + random() % 3);
    // Both containers keep the first value of a repeated key. The values compared below would
    // differ if a refused insertion had overwritten the old one.
    EXPECT_EQ(object.insert(key, i), model.emplace(key, i).second) << key;
  }
  // The loop below steps through the map without testing for its end, so unequal sizes must stop
  // the test here.
  ASSERT_EQ(object.size(), model.size());
  auto expected = model.begin();
  for (const Member& member : object) {
    EXPECT_EQ(member.key, expected->first);
    EXPECT_EQ(member.value, Value(expected->second));
    ++expected;
  }
  const Object copy = object;
  EXPECT_EQ(copy, object);
  EXPECT_EQ(*copy.find(model.begin()->first), Value(model.begin()->second));
  // Generated keys hold only the letters a to c, so this one cannot be present.
  EXPECT_EQ(copy.find("no such key"), nullptr);
}

// Everything inside a parsed document lives in storage that its root owns:
// copies of its parts own storage of their own, a moved root takes the
// storage along, and an object copied out of it can grow. Run under the
// address sanitizer, a copy that still viewed the document would fail here.
TEST(Value, PartsCopiedOutOfAParsedDocumentOutliveIt) {
  const Value original = Object{{"long", "a text longer than sixteen bytes"},
                                {"nested", Value::Array{Object{{"k", Value::Array{1, "x", nullptr}}}, Value::Array{}}},
                                {"short", "-3/4"}};
  const std::string bytes = *canonical_bytes(original);
  // These are declared outside the block so that they are still in use after the parsed document
  // has gone out of scope.
  Value long_text, nested;
  Object members;
  Value moved;
  {
    Value document = *parse(bytes, Limits::DEFAULT);
    // Copy assignment has to give the text its own storage; a view into the document would dangle
    // once that storage is released.
    long_text = *document.as_object()->find("long");
    nested = *document.as_object()->find("nested");
    members = *document.as_object();
    moved = std::move(document);
    // A Value that has been moved from is null, and the test relies on that state, not on an
    // unspecified one.
    EXPECT_TRUE(document.is_null());
  }
  EXPECT_EQ(moved, original);
  // This drops the storage that the moved root took over, so every check below reads the copies
  // alone. It must stay after the comparison with the original and before those checks.
  moved = Value();
  EXPECT_EQ(long_text, Value("a text longer than sixteen bytes"));
  EXPECT_EQ(nested, *original.as_object()->find("nested"));
  EXPECT_TRUE(members.insert("added", 1));
  // The key came over with the copied members, so it is refused. The size is three copied members
  // plus the one added, and the old value stays.
  EXPECT_FALSE(members.insert("short", 2));
  EXPECT_EQ(members.size(), 4u);
  EXPECT_EQ(*members.find("short"), Value("-3/4"));
  EXPECT_EQ(*members.find("long"), Value("a text longer than sixteen bytes"));
}

// The plain run, found eight bytes at a time, against a byte-by-byte count:
// every byte value at every offset in and around a word, followed by a
// second byte that a word test could also flag.
TEST(PlainRun, EndsAtTheFirstByteThatNeedsAnEscapeOrDecoding) {
  // This is the rule for plain bytes: ASCII from 0x20 up, the delete byte included, without the
  // quote and the backslash.
  auto plain = [](unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; };
  // The followers lie on both sides of each boundary of that rule, so a word test that carries
  // from one byte into the next would give a wrong end.
  const unsigned char followers[] = {0x00, 0x1f, 0x20, 0x21, '"', '\\', 0x7f, 0x80, 0xff};
  for (int value = 0; value < 256; ++value) {
    // Offsets stop at 18 to leave room for the follower in the 20 bytes, which cover two full
    // words and a tail of four.
    for (std::size_t at = 0; at < 19; ++at) {
      for (unsigned char follower : followers) {
        std::string text(20, 'a');
        text[at] = static_cast<char>(value);
        text[at + 1] = static_cast<char>(follower);
        // The count goes one byte at a time: a quote at offset 3 gives 3, while a 'b' there
        // followed by 0x80 gives 4.
        std::size_t expected = 0;
        while (expected < text.size() && plain(static_cast<unsigned char>(text[expected]))) ++expected;
        // The first mismatch ends the test, since the loops make 43,776 combinations and one fault
        // could flood the output.
        ASSERT_EQ(plain_run(text), expected) << value << " at " << at << " before " << int(follower);
      }
    }
  }
  EXPECT_EQ(plain_run(""), 0u);
  // Forty bytes are five full words with no tail, so the run must end at the end of the text
  // without a stopping byte.
  EXPECT_EQ(plain_run(std::string(40, 'x')), 40u);
}

// Round trip: every canonical document written by the writer parses back to
// the same value.
TEST(CanonicalBytes, RoundTripThroughParse) {
  // Besides small values with escapes, empty containers and the lowest safe integer, the list
  // holds the rule registry and the default policy, which must both stay readable under the
  // default limits.
  std::vector<Value> values = {
      Object{{"rules", Value::Array{"x", "y"}}, {"n", -9'007'199'254'740'991LL}, {"e", Object{}}},
      Value::Array{Value::Array{Value::Array{}}, "\x01\"\\", 0},
      rules::registry(),
      default_policy(),
  };
  for (const Value& value : values) {
    std::string bytes = *canonical_bytes(value);
    EXPECT_EQ(*parse(bytes, Limits::DEFAULT), value) << bytes;
  }
}

}  // namespace
}  // namespace quorvatrine::verifier::wire
