#include "core_ops/schur_ops.hpp"

#include <vector>

#include "core_ops/readers.hpp"
#include "gram_witness.hpp"

namespace quorvatrine::core_ops {
namespace {

// Vectors of "gram" may be longer than a matrix side.
constexpr std::size_t MAX_GRAM_LENGTH = 256;

}  // namespace

OperationResult gram(const json::Object& arguments) {
  auto x = parse_rational_list(arguments.get("x"), MAX_GRAM_LENGTH);
  if (!x) return fail(x.error());
  auto y = parse_rational_list(arguments.get("y"), MAX_GRAM_LENGTH);
  if (!y) return fail(y.error());
  auto weight = parse_exact_rational(arguments.get("weight"));
  if (!weight) return fail(weight.error());
  auto block = gram_witness::SignedBlock::create(*x, *y, *weight);
  if (!block) return fail(block.error());

  std::vector<Rational128> direction(x->size());
  auto claim = block->witness_into(direction);
  if (!claim) return fail(claim.error());
  if (auto checked = block->check_witness(*claim, direction); !checked) return fail(checked.error());
  auto energy = block->energy(direction);
  if (!energy) return fail(energy.error());
  if (*energy != claim->energy) return message_failure(CHECK_FAILED);

  return json::Value(json::Object{
      {"determinant", rational_text(claim->determinant)},
      {"direction", rational_texts(direction)},
      {"energy", rational_text(claim->energy)},
      {"gram", json::Object{{"aa", rational_text(claim->aa)},
                            {"ab", rational_text(claim->ab)},
                            {"bb", rational_text(claim->bb)}}},
      {"strict_negative", claim->strict_negative},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
