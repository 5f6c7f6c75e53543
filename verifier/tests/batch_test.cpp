// The batch protocol over an in-memory channel: short reads, the request
// cap without reading past it, read and write failures, and the reply to a
// document too large to encode.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

using namespace testing;

// Input bytes handed out at most `chunk` at a time, with an optional read
// failure once `fail_after` bytes are consumed; every write is kept, and
// writes or flushes fail after `writes_allowed` writes.
class MemoryChannel final : public BatchChannel {
 public:
  explicit MemoryChannel(std::string input, std::size_t chunk = SIZE_MAX) : input_(std::move(input)), chunk_(chunk) {}

  std::variant<std::size_t, InputError> read(std::span<char> buffer) override {
    if (consumed_ == fail_after) return InputError{"read failed"};
    const std::size_t count = std::min({buffer.size(), chunk_, input_.size() - consumed_, fail_after - consumed_});
    std::copy_n(input_.data() + consumed_, count, buffer.data());
    consumed_ += count;
    return count;
  }
  std::optional<InputError> write(std::string_view bytes) override {
    if (writes_ == writes_allowed) return InputError{"write failed"};
    ++writes_;
    output += bytes;
    return std::nullopt;
  }
  std::optional<InputError> flush() override {
    ++flushes;
    return std::nullopt;
  }

  std::size_t consumed() const { return consumed_; }

  std::string output;
  std::size_t flushes = 0;
  std::size_t fail_after = SIZE_MAX;
  std::size_t writes_allowed = SIZE_MAX;

 private:
  std::string input_;
  std::size_t chunk_;
  std::size_t consumed_ = 0;
  std::size_t writes_ = 0;
};

std::string frame(std::string_view bytes) {
  return serve_batch::length_bytes(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes);
}

std::string framed_request(char command, std::string_view proof, std::string_view goal, std::string_view policy) {
  return std::string(1, command) + frame(proof) + frame(goal) + frame(policy);
}

// The worked example of one LDL step, as a closed verification request.
struct Example {
  std::string proof = read_file("fixtures/ldl-proof.json");
  std::string goal = read_file("fixtures/ldl-goal.json");
  std::string policy = *canonical_bytes(wire::default_policy());
  std::string request() const { return framed_request('\0', proof, goal, policy); }
};

TEST(Batch, ShortReadsFillEveryFrame) {
  const Example example;
  MemoryChannel channel(example.request() + example.request(), 1);
  EXPECT_EQ(serve_batch::run(channel), std::nullopt);
  const std::string reply = serve_batch::reply(verify(example.proof, example.goal, example.policy));
  EXPECT_EQ(reply[0], '\0');
  EXPECT_EQ(channel.output, reply + reply);
  EXPECT_EQ(channel.flushes, 2u);
}

TEST(Batch, StopsAfterTheHundredthReplyWithoutReadingOn) {
  const std::string failing = framed_request('\0', "", "", "");
  std::string input;
  for (std::size_t i = 0; i <= serve_batch::MAX_REQUESTS; ++i) input += failing;
  MemoryChannel channel(input);
  EXPECT_EQ(serve_batch::run(channel), std::nullopt);
  EXPECT_EQ(channel.consumed(), serve_batch::MAX_REQUESTS * failing.size());
  EXPECT_EQ(channel.flushes, serve_batch::MAX_REQUESTS);
}

TEST(Batch, InputAndOutputFailuresEndTheBatch) {
  const Example example;
  const std::string one = example.request();
  {
    MemoryChannel channel(one + one);
    channel.fail_after = one.size() + 3;  // inside the second request's first length
    EXPECT_EQ(serve_batch::run(channel), InputError{"read failed"});
    EXPECT_EQ(channel.output.size(), serve_batch::reply(verify(example.proof, example.goal, example.policy)).size());
  }
  {
    MemoryChannel channel(one + one);
    channel.writes_allowed = 1;
    EXPECT_EQ(serve_batch::run(channel), InputError{"write failed"});
    EXPECT_EQ(channel.consumed(), 2 * one.size());
  }
  {
    MemoryChannel channel(one.substr(0, one.size() - 1));
    EXPECT_EQ(serve_batch::run(channel), InputError{"failed to fill whole buffer"});
    EXPECT_EQ(channel.output, "");
  }
}

TEST(Batch, ReplyToADocumentTooLargeToEncodeIsItsErrorObject) {
  const wire::Value large = Value::Array(2, Value(std::string(600000, 'x')));
  const std::string reply = serve_batch::reply(large);
  const std::string payload =
      error_bytes(VerificationError(Status::ResourceLimit, "encoded bytes exceed the hard wire limit").as_json());
  EXPECT_EQ(payload,
            "{\n  \"message\": \"encoded bytes exceed the hard wire limit\",\n  \"phase\": \"replay\",\n"
            "  \"status\": \"resource_limit\"\n}\n");
  EXPECT_EQ(reply, std::string(1, '\1') + frame(payload));
}

}  // namespace
}  // namespace quorvatrine::verifier
