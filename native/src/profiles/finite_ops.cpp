/*
 * Answers three independent requests from JSON arguments: sieved Moebius cells, a sphere count
 * with one unranked member, and an interlacing test. The first two follow the same path: read the
 * bounded arguments, let the library build a plan, allocate from the plan's sizes, then compute
 * into those buffers. Creating the plan before allocating lets it refuse a request before memory
 * is spent on it.
 */
#include "profiles/finite_ops.hpp"

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "finite_combinatorics/mobius_cells.hpp"
#include "finite_combinatorics/sphere.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {
namespace {

using finite_combinatorics::MobiusPlan;
using finite_combinatorics::SphereBudget;
using finite_combinatorics::SphereCount;

// The resource limits of every sphere request.
constexpr SphereBudget SPHERE_LIMITS{500000, 5000000, 128};

// Caps "x" and "y" separately. Either list may be empty, as the lower bound is 0.
constexpr std::size_t MAX_SEQUENCE = 512;

// "height" must lie in 4..4096, and p and q are read as 128-bit integers and then narrowed to 32
// bits. Conditions that tie the three together are left to MobiusPlan::create.
Read<json::Value> mobius(const json::Object& arguments) {
  std::uint64_t height = QUORVATRINE_TRY(read_bounded_integer(arguments["height"], 4, 4096));
  std::uint32_t p = QUORVATRINE_TRY(narrow_u32(QUORVATRINE_TRY(read_u128(arguments["p"]))));
  std::uint32_t q = QUORVATRINE_TRY(narrow_u32(QUORVATRINE_TRY(read_u128(arguments["q"]))));
  MobiusPlan plan = QUORVATRINE_TRY_AS(debug_message, MobiusPlan::create(height, p, q));
  // One signed result per unit of the plan's height, while the scratch below is sized by
  // sieve_length instead.
  std::vector<std::int64_t> cells(plan.height);
  // Scratch that the sieve overwrites whole: no need to clear it first.
  auto mu = std::make_unique_for_overwrite<std::int8_t[]>(plan.sieve_length);
  QUORVATRINE_TRY_AS(debug_message, plan.sieve_cells(std::span(mu.get(), plan.sieve_length), cells));
  json::Array cell_values(cells.begin(), cells.end());
  return json::Value(json::Object{{"cells", std::move(cell_values)},
                                  {"sieve_length", plan.sieve_length},
                                  {"payload_bytes", plan.payload_bytes()},
                                  {"work_bound", plan.work_bound()}});
}

// The count comes from the replay and not from building the table, so nothing is unranked or
// reported unless the replay has accepted. "rank" is read after that, so a malformed rank is
// reported only once the table has been built and replayed.
Read<json::Value> sphere(const json::Object& arguments) {
  std::uint64_t dimension = QUORVATRINE_TRY(read_bounded_integer(arguments["dimension"], 1, 128));
  std::uint64_t alphabet = QUORVATRINE_TRY(read_bounded_integer(arguments["alphabet"], 1, 256));
  u128 max_ratio = QUORVATRINE_TRY(read_u128(arguments["max_ratio"]));
  u128 modulus = QUORVATRINE_TRY(read_u128(arguments["modulus"]));
  // Applies SPHERE_LIMITS before the table exists. The allocation below takes its size from the
  // accepted plan.
  auto plan = QUORVATRINE_TRY_AS(
      debug_message, finite_combinatorics::sphere::preflight_sphere(dimension, alphabet, max_ratio, modulus, SPHERE_LIMITS));
  std::vector<u128> table(plan.table_entries());
  QUORVATRINE_TRY_AS(debug_message, finite_combinatorics::sphere::build_table(plan, table));
  auto replayed = QUORVATRINE_TRY_AS(debug_message, finite_combinatorics::sphere::replay_table(plan, table));
  if (!replayed) return fail(std::string("sphere count replay failed"));
  const SphereCount& count = *replayed;
  std::vector<std::uint64_t> digits(plan.dimension());
  u128 rank = QUORVATRINE_TRY(read_u128(arguments["rank"]));
  // Gives two results: the digits, one per dimension, are filled in place, and the member they
  // belong to is returned.
  u128 member = QUORVATRINE_TRY_AS(debug_message, count.unrank(rank, digits));
  json::Array digit_values(digits.begin(), digits.end());
  // The 128-bit values go out as decimal text, because a reader that holds JSON numbers as doubles
  // is exact only up to 53 bits.
  return json::Value(json::Object{{"squared_norm", count.squared_norm()},
                                  {"cardinality", int128::to_decimal(count.cardinality())},
                                  {"lower_bound", int128::to_decimal(plan.lower_bound())},
                                  {"digits", std::move(digit_values)},
                                  {"member", int128::to_decimal(member)},
                                  {"table_entries", plan.table_entries()},
                                  {"transition_checks", plan.transition_checks()},
                                  {"verified", true}});
}

// No determinant is evaluated here: the value is 1 when the sequences interlace and 0 when they do
// not. The two lengths are not compared in this function, so interlaces receives them as they were
// read.
Read<json::Value> threshold(const json::Object& arguments) {
  std::vector<Rational128> x = QUORVATRINE_TRY(read_rational_list(arguments["x"], 0, MAX_SEQUENCE));
  std::vector<Rational128> y = QUORVATRINE_TRY(read_rational_list(arguments["y"], 0, MAX_SEQUENCE));
  bool interlaced = QUORVATRINE_TRY_AS(debug_message, finite_combinatorics::interlaces(x, y));
  return json::Value(json::Object{{"determinant", interlaced ? 1 : 0}});
}

}  // namespace

ModuleAnswer finite_mobius(const json::Object& arguments) { return module_answer(mobius(arguments)); }

ModuleAnswer finite_sphere(const json::Object& arguments) { return module_answer(sphere(arguments)); }

ModuleAnswer finite_threshold(const json::Object& arguments) { return module_answer(threshold(arguments)); }

}  // namespace quorvatrine::profiles
