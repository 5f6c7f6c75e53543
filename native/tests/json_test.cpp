/*
 * Drives the JSON parser, writer, containers, arena and buffer sink with fixed texts and seeded
 * random trees. Most tests send a text through parse, look at the resulting value or turn it back
 * into text with to_text, and compare exact bytes, so a change in the writer can fail a test named
 * for the parser. Parse results are asserted before they are dereferenced, which ends a test at a
 * bad parse instead of reading a value that is not there. The tests share helper functions but no
 * mutable state, so they can run in any order.
 */
#include "json.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime count of bytes in use; GCC ships no
// header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorvatrine::json {
namespace {

// Gives depth opening brackets and as many closing ones, so nested(2) is "[[]]", an array in an
// array. nested(0) is the empty text, which is not JSON.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonParse, WritesBackCompactlyInKeyOrder) {
  struct Case {
    std::string input;
    std::string written;
  };
  const Case cases[] = {
      {" \t\r\n{\"b\" : 1 , \"a\" : [ true , false , null ] }\r\n ", R"({"a":[true,false,null],"b":1})"},
      {"[1.50,-0,1e400,0.0e-0,-12E+3,0,123456789012345678901234567890]",
       "[1.50,-0,1e400,0.0e-0,-12E+3,0,123456789012345678901234567890]"},
      {R"({"matrix":1,"matrix":[["2"]]})", R"({"matrix":[["2"]]})"},
      {R"({"a":1,"b":2,"a":3,"a":{}})", R"({"a":{},"b":2})"},
      {"{\"b\":0,\"B\":0,\"\xC3\xA9\":0,\"a\":0,\"\":0}", "{\"\":0,\"B\":0,\"a\":0,\"b\":0,\"\xC3\xA9\":0}"},
      {R"([[],{},"",[{}]])", R"([[],{},"",[{}]])"},
      {R"(["\"\\\/\b\f\n\r\t\u0000\u001f\u0041\u00e9\u20AC\ud83d\ude00\u007f"])",
       std::string("[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0000\\u001fA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"]")},
      {"\"\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xED\x9F\xBF\xE0\xA0\x80\xC2\x80\"",
       "\"\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xED\x9F\xBF\xE0\xA0\x80\xC2\x80\""},
      {"7", "7"},
      {"null", "null"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.input);
    ASSERT_TRUE(parsed.ok()) << c.input << " " << debug_text(parsed.error());
    EXPECT_EQ(to_text(*parsed), c.written) << c.input;
  }
}

TEST(JsonParse, RefusesWhatIsNotStrictJson) {
  struct Case {
    std::string input;
    ParseError error;
  };
  // The expected error also fixes which check speaks: a bad byte inside a string is InvalidUtf8,
  // while the same kind of byte outside one is Syntax. The text with a NUL inside passes its
  // length, 7, because a std::string made from the bare literal would stop at the NUL. The last
  // two rows are both 128 levels deep, the second as one object around 127 arrays.
  const Case cases[] = {
      {"", ParseError::Syntax},
      {" ", ParseError::Syntax},
      {"[1,]", ParseError::Syntax},
      {"[,1]", ParseError::Syntax},
      {"[01]", ParseError::Syntax},
      {"[1.]", ParseError::Syntax},
      {"[.5]", ParseError::Syntax},
      {"[+1]", ParseError::Syntax},
      {"[1e]", ParseError::Syntax},
      {"[-]", ParseError::Syntax},
      {"[NaN]", ParseError::Syntax},
      {"['a']", ParseError::Syntax},
      {"[tru]", ParseError::Syntax},
      {"[nulll]", ParseError::Syntax},
      {R"({"a"})", ParseError::Syntax},
      {R"({"a":1,})", ParseError::Syntax},
      {"{1:2}", ParseError::Syntax},
      {"[1 2]", ParseError::Syntax},
      {"[1]x", ParseError::Syntax},
      {"[1][]", ParseError::Syntax},
      {"\f[]", ParseError::Syntax},
      {"[]\v", ParseError::Syntax},
      {"\xEF\xBB\xBF[]", ParseError::Syntax},
      {"[\"a\nb\"]", ParseError::Syntax},
      {std::string("[\"a\0b\"]", 7), ParseError::Syntax},
      {"[\"abc", ParseError::Syntax},
      {"[\"abc\\", ParseError::Syntax},
      // Overlong forms.
      {"[\"\xC0\xAF\"]", ParseError::InvalidUtf8},
      {"[\"\xC1\xBF\"]", ParseError::InvalidUtf8},
      {"[\"\xE0\x80\xAF\"]", ParseError::InvalidUtf8},
      {"[\"\xE0\x9F\xBF\"]", ParseError::InvalidUtf8},
      {"[\"\xF0\x80\x80\xAF\"]", ParseError::InvalidUtf8},
      {"[\"\xF0\x8F\xBF\xBF\"]", ParseError::InvalidUtf8},
      // Surrogates encoded in UTF-8.
      {"[\"\xED\xA0\x80\"]", ParseError::InvalidUtf8},
      {"[\"\xED\xBF\xBF\"]", ParseError::InvalidUtf8},
      {"[\"\xED\xA0\xBD\xED\xB8\x80\"]", ParseError::InvalidUtf8},
      // Truncated sequences, inside the string and at the end of the text.
      {"[\"\xC3\"]", ParseError::InvalidUtf8},
      {"[\"\xE2\x82\"]", ParseError::InvalidUtf8},
      {"[\"\xF0\x9F\x98\"]", ParseError::InvalidUtf8},
      {"[\"\xF0\x9F\x98", ParseError::InvalidUtf8},
      // Beyond U+10FFFF, stray and impossible bytes.
      {"[\"\xF4\x90\x80\x80\"]", ParseError::InvalidUtf8},
      {"[\"\xF5\x80\x80\x80\"]", ParseError::InvalidUtf8},
      {"[\"\x80\"]", ParseError::InvalidUtf8},
      {"[\"\xFF\"]", ParseError::InvalidUtf8},
      {"{\"\xC3\x28\":1}", ParseError::InvalidUtf8},
      // Non-ASCII outside strings is no JSON token.
      {"[\xC3\xA9]", ParseError::Syntax},
      // Escapes that yield no character, or are not escapes at all.
      {R"(["\ud800"])", ParseError::InvalidEscape},
      {R"(["\udc00"])", ParseError::InvalidEscape},
      {R"(["\ude00\ud83d"])", ParseError::InvalidEscape},
      {R"(["\ud83d\u0041"])", ParseError::InvalidEscape},
      {R"(["\ud83d\ud83d"])", ParseError::InvalidEscape},
      {R"(["\ud83dx"])", ParseError::InvalidEscape},
      {R"(["\a"])", ParseError::InvalidEscape},
      {R"(["\U0041"])", ParseError::InvalidEscape},
      {R"(["\u12g4"])", ParseError::InvalidEscape},
      {R"(["\u12"])", ParseError::InvalidEscape},
      {R"({"\ud800":1})", ParseError::InvalidEscape},
      {nested(128), ParseError::TooDeep},
      {"{\"a\":" + nested(127) + "}", ParseError::TooDeep},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.input);
    ASSERT_FALSE(parsed.ok()) << c.input;
    EXPECT_EQ(parsed.error(), c.error) << c.input << " gave " << debug_text(parsed.error());
  }
}

// 127 open containers are accepted and the 128th is refused, whichever mix of arrays and objects
// makes up the count.
TEST(JsonParse, NestingLimitCountsArraysAndObjectsAlike) {
  EXPECT_TRUE(parse(nested(127)).ok());
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"k\":";
  // The innermost value is a number, which adds no level: 127 objects around 0 still pass.
  objects += "0" + std::string(127, '}');
  EXPECT_TRUE(parse(objects).ok());
  // One array around the 127 objects makes 128. In the sibling check that follows, each branch
  // reaches 1 + 126 = 127; a counter that was not lowered at a closing bracket would climb past
  // the limit in the second branch.
  EXPECT_EQ(parse("[" + objects + "]").error(), ParseError::TooDeep);
  // A deep tree elsewhere does not count against its siblings.
  EXPECT_TRUE(parse("[" + nested(126) + "," + nested(126) + "]").ok());
}

// Going through a double would lose the trailing zero of 1.50 and turn 1e400 into infinity, so the
// tree has to hold the characters themselves.
TEST(JsonParse, KeepsNumbersAsTheirText) {
  auto parsed = parse(R"({"a":1.50,"b":-0,"c":1e400,"d":"1.50"})");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed->get("a").number_text(), "1.50");
  EXPECT_EQ(*parsed->get("b").number_text(), "-0");
  EXPECT_EQ(*parsed->get("c").number_text(), "1e400");
  // The string "1.50" has the same characters as the number under a, yet number_text answers null
  // for it: the type decides, not the content.
  EXPECT_EQ(parsed->get("d").number_text(), nullptr);
  EXPECT_EQ(*parsed->get("d").as_string(), "1.50");
}

TEST(JsonParse, LargeObjectInReverseKeyOrderKeepsTheLastOfEachKey) {
  std::string text = "{";
  const int count = 40000;
  // Every member ends in a comma, the last included, so the repeated k7 can be appended directly
  // and comes after the first k7 in the text.
  for (int i = count - 1; i >= 0; --i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += "\"k7\":\"again\"}";
  auto parsed = parse(text);
  ASSERT_TRUE(parsed.ok());
  const Object& object = *parsed->as_object();
  // 40,001 members are written but one key occurs twice, so 40,000 remain.
  EXPECT_EQ(object.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(*object["k7"].as_string(), "again");
  EXPECT_EQ(*object["k39999"].number_text(), "39999");
  // Although k0 was written after all the other distinct keys, iteration starts with it, because
  // it is the smallest in byte order.
  EXPECT_EQ(object.begin()->key, "k0");
}

TEST(JsonWrite, EscapesOnlyQuoteBackslashAndControlCodes) {
  std::string all;
  // Appending one char at a time lets the NUL in as an ordinary first character.
  for (int c = 0; c < 128; ++c) all += static_cast<char>(c);
  all += "\xC3\xA9";
  const std::string expected =
      "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
      "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
      "\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`"
      "abcdefghijklmnopqrstuvwxyz{|}~\x7F\xC3\xA9\"";
  EXPECT_EQ(to_text(Value(all)), expected);
  // Reading the expected text back shows that the escapes lose nothing, the NUL included.
  EXPECT_EQ(*parse(expected)->as_string(), all);
  // Keys are strings like any other.
  EXPECT_EQ(to_text(Object{{"a\"b\n", 1}}), "{\"a\\\"b\\n\":1}");
}

TEST(JsonBuild, ValuesFromCountsTextsAndContainers) {
  Object result{{"verified", true}, {"rank", std::size_t{2}}, {"text", "1/2"}};
  // set returns the object, so calls chain, and setting rank again replaces the 2 instead of
  // adding a second member.
  result.set("pivots", Array{0, 2}).set("rank", 3);
  EXPECT_EQ(to_text(result), R"({"pivots":[0,2],"rank":3,"text":"1/2","verified":true})");
  // The integer limits must print in full: the 64-bit maximum is above what a signed 64-bit
  // integer holds, and the 128-bit minimum has no positive counterpart in its own type. Value()
  // and Value(nullptr) both write null.
  EXPECT_EQ(to_text(Array{std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                          I128_MIN, Value(), Value(nullptr), false, std::string_view("v"), Value::number("-1.5e3")}),
            "[18446744073709551615,-9223372036854775808,-170141183460469231731687303715884105728,null,null,false,"
            "\"v\",-1.5e3]");
  // Value::number takes ready-made number text and throws on anything outside the grammar. That
  // includes " 1", although parse skips blanks around a number.
  for (const char* bad : {"", "1.", "+1", "01", "1e", "NaN", " 1"}) {
    EXPECT_THROW(Value::number(bad), InternalFault) << bad;
  }
}

// Parts copied out of a parsed tree stay whole after the tree is gone, and
// so does the tree moved away from the parse.
TEST(JsonRead, PartsCopiedOutOutliveTheParsedTree) {
  // Declared outside the inner block so that they are still there once the parse result has been
  // destroyed.
  Array list;
  Object object;
  Value kept;
  {
    auto parsed = parse(R"({"list":[[1,"a"],{"b":[2]}],"object":{"x":[3],"y":"long enough to leave the SSO"}})");
    ASSERT_TRUE(parsed.ok());
    list = *(*parsed)["list"].as_array();
    object = *(*parsed)["object"].as_object();
    // The move has to come last in the block, since the two copies above still read from the
    // parsed tree.
    kept = std::move(*parsed);
  }
  // The object takes list as it is now, with two items. The append on the next line must show up
  // only in list itself, not in z or in the tree held by kept.
  object.set("z", list).set("a", Array{4});
  list.emplace_back("grown");
  EXPECT_EQ(to_text(list), R"([[1,"a"],{"b":[2]},"grown"])");
  EXPECT_EQ(to_text(object), R"({"a":[4],"x":[3],"y":"long enough to leave the SSO","z":[[1,"a"],{"b":[2]}]})");
  EXPECT_EQ(to_text(kept["list"]), R"([[1,"a"],{"b":[2]}])");
  // Dropping the last whole tree must leave the copied parts readable, even though their content
  // came from it.
  kept = Value();
  EXPECT_EQ(to_text(object["z"]), R"([[1,"a"],{"b":[2]}])");
}

// Texts too long to live within their strings, in keys, values and
// numbers, and in a string that an error cuts short: the sanitizers see
// every one freed.
TEST(JsonParse, TreesWithLongTextsFreeThem) {
  // 40 characters exceed the inline buffer of the common std::string implementations, so a leaked
  // copy is a heap block the sanitizers can report.
  const std::string long_text(40, 'x');
  const std::string long_number = "1" + std::string(30, '0');
  const std::string whole = R"([{")" + long_text + R"(":[")" + long_text + R"(\n"]},)" + long_number + "]";
  auto parsed = parse(whole);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*(*(*parsed->as_array())[0].as_object())[long_text].as_array()->front().as_string(), long_text + "\n");
  EXPECT_EQ(*(*parsed->as_array())[1].number_text(), long_number);
  // Each text fails after a long string has been partly read: at a bad hex digit in a value, at an
  // unknown escape in a key, and at the end of the text after an escape.
  for (const std::string& cut : {R"([[")" + long_text + R"(\u12g4"]])", R"({"a":{")" + long_text + R"(\q":1}})",
                                 R"([")" + long_text + R"(\n)" + long_text}) {
    EXPECT_FALSE(parse(cut).ok()) << cut;
  }
}

// Bytes the heap has handed out and not yet taken back: the sanitizer's
// own count where its allocator stands in for the C library's.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // The figure covers the whole process, so only the difference between two readings means
  // anything.
  return mallinfo2().uordblks;
#endif
}

// A request of 4,081 to 4,095 bytes is large once rounded up to the
// alignment, whether or not it fits the current window: every block taken
// and given back goes straight back to the heap, so taking many one after
// another holds on to none of them.
TEST(JsonArena, BlocksLargeOnceRoundedGoBackAtOnce) {
  // With rounding to 16 bytes, 4081 is the smallest size that becomes 4096; 4080 would stay as it
  // is.
  for (std::size_t bytes : {4081, 4095, 4096, 1 << 20}) {
    detail::Arena* arena = detail::Arena::create(0);
    arena->retain();
    // Read after the arena exists, so that the arena's own memory is not counted against the loop.
    const std::size_t before = heap_in_use();
    for (int i = 0; i < 1000; ++i) arena->give_back(arena->take(bytes), bytes);
    // Holding on to the blocks would cost at least 1000 * 4081 bytes, far above the 64 KiB
    // allowed. The subtraction is unsigned and wraps if the heap shrank; the cast turns that into
    // a small negative number, which passes.
    EXPECT_LT(static_cast<long>(heap_in_use() - before), 64 * 1024) << bytes;
    arena->release();
  }
}

// Lookups in objects small enough to be scanned and in larger ones answer
// the member that iteration finds, for keys present and absent alike.
TEST(JsonRead, FindAgreesWithIterationAtEverySize) {
  // Many keys share a prefix or a length, such as mat, matri, matrix and matrix2, so a lookup that
  // compares only part of a key finds the wrong member.
  const std::vector<std::string> keys = {"", "a", "b", "ab", "ac", "ba", "abc", "abd", "matrix", "output", "initial",
                                         "\xc3\xa9", "z", "zz", "zzz", "m", "mat", "matri", "matrix2", "q"};
  for (std::size_t size = 0; size <= keys.size(); ++size) {
    Object object;
    // 7 and 20 share no factor, so the steps 0, 7, 14, 1 and so on reach each key once, out of
    // order, and the object has exactly size members.
    for (std::size_t i = 0; i < size; ++i) object.set(keys[(i * 7) % keys.size()], i);
    for (const std::string& key : keys) {
      const Value* expected = nullptr;
      for (const Member& member : object) {
        if (member.key == key) expected = &member.value;
      }
      // Pointers are compared, so find must return the very member in the object, or null for an
      // absent key.
      EXPECT_EQ(object.find(key), expected) << size << " " << key;
    }
  }
}

TEST(JsonRead, LookupsAndTypeTestsAnswerNullOrNothingOnMismatch) {
  auto parsed = parse(R"({"list":[1,"a"],"flag":false,"none":null})");
  ASSERT_TRUE(parsed.ok());
  const Value& value = *parsed;
  // get gives a null value for a missing key and for a stored null alike. Only find tells them
  // apart, with a null pointer for the missing one.
  EXPECT_TRUE(value.get("missing").is_null());
  EXPECT_TRUE(value["none"].is_null());
  EXPECT_EQ(value.as_object()->find("missing"), nullptr);
  EXPECT_NE(value.as_object()->find("none"), nullptr);
  // Looking up a key in an array gives null too, so chained lookups need no type test in between.
  EXPECT_TRUE(value["list"]["x"].is_null());
  EXPECT_EQ(value["list"].as_array()->size(), 2u);
  EXPECT_EQ(value["list"].type(), Type::Array);
  // as_boolean returns a pointer, which is non-null for a stored false; testing the pointer alone
  // would read that false as true.
  EXPECT_EQ(*value["flag"].as_boolean(), false);
  EXPECT_EQ(value["flag"].as_string(), nullptr);
  EXPECT_EQ(value["list"].as_object(), nullptr);
  EXPECT_EQ(value["none"].as_boolean(), nullptr);
  EXPECT_TRUE((*value["list"].as_array())[0].is_number());
}

TEST(JsonSink, BufferRefusesThePieceThatDoesNotFit) {
  char storage[8];
  BufferSink sink(storage);
  // The text needs ten bytes with its quotes. The opening quote fits, then the eight digits meet
  // seven free bytes and are left out whole, not cut.
  EXPECT_FALSE(write(Value("12345678"), sink));
  EXPECT_EQ(sink.text(), "\"");
  BufferSink exact(storage);
  // Six characters and two quotes fill the eight bytes exactly, with no room kept for a
  // terminator.
  EXPECT_TRUE(write(Value("123456"), exact));
  EXPECT_EQ(exact.text(), "\"123456\"");
}

// Random trees survive writing and reading back unchanged.
class RandomTrees {
 public:
  explicit RandomTrees(unsigned seed) : random_(seed) {}

  Value value(int depth) {
    // Below depth 5 only the four scalar cases can be drawn, which ends the recursion. At most six
    // containers nest, well within the parser's limit.
    switch (pick(depth > 5 ? 4 : 6)) {
      case 0: return Value();
      case 1: return Value(pick(2) == 1);
      case 2: return Value::number(number());
      case 3: return Value(text());
      case 4: {
        Array items;
        for (int n = pick(4); n > 0; --n) items.push_back(value(depth + 1));
        return items;
      }
      default: {
        Object members;
        // Drawn keys can repeat, and set then replaces the earlier value, so an object may have
        // fewer than n members.
        for (int n = pick(4); n > 0; --n) members.set(text(), value(depth + 1));
        return members;
      }
    }
  }

 private:
  // The distribution includes both ends, so pick(n) gives 0 to n - 1 and n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string number() {
    // The argument of pick below must match the number of forms. The last form is 2^53 + 1, which
    // a double cannot hold exactly.
    static const char* const forms[] = {"0", "-0", "17", "-3.25", "1e400", "6.02E+23", "-1.0e-7", "9007199254740993"};
    return forms[pick(8)];
  }

  std::string text() {
    // Each piece is a complete UTF-8 sequence of one to four bytes, so any joining of them is
    // valid text. The argument of pick(14) must follow the size of this list.
    static const char* const pieces[] = {"a", "Z", "\"", "\\", "/", "\n", "\x01", "\x1f", " ", "\x7f",
                                         "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
    std::string out;
    for (int n = pick(6); n > 0; --n) out += pieces[pick(14)];
    return out;
  }

  std::mt19937 random_;
};

TEST(JsonRoundTrip, RandomTreesReadBackUnchanged) {
  RandomTrees trees(20240611);
  for (int i = 0; i < 2000; ++i) {
    Value original = trees.value(0);
    std::string text = to_text(original);
    auto parsed = parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    // Equality checks the tree and the next line checks the text, so a difference that one
    // comparison overlooks can still be caught by the other.
    ASSERT_EQ(*parsed, original) << text;
    ASSERT_EQ(to_text(*parsed), text);
  }
}

}  // namespace
}  // namespace quorvatrine::json
