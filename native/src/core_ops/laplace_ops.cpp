#include "core_ops/laplace_ops.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core_ops/readers.hpp"
#include "laplace_gram.hpp"

namespace quorvatrine::core_ops {
namespace {

// "power" or "derivative"; any other value, a missing key included, is none.
std::optional<laplace_gram::Convention> read_convention(const json::Value& value) {
  const std::string* text = value.as_string();
  if (text && *text == "power") return laplace_gram::Convention::PowerBasis;
  if (text && *text == "derivative") return laplace_gram::Convention::DerivativeBasis;
  return std::nullopt;
}

}  // namespace

OperationResult laplace(const json::Object& arguments) {
  NodesWithMultiplicities data = QUORVATRINE_TRY(parse_nodes_with_multiplicities(arguments));
  laplace_gram::LaplaceNodes family =
      QUORVATRINE_TRY(laplace_gram::LaplaceNodes::create(data.nodes, data.multiplicities));
  // Nodes are validated before the convention is read: a bad node wins over a bad convention.
  std::optional<laplace_gram::Convention> convention = read_convention(arguments.get("convention"));
  if (!convention) return message_failure("unknown Laplace convention");

  // The order is at most 24 after the reader.
  const std::size_t order = static_cast<std::size_t>(family.order());
  std::vector<Rational128> gram(order * order);
  QUORVATRINE_TRY(laplace_gram::laplace_gram_into(family, *convention, gram));
  Rational128Matrix view = QUORVATRINE_TRY(Rational128Matrix::create(order, order, gram));
  bool verified = QUORVATRINE_TRY(laplace_gram::check_laplace_gram(family, *convention, view));
  if (!verified) return message_failure(CHECK_FAILED);
  Rational128 determinant = QUORVATRINE_TRY(laplace_gram::confluent_laplace_determinant(family));

  return json::Value(json::Object{
      {"determinant", rational_text(determinant)},
      {"gram", matrix_rows_text(gram, order, 0, order)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
