// The complex operations' element readers and the Hermitian inertia report.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exact_complex/hermitian.hpp"
#include "json.hpp"
#include "profiles/complex_kernel_ops.hpp"
#include "profiles/complex_ops.hpp"

namespace quorvatrine::profiles {
namespace {

using exact_complex::GaussianRational;

// Each JSON text goes to three readers, and failure reduces each result to "read" or a message, so
// one table row shows where every reader stopped. The second test builds small random Hermitian
// matrices from a fixed seed and checks the report's counts, its verified flag and its real matrix
// entry by entry.
json::Value json_of(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

// The value itself is dropped; the table is only about whether a read succeeded and which message
// it gave.
template <class T>
std::string failure(const Read<T>& read) {
  return read ? "read" : read.error();
}

// Keys are read in the stated order and a non-object reads as all null, so
// the first key's message wins.
TEST(ComplexElementReaders, KeysInOrder) {
  struct Case {
    std::string json;
    std::string node;
    std::string term;
    std::string atom;
  };
  const std::string pair = "expected an array with 2..=2 entries";
  const std::string decimal = "expected a decimal string or safe JSON integer";
  // A reader ignores keys it does not use, so the pole "x" does no harm to the node in the second
  // row. A missing key reads as null: without a coefficient the term fails on that pair, although
  // its order of 0 is out of range as well.
  const std::vector<Case> cases = {
      {"7", pair, pair, decimal},
      {R"({"frequency": ["1", "0"], "pole": "x", "multiplicity": 12})", "read", pair, "ParseIntError { kind: InvalidDigit }"},
      {R"({"frequency": ["1", "0"], "multiplicity": 13})", "expected an integer in 1..=12", pair, decimal},
      {R"({"pole": ["1", "0"], "coefficient": ["1", "0"], "order": 64})", pair, "read", decimal},
      {R"({"pole": ["1", "0"], "order": 0})", pair, pair, decimal},
      {R"({"pole": ["1", "0"], "coefficient": ["1", "0"], "order": 0})", pair, "expected an integer in 1..=64", decimal},
      {R"({"pole": "1/2", "residue": -3})", pair, pair, "read"},
  };
  for (const Case& c : cases) {
    json::Value value = json_of(c.json);
    EXPECT_EQ(failure(read_laplace_node(value)), c.node) << c.json;
    EXPECT_EQ(failure(read_pole_term(value)), c.term) << c.json;
    EXPECT_EQ(failure(read_atom(value)), c.atom) << c.json;
  }
}

// The report's counts add up to the order and its realification is the
// real form laid out as stated: Re H, −Im H over Im H, Re H.
TEST(HermitianInertiaReport, CountsAndRealForm) {
  std::mt19937 random(105);
  std::uniform_int_distribution<int> small(-2, 2);
  for (int trial = 0; trial < 20; ++trial) {
    // The order cycles through 1, 2, 3 and 4.
    std::size_t n = 1 + trial % 4;
    std::vector<GaussianRational> entries(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      // A diagonal entry must equal its own conjugate, so its imaginary part is zero.
      entries[i * n + i] = GaussianRational{Rational128::from_integer(small(random)), Rational128::ZERO};
      for (std::size_t j = i + 1; j < n; ++j) {
        entries[i * n + j] = GaussianRational{Rational128::from_integer(small(random)),
                                              Rational128::from_integer(small(random))};
        // Filling the lower half with conjugates of the upper half makes the matrix Hermitian.
        entries[j * n + i] = entries[i * n + j].conjugate().value();
      }
    }
    auto matrix = exact_complex::HermitianMatrix::create(n, entries).value();
    auto report = hermitian_inertia_report(matrix);
    ASSERT_TRUE(report.ok()) << trial;
    auto count = [&](const char* key) { return std::stoul(*report->get(key).number_text()); };
    EXPECT_EQ(count("positive") + count("negative") + count("zero"), n);
    EXPECT_EQ(report->get("verified"), json::Value(true));
    const json::Array& rows = *report->get("realification").as_array();
    ASSERT_EQ(rows.size(), 2 * n);
    // For n = 2 and an entry 1+2i at row 0, column 1, the real form holds 1 at (0,1), -2 at (0,3),
    // 2 at (2,1) and 1 at (2,3).
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        const GaussianRational& z = entries[i * n + j];
        EXPECT_EQ((*rows[i].as_array())[j], write_rational(z.re));
        EXPECT_EQ((*rows[i].as_array())[n + j], write_rational(z.im.checked_neg().value()));
        EXPECT_EQ((*rows[n + i].as_array())[j], write_rational(z.im));
        EXPECT_EQ((*rows[n + i].as_array())[n + j], write_rational(z.re));
      }
    }
  }
}

}  // namespace
}  // namespace quorvatrine::profiles
