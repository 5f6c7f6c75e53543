/*
 * Runs three exact matrix and vector operations over rationals and answers only after the
 * constructed result has passed its checks. Each reads its arguments, asks the library for any
 * workspace sizes it needs, fills local buffers and formats them as JSON. The Schur path prepares
 * the linear system first, because its rank sizes later buffers, and then branches on whether the
 * coupling can be solved for. A failed step returns early, so no partial answer leaves these
 * functions.
 */
#include "core_ops/schur_ops.hpp"

#include <optional>
#include <vector>

#include "canonical_response.hpp"
#include "core_ops/buffers.hpp"
#include "core_ops/certified_system.hpp"
#include "core_ops/readers.hpp"
#include "gram_witness.hpp"
#include "inertia.hpp"
#include "schur_construct.hpp"
#include "solve.hpp"

namespace quorvatrine::core_ops {
namespace {

// Vectors of "gram" may be longer than a matrix side.
constexpr std::size_t MAX_GRAM_LENGTH = 256;

}  // namespace

OperationResult schur(const json::Object& arguments) {
  ParsedMatrix matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("matrix")));
  Rational128Matrix view = QUORVATRINE_TRY(matrix_view(matrix));

  // The storage is declared ahead of the system prepared with it, so it stays alive through all
  // the calls below.
  SystemStorage storage;
  LinearSystem system = QUORVATRINE_TRY(prepare_certified_system(view, storage));
  const std::size_t rank = system.rank();

  // The limit is one below the matrix limit because the border adds a row and a column: 23
  // couplings give a 24 by 24 bordered matrix. A matrix with 24 rows therefore cannot find a
  // matching coupling.
  std::vector<Rational128> coupling = QUORVATRINE_TRY(parse_rational_list(arguments.get("coupling"), MAX_ORDER - 1));
  const std::size_t order = view.rows();
  // The length test must come before the border is built, since the loop reads one coupling entry
  // for each row.
  if (!view.is_symmetric() || coupling.size() != order) {
    return message_failure("expected symmetric matrix matching coupling");
  }
  // The bordered matrix [[A, b], [bᵀ, c]], row-major.
  std::vector<Rational128> bordered;
  // Each row of A is followed by its coupling entry, and the last row is the coupling again, then
  // the corner. With A = [[2]], coupling 1 and corner 3, the entries are 2, 1, 1, 3.
  bordered.reserve((order + 1) * (order + 1));
  for (std::size_t row = 0; row < order; ++row) {
    for (std::size_t col = 0; col < order; ++col) bordered.push_back(view.at(row, col));
    bordered.push_back(coupling[row]);
  }
  bordered.insert(bordered.end(), coupling.begin(), coupling.end());
  Rational128 corner = QUORVATRINE_TRY(parse_exact_rational(arguments.get("corner")));
  bordered.push_back(corner);
  Rational128Matrix full = QUORVATRINE_TRY(Rational128Matrix::create(order + 1, order + 1, bordered));

  // The response has one entry per unknown and alpha one per unit of rank. The witness is one
  // longer because it is a direction of the bordered matrix.
  std::vector<Rational128> response(order);
  std::vector<Rational128> alpha(rank);
  std::vector<Rational128> obstruction(order);
  std::vector<Rational128> witness(order + 1);
  CanonicalWorkspaceSize workspace_size = QUORVATRINE_TRY(canonical_response::canonical_workspace_size(order, rank));
  std::vector<Rational128> workspace_rationals(workspace_size.rationals);
  std::vector<std::size_t> workspace_indices(workspace_size.indices);
  SolveOutcome outcome = QUORVATRINE_TRY(canonical_response::canonical_response_into(
      system, coupling, response, alpha, obstruction, {workspace_rationals, workspace_indices}));

  // Setting "verified" this early is sound only because each failed check below returns without
  // using this object.
  json::Object answer{{"rank", rank}, {"verified", true}};
  std::optional<Rational128> energy;
  // Inconsistent means that no x solves Ax = b, as with A = [[0]] and b = 1. The bordered matrix
  // is then [[0, 1], [1, c]] with determinant −1, so it has a negative direction whatever the
  // corner is.
  if (outcome == SolveOutcome::Inconsistent) {
    answer.set("case", "resonant");
    answer.set("obstruction", rational_texts(obstruction));
    energy = QUORVATRINE_TRY(schur_construct::resonant_witness_into(system, full, coupling, obstruction, witness));
  } else {
    Rational128 scalar =
        QUORVATRINE_TRY(schur_construct::regular_witness_energy(system, full, coupling, response, alpha));
    answer.set("case", "regular");
    answer.set("response", rational_texts(response));
    answer.set("range_coordinates", rational_texts(alpha));
    answer.set("scalar", rational_text(scalar));
    energy = QUORVATRINE_TRY(schur_construct::regular_witness_into(system, full, coupling, response, alpha, witness));
  }
  // An empty energy means there is no witness to show, and the answer then has neither key.
  // Otherwise the witness is tested against the full bordered matrix, not just the system it was
  // built from.
  if (energy) {
    bool negative = QUORVATRINE_TRY(schur_construct::check_negative_witness(full, witness));
    if (!negative) return message_failure(CHECK_FAILED);
    answer.set("energy", rational_text(*energy));
    answer.set("witness", rational_texts(witness));
  }
  return json::Value(std::move(answer));
}

OperationResult gram(const json::Object& arguments) {
  std::vector<Rational128> x = QUORVATRINE_TRY(parse_rational_list(arguments.get("x"), MAX_GRAM_LENGTH));
  std::vector<Rational128> y = QUORVATRINE_TRY(parse_rational_list(arguments.get("y"), MAX_GRAM_LENGTH));
  Rational128 weight = QUORVATRINE_TRY(parse_exact_rational(arguments.get("weight")));
  SignedBlock block = QUORVATRINE_TRY(SignedBlock::create(x, y, weight));

  std::vector<Rational128> direction(x.size());
  // The direction must be filled before either check can use it. The energy is then computed again
  // from the direction and compared exactly with the claimed one, which needs no tolerance because
  // the arithmetic is rational.
  GramWitnessClaim claim = QUORVATRINE_TRY(block.witness_into(direction));
  QUORVATRINE_TRY(block.check_witness(claim, direction));
  Rational128 energy = QUORVATRINE_TRY(block.energy(direction));
  if (energy != claim.energy) return message_failure(CHECK_FAILED);

  return json::Value(json::Object{
      {"determinant", rational_text(claim.determinant)},
      {"direction", rational_texts(direction)},
      {"energy", rational_text(claim.energy)},
      {"gram", json::Object{{"aa", rational_text(claim.aa)},
                            {"ab", rational_text(claim.ab)},
                            {"bb", rational_text(claim.bb)}}},
      {"strict_negative", claim.strict_negative},
      {"verified", true},
  });
}

OperationResult inertia(const json::Object& arguments) {
  ParsedMatrix matrix = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("matrix")));
  Rational128Matrix view = QUORVATRINE_TRY(matrix_view(matrix));
  const std::size_t order = view.rows();
  CongruenceWorkspaceSize size = QUORVATRINE_TRY(inertia::congruence_workspace_size(order));
  CongruenceBuffers outputs = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);
  RankBuffers rank_buffers = RankBuffers::allocate(size.rank);
  CongruenceFactor factor =
      QUORVATRINE_TRY(inertia::symmetric_congruence_into(view, outputs.output(), rank_buffers.workspace()));

  const CongruenceCertificate& certificate = factor.certificate();
  // D: the scalar pivots on the diagonal, each pair block [[0, c], [c, 0]] off it.
  std::vector<Rational128> block_diagonal(order * order);
  // Kinds other than these two write nothing, so the loop can visit the position after a pair
  // without skipping it. At order 3, a pair at k = 0 fills entries 1 and 3, and a scalar at k = 2
  // fills entry 8.
  for (std::size_t k = 0; k < order; ++k) {
    const PivotBlock& pivot = certificate.pivots[k];
    if (pivot.kind() == PivotBlock::Kind::Scalar) {
      block_diagonal[k * order + k] = pivot.value();
    } else if (pivot.kind() == PivotBlock::Kind::ZeroDiagonalPair) {
      // Without this check, a pair at k = 1 in a matrix of order 2 would write entries 4 and 5 of
      // a four-entry vector.
      ensure(k + 1 < order, "a pair pivot in the last position");
      block_diagonal[k * order + k + 1] = pivot.value();
      block_diagonal[(k + 1) * order + k] = pivot.value();
    }
  }
  // A pair block with nonzero c has eigenvalues c and −c, so it adds one to the positive count and
  // one to the negative count.
  const Inertia& counts = factor.inertia();
  return json::Value(json::Object{
      {"block_diagonal", matrix_rows_text(block_diagonal, order, 0, order)},
      {"lower", matrix_rows_text(certificate.lower, order, 0, order)},
      {"negative", counts.negative},
      {"permutation", index_list(certificate.permutation.first(order))},
      {"positive", counts.positive},
      {"verified", true},
      {"zero", counts.zero},
  });
}

}  // namespace quorvatrine::core_ops
