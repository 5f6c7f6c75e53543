// Screening of saved laws against sample terms, before an order search.
//
// A saved law is accepted when it holds on the terms and its order is
// minimal for them (its Hankel matrix is nonsingular). Saved laws that hold
// but are not minimal mark their order as singular, so the order search
// that follows when nothing is accepted does not try it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

#include "support/debug.hpp"
#include "support/error_kit.hpp"
#include "theorems.hpp"

namespace quorvatrine::theorems {

namespace kinds {
QUORVATRINE_ENUM(ScreenOutcome, Stored, Bounded, Fallback, NoLaw);
}  // namespace kinds

// The accepted saved law and its index in the caller's list.
struct StoredLaw {
  std::size_t index;
  Law law;
  auto fields() const { return std::tuple(debug::field("index", index), debug::field("law", law)); }
  friend bool operator==(const StoredLaw&, const StoredLaw&) = default;
};

class ScreenOutcome
    : public errors::Variant<kinds::ScreenOutcome, StoredLaw, errors::Wraps<Law>, errors::Wraps<Law>, errors::None> {
 public:
  using Kind = kinds::ScreenOutcome;
  using Variant::Variant;

  static ScreenOutcome stored(std::size_t index, Law law) {
    return make<ScreenOutcome, Kind::Stored>(StoredLaw{index, std::move(law)});
  }
  static ScreenOutcome bounded(Law law) { return make<ScreenOutcome, Kind::Bounded>(errors::Wraps<Law>{std::move(law)}); }
  static ScreenOutcome fallback(Law law) {
    return make<ScreenOutcome, Kind::Fallback>(errors::Wraps<Law>{std::move(law)});
  }
  static ScreenOutcome no_law() { return make<ScreenOutcome, Kind::NoLaw>(errors::None{}); }

  friend bool operator==(const ScreenOutcome&, const ScreenOutcome&) = default;
};

TheoremResult<ScreenOutcome> screen_saved_laws(std::span<const i128> terms, std::span<const Law> saved,
                                               std::uint64_t bounded_order, std::uint64_t max_order);

}  // namespace quorvatrine::theorems
