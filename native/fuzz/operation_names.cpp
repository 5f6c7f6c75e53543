// Prints the fuzz dictionary entries of every operation the request modules
// answer: each name as a JSON string, in libFuzzer's dictionary syntax, one
// a line. The build appends them to the static tokens of request.dict, so
// that the dictionary follows the modules' tables.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "core_ops/dispatch.hpp"
#include "json.hpp"
#include "laws/dispatch.hpp"
#include "profiles/dispatch.hpp"

namespace {

// A dictionary entry: the bytes between double quotes, with the quotation
// mark, the backslash and every byte outside printable ASCII escaped.
std::string entry(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string line = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (byte < 0x20 || byte > 0x7e) {
      line += "\\x";
      line += HEX[byte >> 4];
      line += HEX[byte & 0x0f];
    } else {
      line += c;
    }
  }
  line += '"';
  return line;
}

}  // namespace

int main() {
  using namespace quorvatrine;
  for (std::span<const std::string_view> names :
       {core_ops::operation_names(), profiles::operation_names(), laws::operation_names()}) {
    for (std::string_view name : names) {
      std::string line = entry(json::to_text(json::Value(name)));
      std::printf("%s\n", line.c_str());
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
