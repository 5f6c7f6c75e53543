// The files tests read: fixtures, worked examples and case tables.
#pragma once

#include <filesystem>
#include <string>

namespace quorvatrine::testing {

// The bytes of a file. A file that is missing or cannot be read throws
// std::runtime_error naming it, so the test fails there rather than
// comparing against empty text.
std::string read_fixture(const std::filesystem::path& path);

}  // namespace quorvatrine::testing
