// Division of a residue polynomial f modulo m by ∏ (x − r_j)^s and the
// replay that multiplies the quotient back. Every difference of two roots
// must be a unit modulo m, so the factors are pairwise coprime even for a
// composite m. Each routine takes its work budget by value and counts against
// its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "multivariate/error.hpp"

namespace quorvatrine::multivariate::residue {

struct RootDivision {
  std::size_t degree;              // of f, trailing zeros ignored
  std::size_t total_multiplicity;  // roots × s
  std::size_t quotient_len;        // degree + 1 − total_multiplicity
  friend bool operator==(const RootDivision&, const RootDivision&) = default;
};

// The division with the quotient in out[0 .. quotient_len), or nothing when f
// is not divisible or two roots do not differ by a unit. `out` is written
// from the copy of f on and must be ignored unless a division comes back.
MultivariateResult<std::optional<RootDivision>> divide_by_roots(std::span<const std::uint64_t> f,
                                                                std::span<const std::uint64_t> roots, std::uint64_t s,
                                                                std::uint64_t modulus, std::span<std::uint64_t> out,
                                                                std::uint64_t work);

// Whether quotient × ∏ (x − r_j)^s equals f modulo m; writes only `scratch`.
MultivariateResult<bool> check_root_quotient(std::span<const std::uint64_t> f, std::span<const std::uint64_t> roots,
                                             std::uint64_t s, std::span<const std::uint64_t> quotient,
                                             std::uint64_t modulus, std::span<std::uint64_t> scratch,
                                             std::uint64_t work);

}  // namespace quorvatrine::multivariate::residue
