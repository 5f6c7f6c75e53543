// Fuzzes the batch protocol in process: the bytes are a batch's standard
// input, read through a channel that hands them out in pieces of varying
// sizes, as a pipe may.
//
// A model of the protocol walks the same input: each whole request must get
// one reply, a status byte and a frame holding canonical JSON; the reply to
// a closed verification must be the canonical bytes of what `verify`
// answers for the three frames; and the batch must end with the failure the
// input calls for (for a bad command byte "unknown batch command", for an
// oversized frame "batch frame exceeds the wire limit", for input that ends
// early "failed to fill whole buffer") or none, after at most 100 replies
// and without reading past the request of the 100th.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "lib.hpp"
#include "output_forms.hpp"

namespace {

using namespace quorvatrine::verifier;

[[noreturn]] void stop(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "%s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Serves the input in pieces of 1 to 64 bytes in a fixed pseudo-random
// sequence and keeps what is written.
class MemoryChannel final : public BatchChannel {
 public:
  explicit MemoryChannel(std::string_view input) : input_(input), state_(input.size() | 1) {}

  std::variant<std::size_t, InputError> read(std::span<char> buffer) override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    std::size_t count = std::min({buffer.size(), input_.size() - consumed_, 1 + (state_ >> 58)});
    std::copy_n(input_.data() + consumed_, count, buffer.data());
    consumed_ += count;
    return count;
  }
  std::optional<InputError> write(std::string_view bytes) override {
    output.append(bytes);
    return std::nullopt;
  }
  std::optional<InputError> flush() override { return std::nullopt; }

  std::size_t consumed() const { return consumed_; }
  std::string output;

 private:
  std::string_view input_;
  std::size_t consumed_ = 0;
  std::uint64_t state_;
};

std::uint32_t be32_at(std::string_view bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

struct Expected {
  std::optional<std::string> failure;
  // Bytes the batch reads: the input up to the end of the last request it
  // looked at, or all of it.
  std::size_t consumed = 0;
};

// Walks the input as the protocol reads it, checking each reply in `output`.
Expected walk(std::string_view input, std::string_view output) {
  std::size_t at = 0;
  auto ends = [&](const char* failure) { return Expected{failure ? std::optional<std::string>(failure) : std::nullopt, at}; };
  for (std::size_t served = 0; served < serve_batch::MAX_REQUESTS; ++served) {
    if (at == input.size()) {
      if (!output.empty()) stop("bytes written after the last reply");
      return ends(nullptr);
    }
    unsigned char command = static_cast<unsigned char>(input[at++]);
    if (command > 1) return ends("unknown batch command");
    std::string_view frames[3];
    for (std::string_view& frame : frames) {
      if (input.size() - at < 4) {
        at = input.size();
        return ends("failed to fill whole buffer");
      }
      std::uint32_t length = be32_at(input.substr(at));
      at += 4;
      if (length > wire::MAX_WIRE_BYTES) return ends("batch frame exceeds the wire limit");
      if (input.size() - at < length) {
        at = input.size();
        return ends("failed to fill whole buffer");
      }
      frame = input.substr(at, length);
      at += length;
    }
    if (output.size() < 5) stop("reply missing");
    std::uint32_t length = be32_at(output.substr(1));
    if (output.size() - 5 < length) stop("reply cut short");
    unsigned char status = static_cast<unsigned char>(output[0]);
    std::string_view payload = output.substr(5, length);
    output.remove_prefix(5 + length);
    if (status > 1) stop("reply status is neither 0 nor 1");
    if (auto problem = quorvatrine::testing::canonical_document(payload).problem) stop("reply not canonical:", *problem);
    if (command != 0) continue;
    Result<wire::Value> answer = verify(frames[0], frames[1], frames[2]);
    Result<std::string> bytes = answer.ok() ? canonical_bytes(*answer) : answer.error();
    std::string expected = bytes.ok() ? *bytes : *canonical_bytes(bytes.error().as_json());
    if (status != (bytes.ok() ? 0 : 1) || payload != expected) stop("reply differs from the verification's answer");
  }
  if (!output.empty()) stop("bytes written after the 100th reply");
  return ends(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    MemoryChannel channel(input);
    std::optional<InputError> failure = serve_batch::run(channel);
    Expected expected = walk(input, channel.output);
    std::optional<std::string> message = failure ? std::optional<std::string>(failure->message) : std::nullopt;
    if (message != expected.failure) stop("batch ended otherwise:", message.value_or("normally"));
    if (channel.consumed() != expected.consumed) stop("batch read another amount of its input");
  } catch (const std::exception& fault) {
    stop("internal fault:", fault.what());
  }
  return 0;
}
