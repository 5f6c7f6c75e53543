/*
 * Checks elimination over the integers modulo m, where rows are pushed one at a time and a square
 * transform is kept whose rows are orthogonal to every row pushed so far. A push returns the order
 * of the new row modulo those before it, and membership and unit projections are read from the
 * same transform. The caller's slice holds n * n transform entries followed by n image entries, so
 * the tests also look at the slice directly.
 */
#include <gtest/gtest.h>

#include "integer_lattice/module_elimination.hpp"
#include "integer_lattice/primitive.hpp"
#include "printing.hpp"

namespace quorvatrine::integer_lattice {
namespace {

std::vector<u128> values(std::initializer_list<u128> list) { return list; }

TEST(ModuleEliminator, PushesModuloTwelve) {
  // Twelve entries are 3 * 3 for the transform and 3 for the image; the 99s show that creation
  // does not rely on a zeroed slice.
  std::vector<u128> slice(12, 99);
  auto made = ModuleEliminator::create(slice, 3, 12);
  ASSERT_TRUE(made.ok());
  ModuleEliminator e = *made;
  // 6 * (2, 4, 6) = (12, 24, 36) is the first multiple to vanish modulo 12. Each transform row is
  // now orthogonal to it, such as 10 * 2 + 1 * 4 = 24 for the middle one.
  EXPECT_TRUE(*e.push_row(values({2, 4, 6})) == 6);
  EXPECT_EQ(std::vector<u128>(e.transform().begin(), e.transform().end()), values({6, 0, 0, 10, 1, 0, 9, 0, 1}));
  // The transform maps (0, 3, 0) to (0, 3, 0), of order 4, so the middle row (10, 1, 0) is
  // multiplied by 4 and becomes (4, 4, 0).
  EXPECT_TRUE(*e.push_row(values({0, 3, 0})) == 4);
  EXPECT_EQ(std::vector<u128>(e.transform().begin(), e.transform().end()), values({6, 0, 0, 4, 4, 0, 9, 0, 1}));
  // This is the sum of the first two rows, so its image is zero and its order is 1.
  EXPECT_TRUE(*e.push_row(values({2, 7, 6})) == 1);
  EXPECT_TRUE(*e.push_row(values({14, 31, 18})) == 1);  // entries reduced first
  EXPECT_TRUE(*e.contains_row(values({4, 8, 12})));
  // (2, 4, 6) - (0, 3, 0), whereas (0, 1, 0) below has image 4 in the middle row and is outside.
  EXPECT_TRUE(*e.contains_row(values({2, 1, 6})));
  EXPECT_FALSE(*e.contains_row(values({0, 1, 0})));
  EXPECT_EQ(e.contains_row(values({0, 1})).error(), LatticeError::DimensionMismatch);
  EXPECT_EQ(e.push_row(values({0, 1})).error(), LatticeError::DimensionMismatch);

  std::vector<std::size_t> indices = {0, 1, 2};
  std::vector<u128> out(3);
  EXPECT_TRUE(*e.unit_projection_into(indices, out));
  // The middle transform row plus 9 times the last: (4 + 81, 4, 9) = (1, 4, 9) modulo 12.
  EXPECT_EQ(out, values({1, 4, 9}));
  EXPECT_TRUE(*primitive::is_primitive(out, indices, 12));
  std::vector<std::size_t> past = {3};
  EXPECT_EQ(e.unit_projection_into(past, out).error(), LatticeError::DimensionMismatch);
  EXPECT_EQ(slice[12 - 1], 0u);  // the image is zero between calls
}

// After both pushes the transform's second column holds only 0 and 3, so no combination is a unit
// modulo 6 there. The failed projection still clears out.
TEST(ModuleEliminator, ModuloSixNoUnitProjection) {
  std::vector<u128> slice(6);
  ModuleEliminator e = *ModuleEliminator::create(slice, 2, 6);
  EXPECT_TRUE(*e.push_row(values({1, 0})) == 6);
  EXPECT_EQ(std::vector<u128>(e.transform().begin(), e.transform().end()), values({0, 0, 0, 1}));
  EXPECT_TRUE(*e.push_row(values({0, 2})) == 3);
  EXPECT_EQ(std::vector<u128>(e.transform().begin(), e.transform().end()), values({0, 0, 0, 3}));
  std::vector<std::size_t> indices = {1};
  std::vector<u128> out = {5, 5};
  EXPECT_FALSE(*e.unit_projection_into(indices, out));
  EXPECT_EQ(out, values({0, 0}));
}

// The modulus is checked before the order, and the order before the slice length; order 2 needs 2
// * 3 = 6 entries. A failed creation leaves the slice as it was, and a successful one leaves the
// entries past the sixth alone.
TEST(ModuleEliminator, CreationChecks) {
  std::vector<u128> slice(4, 7);
  EXPECT_EQ(ModuleEliminator::create(slice, 4097, 5).error(), LatticeError::Capacity);
  EXPECT_EQ(ModuleEliminator::create(slice, 4097, 1).error(), LatticeError::InvalidModulus);
  EXPECT_EQ(ModuleEliminator::create(slice, 2, 5).error(), LatticeError::DimensionMismatch);
  EXPECT_EQ(slice, std::vector<u128>(4, 7));
  EXPECT_EQ(module_elimination::workspace_len(4097).error(), LatticeError::Capacity);
  EXPECT_EQ(*module_elimination::workspace_len(4096), 4096u * 4097u);
  std::vector<u128> longer(7, 7);
  ASSERT_TRUE(ModuleEliminator::create(longer, 2, 5).ok());
  EXPECT_EQ(longer, values({1, 0, 0, 1, 0, 0, 7}));
}

TEST(ModuleEliminator, LargestOrderStaysFast) {
  const std::size_t n = 4096;
  // About 16.8 million entries of 16 bytes, some 268 MB.
  std::vector<u128> slice(*module_elimination::workspace_len(n));
  const u128 m = U128_MAX;  // 2^128 - 1, residues through the slow products
  ModuleEliminator e = *ModuleEliminator::create(slice, n, m);
  std::vector<u128> row(n, 0);
  row[0] = 3;
  row[n - 1] = m - 3;  // 3 divides m, so the class has order m / 3
  EXPECT_TRUE(*e.push_row(row) == m / 3);
  EXPECT_TRUE(*e.contains_row(row));
}

TEST(Primitive, Checks) {
  std::vector<u128> w = {4, 6, 9};
  // The modulus counts in the gcd: no indices give 12, entries 4 and 6 give 2, and 4 and 9 give 1.
  EXPECT_FALSE(*primitive::is_primitive(w, std::vector<std::size_t>{}, 12));
  EXPECT_FALSE(*primitive::is_primitive(w, std::vector<std::size_t>{0, 1}, 12));
  EXPECT_TRUE(*primitive::is_primitive(w, std::vector<std::size_t>{0, 2}, 12));
  EXPECT_EQ(primitive::is_primitive(w, std::vector<std::size_t>{3}, 12).error(), LatticeError::DimensionMismatch);
  EXPECT_EQ(primitive::is_primitive(w, std::vector<std::size_t>{3}, 1).error(), LatticeError::InvalidModulus);
  // 9 is 1 modulo 4 and 0 modulo 3, so 9 * 9 = 81 = 9 modulo 12. For 2 the cofactor 6 shares a
  // factor with it and no such split exists.
  EXPECT_TRUE(*primitive::split_idempotent(4, 12) == 9);
  EXPECT_FALSE(primitive::split_idempotent(2, 12).has_value());
}

}  // namespace
}  // namespace quorvatrine::integer_lattice
