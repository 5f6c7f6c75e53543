// Fuzz inputs that hold several documents, framed as batch mode frames them:
// a big-endian 32-bit length, then that many bytes. A length that runs past
// the end of the input takes what is left, and documents beyond the input
// are empty, so that every input splits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvatrine::verifier::fuzzing {

inline std::string_view next_frame(std::string_view& input) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4 && !input.empty(); ++i) {
    length = length << 8 | static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
  }
  std::string_view frame = input.substr(0, length);
  input.remove_prefix(frame.size());
  return frame;
}

template <std::size_t N>
std::array<std::string_view, N> frames(std::string_view input) {
  std::array<std::string_view, N> documents{};
  for (std::string_view& document : documents) document = next_frame(input);
  return documents;
}

}  // namespace quorvatrine::verifier::fuzzing
