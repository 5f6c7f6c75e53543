#include "fixtures.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvatrine::testing {

std::string read_fixture(const std::filesystem::path& path) {
  // An ifstream opens a directory on Linux and fails only at the first read.
  std::ifstream in(path, std::ios::binary);
  if (!in || !std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

}  // namespace quorvatrine::testing
