// The Moebius cell sieve: given a height h and a ratio p/q in (1, 5/4], sums
// the Moebius function over each cell k^2 < N < (p/q) k^2 with 1 <= k < h,
// sieving 1 .. L once, L being the largest N that any cell needs.
#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::finite_combinatorics {

struct MobiusPlan {
  std::uint64_t height = 0;        // h, a power of two in 4 ..= 4096
  std::uint64_t sieve_length = 0;  // L = floor(((h - 1)^2 p - 1) / q)
  std::uint32_t p = 0;
  std::uint32_t q = 0;

  // InvalidDomain unless h is a power of two in 4 ..= 4096, q < p and
  // 4 p <= 5 q; the conditions are tested before L divides by q.
  static Result<MobiusPlan, WideError> create(std::uint64_t height, std::uint32_t p, std::uint32_t q);

  // 8 bytes a cell plus one a Moebius entry: 8 h + L.
  [[nodiscard]] std::uint64_t payload_bytes() const;
  // L (2 b + 2) + 2 h, b the bit length of L.
  [[nodiscard]] std::uint64_t work_bound() const;

  // Fills `mu` (exactly L entries) with mu(1) .. mu(L) and sets cells[0] = 0
  // and cells[k] = -M(k^2) + M(floor((p k^2 - 1) / q)) (exactly h cells), M
  // the Mertens sum; DimensionMismatch before any write.
  Result<void, WideError> sieve_cells(std::span<std::int8_t> mu, std::span<std::int64_t> cells) const;

  friend bool operator==(const MobiusPlan&, const MobiusPlan&) = default;
};

// Whether x1 > y1 >= x2 > y2 >= ... >= xn > yn. DimensionMismatch when the
// lengths differ; InvalidDomain when x, then y, increases anywhere.
Result<bool, WideError> interlaces(std::span<const Rational128> x, std::span<const Rational128> y);

}  // namespace quorvatrine::finite_combinatorics
