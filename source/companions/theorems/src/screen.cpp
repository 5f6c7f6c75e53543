/*
 * Returns the first saved law, in list order, that holds on the terms with a nonsingular Hankel
 * matrix; failing that, searches the orders not ruled out and labels the result by bounded_order.
 */
#include "screen.hpp"

#include <algorithm>

namespace quorvatrine::theorems {

TheoremResult<ScreenOutcome> screen_saved_laws(std::span<const i128> terms, std::span<const Law> saved,
                                               std::uint64_t bounded_order, std::uint64_t max_order) {
  if (terms.empty()) return fail(TheoremError::InvalidShape);
  if (terms.size() > MAX_TERMS || max_order > MAX_ORDER) return fail(TheoremError::LimitExceeded);
  if (bounded_order > max_order) return fail(TheoremError::InvalidShape);
  std::uint64_t top = std::min<std::uint64_t>(max_order, terms.size() / 2);
  OrderSet singular{};
  for (std::size_t index = 0; index < saved.size(); ++index) {
    // Reached only if no earlier law was accepted, so an overlong list can still succeed.
    if (index == MAX_SAVED_LAWS) return fail(TheoremError::LimitExceeded);
    const Law& law = saved[index];
    // Orders up to half the terms satisfy the length precondition of hankel_eliminates.
    if (law.empty() || law.size() > top + 1 || law.back() != 1) continue;
    std::size_t order = law.size() - 1;
    if (singular[order]) continue;
    if (!QUORVATRINE_TRY(check_law_windows(terms, law))) continue;
    // For six ones, {2, -3, 1} holds but [[1, 1], [1, 1]] is singular, ruling out order 2.
    if (order > 0 && !QUORVATRINE_TRY(hankel_eliminates(terms, order))) {
      singular[order] = true;
      continue;
    }
    return ScreenOutcome::stored(index, law);
  }
  auto found = QUORVATRINE_TRY(search_law_orders(terms, top, singular));
  if (!found) return ScreenOutcome::no_law();
  if (found->size() - 1 <= bounded_order) return ScreenOutcome::bounded(std::move(*found));
  return ScreenOutcome::fallback(std::move(*found));
}

}  // namespace quorvatrine::theorems
