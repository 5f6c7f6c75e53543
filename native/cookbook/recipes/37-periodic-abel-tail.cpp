// section: Arithmetic and kernels
// task: Check a periodic Abel-tail bound
// guide: docs/guide/periodic-abel-tail.md
//
// Coefficients of moduli 1 to 4 repeat every 12 cells; the Abel-tail bound
// from cell 48 on is certified, with the 47 terms before it summed exactly.
// Links with talvene_quorvatrine.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "periodic.hpp"
#include "recipe.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"
#include "wide.hpp"

using namespace quorvatrine;
using cookbook::check;

namespace quorvatrine::cookbook {

// {modulus i + 1, values[i]} for each listed index i, in list order; all
// indices are checked before the first record is built.
static std::vector<periodic::PeriodicCoefficient> periodic_abel_tail_coefficients(std::span<const std::size_t> indices,
                                                                                  std::span<const Rational128> values) {
  for (std::size_t index : indices) {
    std::uint64_t successor = 0;
    if (__builtin_add_overflow(index, 1, &successor)) throw InternalFault("the index has a successor");
    if (index >= values.size()) throw InternalFault("the index names one of the values");
  }
  std::vector<periodic::PeriodicCoefficient> coefficients;
  for (std::size_t index : indices) coefficients.push_back({index + 1, values[index]});
  return coefficients;
}

}  // namespace quorvatrine::cookbook

QUORVATRINE_RECIPE(periodic_abel_tail, PeriodicError) {
  auto r = [](i128 value) { return Rational128::from_integer(value); };
  const std::array values{r(1), r(-1), r(-1), QUORVATRINE_TRY(Rational128::create(-2, 3))};
  const std::array<std::size_t, 4> indices{0, 1, 2, 3};
  const std::vector<periodic::PeriodicCoefficient> coefficients =
      cookbook::periodic_abel_tail_coefficients(indices, values);

  check(QUORVATRINE_TRY(periodic::periodic_cell_period(coefficients, 12)) == 12, "the period is lcm(1, 2, 3, 4)");
  std::array<Rational128, 12> cells{};
  const periodic::PeriodicCells periodic = QUORVATRINE_TRY(periodic::periodic_cells_into(coefficients, 12, cells));
  const periodic::AbelTailBound result = QUORVATRINE_TRY(periodic::certify_abel_tail(periodic, 48, 47));

  // Numerator and denominator of the total both need more than 64 bits.
  const i128 numerator = cookbook::must(int128::parse_i128("315384568453197375401"), "a 128-bit numerator");
  const i128 denominator = cookbook::must(int128::parse_i128("4648566756368995059600"), "a 128-bit denominator");
  check(result.total_upper == QUORVATRINE_TRY(Rational128::create(numerator, denominator)), "the certified total");
  check(result.total_upper < QUORVATRINE_TRY(Rational128::create(17, 250)), "the total stays below 17/250");

  out.line("period = ", result.period, ", tail phase = ", result.phase);
  out.line("mean square = ", result.mean_square, ", centered prefix upper = ", result.centered_prefix_upper);
  out.line("tail upper = ", result.tail_upper);
  out.line("total upper = ", result.total_upper);
  return {};
}
