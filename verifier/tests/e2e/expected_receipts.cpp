// Writes the expected receipts of the end-to-end receipt cases: every
// receipt fixture with its verifier source digest filled in. The digest is
// computed here from the source files on disk, with a framing of its own, so
// the cases also check the digest that the program has built in.
//
//   verifier_expected_receipts <package root> <output directory> <source path>...
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// SHA-256 of the tag, a zero byte and, per file, its path, a zero byte, its
// length as 8 big-endian bytes and its bytes.
std::string source_digest(const std::filesystem::path& root, int count, char** paths) {
  std::string framed = "quorvatrine-proof-verifier/source-v1";
  framed.push_back('\0');
  for (int i = 0; i < count; ++i) {
    const std::string bytes = read_file(root / paths[i]);
    framed += paths[i];
    framed.push_back('\0');
    for (int shift = 56; shift >= 0; shift -= 8)
      framed.push_back(static_cast<char>((static_cast<std::uint64_t>(bytes.size()) >> shift) & 0xFF));
    framed += bytes;
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(framed.data(), framed.size(), hash, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  std::string text;
  char hex[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", hash[i]);
    text += hex;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <package root> <output directory> <source path>...\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path root = argv[1];
    const std::filesystem::path output = argv[2];
    const std::string digest = source_digest(root, argc - 3, argv + 3);
    const std::string placeholder = "@VERIFIER_SOURCE_SHA256@";
    std::filesystem::create_directories(output);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "tests" / "fixtures")) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with("-receipt.json")) continue;
      std::string text = read_file(entry.path());
      const std::size_t at = text.find(placeholder);
      if (at == std::string::npos) throw std::runtime_error(name + " has no source digest placeholder");
      text.replace(at, placeholder.size(), digest);
      std::ofstream out(output / name, std::ios::binary);
      out << text;
      if (!out) throw std::runtime_error("cannot write " + (output / name).string());
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
