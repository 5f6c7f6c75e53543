/*
 * Pairs poles with residues into atoms, builds a table from them, fills the Gram matrix at the
 * samples and answers it only after a check against the same table and samples.
 */
#include "core_ops/pick_ops.hpp"

#include <vector>

#include "atomic_spectral.hpp"
#include "core_ops/readers.hpp"
#include "signed_spectral.hpp"

namespace quorvatrine::core_ops {

OperationResult pick(const json::Object& arguments) {
  std::vector<Rational128> poles = QUORVATRINE_TRY(parse_rational_list(arguments.get("poles"), MAX_ORDER));
  std::vector<Rational128> residues = QUORVATRINE_TRY(parse_rational_list(arguments.get("residues"), MAX_ORDER));
  std::vector<Rational128> samples = QUORVATRINE_TRY(parse_rational_list(arguments.get("samples"), MAX_ORDER));
  // The loop below indexes both lists by the length of poles, so a shorter residues list would be
  // read past its end.
  if (poles.size() != residues.size()) return message_failure("poles and residues must match");

  std::vector<signed_spectral::SpectralAtom> atoms;
  atoms.reserve(poles.size());
  for (std::size_t e = 0; e < poles.size(); ++e) atoms.push_back({poles[e], residues[e]});
  RealPoleTable table = QUORVATRINE_TRY(RealPoleTable::create(atoms));

  // Both lists hold at most 24 entries, so the products fit.
  const std::size_t n = samples.size();
  std::vector<Rational128> gram(n * n);
  {
    // One row per sample and one column per atom: 3 samples and 2 atoms take 6 slots beside a Gram
    // matrix of 9. The block frees this workspace before the check, which does not use it.
    std::vector<Rational128> cauchy_rows(n * atoms.size());
    QUORVATRINE_TRY(atomic_spectral::signed_pick_gram_into(table, samples, gram, cauchy_rows));
  }
  Rational128Matrix view = QUORVATRINE_TRY(Rational128Matrix::create(n, n, gram));
  if (!QUORVATRINE_TRY(atomic_spectral::check_signed_pick_gram(table, samples, view))) {
    return message_failure(CHECK_FAILED);
  }
  return json::Value(json::Object{
      {"gram", matrix_rows_text(gram, n, 0, n)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
