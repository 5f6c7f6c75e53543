// Digests: SHA-256 texts, the verifier source digest over the embedded
// source table, and the once-only process values.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier {
namespace {

TEST(Digest, KnownValues) {
  EXPECT_EQ(digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest(std::string("\0\xff", 2)), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8");
}

// A configuration that leaves OpenSSL without any digest: the verifier must
// not read it, through the environment variable or otherwise. A death test
// runs in a fresh process, where OpenSSL has not started yet.
TEST(DigestDeathTest, IgnoresTheOpenSslConfigurationFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "digest-null-provider.cnf";
  std::ofstream(path) << "openssl_conf = init\n[init]\nproviders = providers\n"
                         "[providers]\nnull = null_provider\n[null_provider]\nactivate = 1\n";
  EXPECT_EXIT(
      {
        setenv("OPENSSL_CONF", path.c_str(), 1);
        std::exit(digest("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The table as the test expects it, read from the files on disk.
std::vector<std::pair<std::string, std::string>> files_on_disk() {
  const char* paths[] = {"verifier.lock",       "src/lib.hpp",      "src/arithmetic.hpp", "src/bernstein.hpp",
                         "src/conditional.hpp", "src/extensions.hpp", "src/filter.hpp",   "src/gram_energy.hpp",
                         "src/rules.hpp",       "src/wire.hpp"};
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* path : paths) {
    files.emplace_back(path, ::quorvatrine::testing::read_fixture(std::string(VERIFIER_PACKAGE_ROOT) + "/" + path));
  }
  return files;
}

// An independent implementation of the framing, hashed in one piece.
std::string framed_digest(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string framed = "quorvatrine-proof-verifier/source-v1";
  framed.push_back('\0');
  for (const auto& [path, bytes] : files) {
    framed += path;
    framed.push_back('\0');
    for (int shift = 56; shift >= 0; shift -= 8)
      framed.push_back(static_cast<char>((static_cast<std::uint64_t>(bytes.size()) >> shift) & 0xFF));
    framed += bytes;
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(framed.data(), framed.size(), hash, &length, EVP_sha256(), nullptr), 1);
  std::string text;
  char hex[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", hash[i]);
    text += hex;
  }
  return text;
}

std::vector<SourceFile> as_table(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<SourceFile> table;
  for (const auto& [path, bytes] : files) table.push_back(SourceFile{path, bytes});
  return table;
}

TEST(SourceDigest, EmbeddedTableIsTheFilesOnDisk) {
  auto files = files_on_disk();
  ASSERT_EQ(VERIFIER_SOURCES.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(VERIFIER_SOURCES[i].path, files[i].first);
    EXPECT_TRUE(VERIFIER_SOURCES[i].bytes == files[i].second) << files[i].first;
  }
}

// The built-in digest was computed when the program was built; it must be
// what the same table gives when hashed now.
TEST(SourceDigest, BuiltInValueIsTheDigestOfTheBuiltInTable) {
  EXPECT_EQ(verifier_digest(), hash_verifier_sources());
  EXPECT_EQ(verifier_digest(), BUILT_VERIFIER_DIGEST);
}

TEST(SourceDigest, MatchesAnIndependentFraming) {
  std::string expected = framed_digest(files_on_disk());
  EXPECT_EQ(hash_verifier_sources(), expected);
  EXPECT_EQ(verifier_digest(), expected);
  EXPECT_EQ(&verifier_digest(), &verifier_digest());
}

TEST(SourceDigest, ChangesWithEveryByteEntryOrderAndPath) {
  auto files = files_on_disk();
  const std::string original = hash_sources(as_table(files));
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t at : {std::size_t{0}, files[i].second.size() / 2, files[i].second.size() - 1}) {
      auto changed = files;
      changed[i].second[at] = static_cast<char>(changed[i].second[at] ^ 0x01);
      std::string changed_digest = hash_sources(as_table(changed));
      EXPECT_NE(changed_digest, original) << files[i].first << " byte " << at;
      EXPECT_EQ(changed_digest, framed_digest(changed));
    }
  }
  auto moved = files;
  std::swap(moved[2].second, moved[3].second);
  EXPECT_NE(hash_sources(as_table(moved)), original);
  auto renamed = files;
  renamed[9].first = "src/wire2.hpp";
  EXPECT_NE(hash_sources(as_table(renamed)), original);
  // A byte moved from the end of one file to the start of the next.
  auto shifted = files;
  shifted[5].second.insert(0, 1, shifted[4].second.back());
  shifted[4].second.pop_back();
  EXPECT_NE(hash_sources(as_table(shifted)), original);
  EXPECT_EQ(hash_sources(as_table(shifted)), framed_digest(shifted));
}

TEST(RegistryDigest, IsTheDigestOfTheCanonicalRegistry) {
  EXPECT_EQ(*registry_digest(), digest(*canonical_bytes(rules::registry())));
  EXPECT_EQ(*registry_digest(), *registry_digest());
}

}  // namespace
}  // namespace quorvatrine::verifier
