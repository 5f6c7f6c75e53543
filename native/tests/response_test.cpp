/*
 * Checks the bytes that render writes for an outcome: the success and error shapes, the texts of
 * the error kinds and the size limit. The cases go through line_of, which renders into a buffer of
 * RESPONSE_LIMIT bytes and hands back the line as a string. The limit tests build texts whose line
 * length is known beforehand and set the longest line that fits against the first that gives
 * OVERSIZED_LINE.
 */
#include "response.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvatrine::response {
namespace {

// The line is copied into a string of its own because the buffer ends with this function.
std::string line_of(const NativeOutcome& outcome) {
  std::vector<char> buffer(RESPONSE_LIMIT);
  return std::string(render(outcome, buffer));
}

TEST(ResponseLine, SuccessAndFailureShapes) {
  // "verified" is given first but "rank" is written first: the keys come out sorted, not in the
  // order of the initializer.
  EXPECT_EQ(line_of(json::Value(json::Object{{"verified", true}, {"rank", 2}})),
            "{\"ok\":{\"rank\":2,\"verified\":true}}\n");
  EXPECT_EQ(line_of(json::Value()), "{\"ok\":null}\n");
  EXPECT_EQ(line_of(fail(NativeError("linear: empty matrix", ErrorKind::InvalidInput))),
            "{\"error\":\"linear: empty matrix\",\"kind\":\"invalid_input\"}\n");
  EXPECT_EQ(line_of(fail(native_error("Unknown native module"))), "{\"error\":\"Unknown native module\"}\n");
  EXPECT_EQ(line_of(fail(native_error("a \"quoted\"\ttext"))), "{\"error\":\"a \\\"quoted\\\"\\ttext\"}\n");
}

TEST(ResponseLine, EveryKindIsWrittenByItsText) {
  const std::pair<ErrorKind, const char*> kinds[] = {
      {ErrorKind::InvalidInput, "invalid_input"},
      {ErrorKind::CapacityInput, "capacity_input"},
      {ErrorKind::CapacityArithmetic, "capacity_arithmetic"},
      {ErrorKind::CapacityElimination, "capacity_elimination"},
      {ErrorKind::CapacityIndependentRank, "capacity_independent_rank"},
      {ErrorKind::CertificateRejected, "certificate_rejected"},
  };
  for (const auto& [kind, text] : kinds) {
    EXPECT_EQ(line_of(fail(NativeError("m", kind))), std::string("{\"error\":\"m\",\"kind\":\"") + text + "\"}\n");
  }
}

// {"ok":"xx...x"} and a line feed: 10 bytes around the text.
json::Value text_of_line_length(std::size_t length) { return json::Value(std::string(length - 10, 'x')); }

TEST(ResponseLine, LimitIsInclusiveOfTheLineFeed) {
  EXPECT_EQ(OVERSIZED_LINE.size(), 42u);
  std::string exact = line_of(text_of_line_length(RESPONSE_LIMIT));
  EXPECT_EQ(exact.size(), RESPONSE_LIMIT);
  EXPECT_EQ(exact.substr(0, 8), "{\"ok\":\"x");
  EXPECT_EQ(exact.substr(exact.size() - 4), "x\"}\n");
  EXPECT_EQ(line_of(text_of_line_length(RESPONSE_LIMIT + 1)), OVERSIZED_LINE);
}

TEST(ResponseLine, AnyPieceOverTheEdgeAbandonsTheLine) {
  // An escape that would end exactly at the limit plus one.
  std::string text(RESPONSE_LIMIT - 11, 'x');
  // The line feed is escaped as two bytes, so the line would take (RESPONSE_LIMIT - 11) + 2 + 10 =
  // RESPONSE_LIMIT + 1 bytes.
  text += '\n';
  EXPECT_EQ(line_of(json::Value(text)), OVERSIZED_LINE);
  // The text keeps its number of characters, but 'y' takes one byte, so the line now fits exactly.
  text.pop_back();
  text += 'y';
  EXPECT_EQ(line_of(json::Value(text)).size(), RESPONSE_LIMIT);
  // A failure's message and its kind count too.
  // {"error":"mm...m"} and a line feed: 13 bytes around the message.
  std::string message(RESPONSE_LIMIT - 13, 'm');
  EXPECT_EQ(line_of(fail(native_error(message))).size(), RESPONSE_LIMIT);
  EXPECT_EQ(line_of(fail(native_error(message + "m"))), OVERSIZED_LINE);
  // This message just fitted without a kind, so the kind alone pushes the line over.
  EXPECT_EQ(line_of(fail(NativeError(message, ErrorKind::InvalidInput))), OVERSIZED_LINE);
  // Large arrays stop at the buffer's end as well.
  json::Array many(RESPONSE_LIMIT, json::Value(1));
  // Each 1 with its comma takes two bytes, so the array needs about twice the limit.
  EXPECT_EQ(line_of(json::Value(std::move(many))), OVERSIZED_LINE);
}

}  // namespace
}  // namespace quorvatrine::response
