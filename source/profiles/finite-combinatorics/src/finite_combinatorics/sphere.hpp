// Sphere count tables: the words of length D over the digits 0 .. A-1,
// grouped by squared norm (the sum of the squares of their digits).
//
// `preflight_sphere` sizes a problem before anything is allocated and
// checks it against the caller's budget; `build_table` fills the triangular
// count table in a caller slice, `replay_table` re-derives every entry
// independently, and `SphereCount::unrank` lists the most populous sphere
// in lexicographic order. Row d of the table holds N(d, 0) .. N(d, d s),
// N(d, q) being the number of words of length d with squared norm q and
// s = (A - 1)^2.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "support/error_kit.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"

namespace quorvatrine::finite_combinatorics {

// The caller's limits of one sphere problem.
struct SphereBudget {
  std::uint64_t table_entries = 0;
  std::uint64_t transition_checks = 0;
  std::uint32_t count_bits = 0;

  auto fields() const {
    return std::tuple(debug::field("table_entries", table_entries), debug::field("transition_checks", transition_checks),
                      debug::field("count_bits", count_bits));
  }
  friend bool operator==(const SphereBudget&, const SphereBudget&) = default;
};

// SphereBudget { table_entries: 15, transition_checks: 42, count_bits: 4 }
void debug_write(debug::Writer& out, const SphereBudget& budget);

namespace kinds {
QUORVATRINE_ENUM(SphereError, InvalidParameters, ModulusTooSmall, BudgetExceeded, Shape, RankOutOfRange, Capacity);
}  // namespace kinds

struct ModulusShortfall {
  u128 required;
  u128 supplied;
  auto fields() const { return std::tuple(debug::field("required", required), debug::field("supplied", supplied)); }
  friend bool operator==(const ModulusShortfall&, const ModulusShortfall&) = default;
};

struct BudgetNeeds {
  SphereBudget required;
  auto fields() const { return std::tuple(debug::field("required", required)); }
  friend bool operator==(const BudgetNeeds&, const BudgetNeeds&) = default;
};

struct ShapeMismatch {
  std::size_t expected;
  std::size_t supplied;
  auto fields() const { return std::tuple(debug::field("expected", expected), debug::field("supplied", supplied)); }
  friend bool operator==(const ShapeMismatch&, const ShapeMismatch&) = default;
};

// Why a sphere problem is refused:
//   InvalidParameters  a dimension, alphabet, max_ratio or modulus of 0
//   ModulusTooSmall    the modulus is below (alphabet * max_ratio)^dimension
//   BudgetExceeded     the plan needs more than the budget; all three needs
//   Shape              a caller slice of the wrong length
//   RankOutOfRange     a rank not below the sphere's size
//   Capacity           a size or count overflowed
class SphereError : public errors::Variant<kinds::SphereError, errors::None, ModulusShortfall, BudgetNeeds,
                                           ShapeMismatch, errors::None, errors::None> {
 public:
  using Kind = kinds::SphereError;
  using Variant::Variant;

  static SphereError invalid_parameters() { return make<SphereError, Kind::InvalidParameters>(); }
  static SphereError modulus_too_small(u128 required, u128 supplied) {
    return make<SphereError, Kind::ModulusTooSmall>(ModulusShortfall{required, supplied});
  }
  static SphereError budget_exceeded(SphereBudget required) {
    return make<SphereError, Kind::BudgetExceeded>(BudgetNeeds{required});
  }
  static SphereError shape(std::size_t expected, std::size_t supplied) {
    return make<SphereError, Kind::Shape>(ShapeMismatch{expected, supplied});
  }
  static SphereError rank_out_of_range() { return make<SphereError, Kind::RankOutOfRange>(); }
  static SphereError capacity() { return make<SphereError, Kind::Capacity>(); }

  // The debug text ("ModulusTooSmall { required: 36, supplied: 35 }").
  [[nodiscard]] std::string message() const;

  friend bool operator==(const SphereError&, const SphereError&) = default;
};

// The checked sizes of one problem; made only by preflight_sphere.
struct SpherePlan {
  u128 base = 0;        // alphabet * max_ratio, the radix of a member number
  u128 word_count = 0;  // alphabet^dimension
  std::uint64_t dimension = 0;
  std::uint64_t alphabet = 0;
  std::uint64_t digit_square_max = 0;  // s = (alphabet - 1)^2
  std::uint64_t norm_count = 0;        // dimension * s + 1
  std::uint64_t table_entries = 0;     // row_offset(dimension + 1, s)
  std::uint64_t transition_checks = 0;  // (table_entries - 1) * alphabet
  std::uint32_t count_bits = 0;        // the bit length of word_count

  // ceil(word_count / norm_count): some sphere has at least this many words.
  [[nodiscard]] u128 lower_bound() const;
};

namespace sphere {

// Where row d starts: d + s d (d - 1) / 2; none when it overflows.
std::optional<u128> row_offset(u128 d, u128 s);

// In order: InvalidParameters, Capacity of the base or its power,
// ModulusTooSmall, Capacity of a plan size, BudgetExceeded.
Result<SpherePlan, SphereError> preflight_sphere(std::uint64_t dimension, std::uint64_t alphabet, u128 max_ratio,
                                                 u128 modulus, const SphereBudget& budget);

}  // namespace sphere

// The most populous sphere of a built or replayed table.
struct SphereCount {
  u128 cardinality = 0;  // the largest entry of row D
  std::span<const u128> table;
  SpherePlan plan;
  std::uint64_t squared_norm = 0;  // the smallest norm of that size

  // Writes the digits of the word of `rank` in the sphere (lexicographic,
  // first digit most significant, rank 0 first) and answers the word as a
  // number in base `plan.base`.
  [[nodiscard]] Result<u128, SphereError> unrank(u128 rank, std::span<std::uint64_t> digits) const;
};

namespace sphere {

// Fills `table` (exactly plan.table_entries entries) and selects the sphere.
Result<SphereCount, SphereError> build_table(const SpherePlan& plan, std::span<u128> table);

// Recomputes every entry from the row before; none when one differs.
Result<std::optional<SphereCount>, SphereError> replay_table(const SpherePlan& plan, std::span<const u128> table);

}  // namespace sphere
}  // namespace quorvatrine::finite_combinatorics
