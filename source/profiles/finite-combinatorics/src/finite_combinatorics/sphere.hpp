// Sphere count tables. A word is a string of D digits, each below A; its
// squared norm adds up the squares of its digits, and a sphere is the set of
// words that share one squared norm.
//
// `preflight_sphere` sizes a problem before anything is allocated and
// checks it against the caller's budget; `build_table` fills the triangular
// count table in a caller slice, `replay_table` re-derives every entry
// independently, and `SphereCount::unrank` lists the most populous sphere
// in lexicographic order. Row d of the table lists, for q = 0 .. d s with
// s = (A - 1)^2, the count N(d, q) of d-digit words whose squared norm is q.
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

class SpherePlan;
class SphereCount;

// Declared ahead of the two types so that these can name their only makers.
namespace sphere {

// In order: InvalidParameters, Capacity of the base or its power,
// ModulusTooSmall, Capacity of a plan size, BudgetExceeded.
Result<SpherePlan, SphereError> preflight_sphere(std::uint64_t dimension, std::uint64_t alphabet, u128 max_ratio,
                                                 u128 modulus, const SphereBudget& budget);

// Fills `table` (exactly plan.table_entries() entries) and selects the sphere.
Result<SphereCount, SphereError> build_table(const SpherePlan& plan, std::span<u128> table);

// Recomputes every entry from the row before; none when one differs.
Result<std::optional<SphereCount>, SphereError> replay_table(const SpherePlan& plan, std::span<const u128> table);

// Where row d starts: d + s d (d - 1) / 2; none when it overflows.
std::optional<u128> row_offset(u128 d, u128 s);

}  // namespace sphere

// The checked sizes of one problem. Only preflight_sphere makes one, so the
// sizes agree with each other and every row offset below table_entries()
// fits; the table and unranking index by them after checking a length alone.
class SpherePlan {
 public:
  u128 base() const { return base_; }              // alphabet * max_ratio, the radix of a member number
  u128 word_count() const { return word_count_; }  // alphabet^dimension
  std::uint64_t dimension() const { return dimension_; }
  std::uint64_t alphabet() const { return alphabet_; }
  std::uint64_t digit_square_max() const { return digit_square_max_; }    // s = (alphabet - 1)^2
  std::uint64_t norm_count() const { return norm_count_; }                // dimension * s + 1
  std::uint64_t table_entries() const { return table_entries_; }          // row_offset(dimension + 1, s)
  std::uint64_t transition_checks() const { return transition_checks_; }  // (table_entries - 1) * alphabet
  std::uint32_t count_bits() const { return count_bits_; }                // the bit length of word_count

  // ceil(word_count / norm_count): some sphere has at least this many words.
  [[nodiscard]] u128 lower_bound() const;

 private:
  SpherePlan(u128 base, u128 word_count, std::uint64_t dimension, std::uint64_t alphabet,
             std::uint64_t digit_square_max, std::uint64_t norm_count, std::uint64_t table_entries,
             std::uint64_t transition_checks, std::uint32_t count_bits)
      : base_(base),
        word_count_(word_count),
        dimension_(dimension),
        alphabet_(alphabet),
        digit_square_max_(digit_square_max),
        norm_count_(norm_count),
        table_entries_(table_entries),
        transition_checks_(transition_checks),
        count_bits_(count_bits) {}
  friend Result<SpherePlan, SphereError> sphere::preflight_sphere(std::uint64_t, std::uint64_t, u128, u128,
                                                                  const SphereBudget&);

  u128 base_;
  u128 word_count_;
  std::uint64_t dimension_;
  std::uint64_t alphabet_;
  std::uint64_t digit_square_max_;
  std::uint64_t norm_count_;
  std::uint64_t table_entries_;
  std::uint64_t transition_checks_;
  std::uint32_t count_bits_;
};

// The most populous sphere of a built or replayed table, which it borrows.
// Only build_table and replay_table make one, so the table always has the
// plan's length.
class SphereCount {
 public:
  u128 cardinality() const { return cardinality_; }  // the largest entry of row D
  std::span<const u128> table() const { return table_; }
  const SpherePlan& plan() const { return plan_; }
  std::uint64_t squared_norm() const { return squared_norm_; }  // the smallest norm of that size

  // Writes the digits of the word of `rank` in the sphere (lexicographic,
  // first digit most significant, rank 0 first) and answers the word as a
  // number in base `plan().base()`.
  [[nodiscard]] Result<u128, SphereError> unrank(u128 rank, std::span<std::uint64_t> digits) const;

 private:
  // Selects the largest entry of row D, the smallest norm on ties.
  SphereCount(const SpherePlan& plan, std::span<const u128> table);
  friend Result<SphereCount, SphereError> sphere::build_table(const SpherePlan&, std::span<u128>);
  friend Result<std::optional<SphereCount>, SphereError> sphere::replay_table(const SpherePlan&,
                                                                              std::span<const u128>);

  u128 cardinality_ = 0;
  std::span<const u128> table_;
  SpherePlan plan_;
  std::uint64_t squared_norm_ = 0;
};

}  // namespace quorvatrine::finite_combinatorics
