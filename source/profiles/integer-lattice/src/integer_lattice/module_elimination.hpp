// A submodule M of (Z/m)^n held dually: M is where all rows of an n x n
// residue matrix T vanish, M = { v : T v ≡ 0 mod m }. T starts as
// the identity (M = {0}); each pushed row grows M, and the rows of T yield
// forms that vanish on M.
//
// The state lives in one caller slice: T (n * n) followed by an image row
// (n), all residues below m. Rows and vectors are reduced modulo m first.
#pragma once

#include <cstddef>
#include <span>

#include "integer_lattice/lattice.hpp"

namespace quorvatrine::integer_lattice {

namespace module_elimination {

// The largest number of columns.
inline constexpr std::size_t MAX_COLUMNS = 4096;

// n (n + 1); Capacity when n > 4096.
LatticeResult<std::size_t> workspace_len(std::size_t columns);

}  // namespace module_elimination

class ModuleEliminator {
 public:
  // Checks in this order: m < 2 is InvalidModulus, n > 4096 is Capacity, a
  // slice shorter than n (n + 1) is DimensionMismatch. Sets T to
  // the identity and the image to zeros; later entries stay untouched.
  static LatticeResult<ModuleEliminator> create(std::span<u128> slice, std::size_t columns, u128 modulus);

  // The index [M + <row> : M], 1 when the row already lies in M.
  LatticeResult<u128> push_row(std::span<const u128> row);

  // Whether T row = 0 (mod m).
  LatticeResult<bool> contains_row(std::span<const u128> row) const;

  // A combination of T's rows, hence zero on M, whose entries at the
  // given indices have no common prime with m: true with it in out, or
  // false with out zeroed.
  LatticeResult<bool> unit_projection_into(std::span<const std::size_t> indices, std::span<u128> out) const;

  std::span<const u128> transform() const { return transform_; }
  std::size_t columns() const { return columns_; }
  u128 modulus() const { return modulus_; }

 private:
  ModuleEliminator(std::span<u128> transform, std::span<u128> image, std::size_t columns, u128 modulus)
      : transform_(transform), image_(image), columns_(columns), modulus_(modulus) {}

  // image[j]: the dot product of row j of T with `row` reduced mod m.
  u128 image_entry(std::size_t j, std::span<const u128> row) const;

  std::span<u128> transform_;
  std::span<u128> image_;
  std::size_t columns_;
  u128 modulus_;
};

}  // namespace quorvatrine::integer_lattice
