/*
 * Runs three exact computations over complex rationals, each reading its arguments, computing,
 * replaying the result and writing it out. Counts are bounded while reading, so the working
 * buffers stay small; the library fills vectors owned by the run function, and a second library
 * call checks the result against the same inputs. A false verdict leaves through require_replay
 * before an answer is built. The element readers near the end are passed as function pointers to
 * read_list, and the entry points only wrap what the runs return.
 */
#include "profiles/complex_kernel_ops.hpp"

#include <string>
#include <vector>

#include "atomic_spectral.hpp"
#include "exact_complex/gaussian.hpp"
#include "exact_complex/hermitian.hpp"
#include "exact_complex/signed_pick.hpp"
#include "profiles/complex_ops.hpp"

namespace quorvatrine::profiles {

namespace {

using exact_complex::ComplexLaplaceNode;
using exact_complex::ComplexLaplaceNodes;
using exact_complex::ComplexPoleTerm;
using exact_complex::GaussianRational;
using exact_complex::HermitianMatrix;
using exact_complex::LaplaceBasis;

constexpr std::size_t MAX_LAPLACE_NODES = 12;
constexpr std::size_t MAX_LAPLACE_DIMENSION = 12;
constexpr std::size_t MAX_POLE_TERMS = 128;
constexpr std::uint64_t MAX_POLE_ORDER = 64;
constexpr std::uint64_t MAX_TAYLOR_COUNT = 64;
constexpr std::size_t MAX_ATOMS = 128;
constexpr std::size_t MAX_SAMPLES = 12;

// The words are matched exactly, including case, and a value that is no string gets a different
// message from an unknown word.
Read<LaplaceBasis> read_basis(const json::Value& value) {
  const std::string* word = value.as_string();
  if (word == nullptr) return fail(std::string("expected a string"));
  if (*word == "monomial") return LaplaceBasis::Monomial;
  if (*word == "factorial") return LaplaceBasis::Factorial;
  return fail(std::string("unknown Laplace basis"));
}

Read<json::Value> run_laplace(const json::Object& arguments) {
  std::vector<ComplexLaplaceNode> list =
      QUORVATRINE_TRY(read_list<ComplexLaplaceNode>(arguments["nodes"], 1, MAX_LAPLACE_NODES, read_laplace_node));
  ComplexLaplaceNodes nodes = QUORVATRINE_TRY_AS(debug_message, ComplexLaplaceNodes::create(list));
  std::size_t d = nodes.dimension();
  // The per-node limits do not bound the sum: 12 nodes of multiplicity 12 would give 144, and two
  // nodes of 7 and 6 already give 13 and stop here. The check must precede the d * d allocation,
  // which it holds to 144 entries.
  if (d > MAX_LAPLACE_DIMENSION) return fail(std::string("sum of multiplicities exceeds 12"));
  LaplaceBasis basis = QUORVATRINE_TRY(read_basis(arguments["basis"]));
  std::vector<GaussianRational> entries(d * d);
  // The library writes the matrix into entries, and the answer is later written from that same
  // vector, so entries must stay unchanged after the replay.
  HermitianMatrix gram = QUORVATRINE_TRY_AS(debug_message, exact_complex::laplace::gram_into(nodes, basis, entries));
  bool replayed = QUORVATRINE_TRY_AS(debug_message, exact_complex::laplace::check_gram(nodes, basis, gram));
  QUORVATRINE_TRY(require_replay(replayed));
  Rational128 determinant = QUORVATRINE_TRY_AS(debug_message, exact_complex::laplace::gram_determinant(nodes, basis));
  return json::Value(json::Object{
      {"determinant", write_rational(determinant)},
      {"gram", write_gaussian_matrix(entries, d)},
      {"verified", true},
  });
}

Read<json::Value> run_poles(const json::Object& arguments) {
  GaussianRational center = QUORVATRINE_TRY(read_gaussian(arguments["center"]));
  std::vector<ComplexPoleTerm> terms =
      QUORVATRINE_TRY(read_list<ComplexPoleTerm>(arguments["terms"], 1, MAX_POLE_TERMS, read_pole_term));
  std::size_t count = QUORVATRINE_TRY(read_bounded_integer(arguments["count"], 1, MAX_TAYLOR_COUNT));
  // Work space for the grouping, sized by the ungrouped terms: a full copy of them and one index
  // slot each.
  std::vector<ComplexPoleTerm> grouping = terms;
  std::vector<std::size_t> index(terms.size());
  // A span owns no storage, so terms and grouping must neither be resized nor destroyed before
  // grouped has been written into the answer.
  std::span<const ComplexPoleTerm> grouped =
      QUORVATRINE_TRY_AS(debug_message, exact_complex::poles::group_terms_into(terms, grouping, index));
  std::vector<GaussianRational> coefficients(count);
  std::vector<GaussianRational> scratch(count);
  QUORVATRINE_TRY_AS(debug_message, exact_complex::poles::taylor_coefficients_into(grouped, center, coefficients));
  // The check gets the grouped terms that produced the coefficients, and a scratch buffer of equal
  // length so that the coefficients under test are not overwritten.
  bool replayed = QUORVATRINE_TRY_AS(
      debug_message, exact_complex::poles::check_taylor_coefficients(grouped, center, coefficients, scratch));
  QUORVATRINE_TRY(require_replay(replayed));
  json::Array written;
  for (const GaussianRational& coefficient : coefficients) written.push_back(write_gaussian(coefficient));
  return json::Value(json::Object{
      {"coefficients", std::move(written)},
      {"grouped", write_pole_terms(grouped)},
      {"verified", true},
  });
}

Read<json::Value> run_pick(const json::Object& arguments) {
  std::vector<signed_spectral::SpectralAtom> atoms =
      QUORVATRINE_TRY(read_list<signed_spectral::SpectralAtom>(arguments["atoms"], 1, MAX_ATOMS, read_atom));
  // The table is built before the samples are read, so atoms it refuses are reported ahead of a
  // malformed sample.
  RealPoleTable table = QUORVATRINE_TRY_AS(debug_message, RealPoleTable::create(atoms));
  std::vector<GaussianRational> samples =
      QUORVATRINE_TRY(read_list<GaussianRational>(arguments["samples"], 1, MAX_SAMPLES, read_gaussian));
  std::size_t s = samples.size();
  std::vector<GaussianRational> entries(s * s);
  // One slot for each pair of atom and sample: at most 128 * 12 = 1536 entries.
  std::vector<GaussianRational> scratch(atoms.size() * s);
  HermitianMatrix pick = QUORVATRINE_TRY_AS(
      debug_message, exact_complex::signed_pick::pick_gram_into(table, samples, entries, scratch));
  bool replayed = QUORVATRINE_TRY_AS(debug_message, exact_complex::signed_pick::check_pick_gram(table, samples, pick));
  QUORVATRINE_TRY(require_replay(replayed));
  // The inertia report supplies the answer object, and the matrix is added to it. This comes after
  // the replay, so only a matrix that passed the check is reported on.
  json::Object report = QUORVATRINE_TRY(hermitian_inertia_report(pick));
  report.set("gram", write_gaussian_matrix(entries, s));
  return json::Value(std::move(report));
}

}  // namespace

Read<ComplexLaplaceNode> read_laplace_node(const json::Value& value) {
  GaussianRational frequency = QUORVATRINE_TRY(read_gaussian(value["frequency"]));
  // Bounds a single node only; run_laplace checks the sum over all nodes.
  std::uint64_t multiplicity = QUORVATRINE_TRY(read_bounded_integer(value["multiplicity"], 1, MAX_LAPLACE_DIMENSION));
  return ComplexLaplaceNode{frequency, multiplicity};
}

Read<ComplexPoleTerm> read_pole_term(const json::Value& value) {
  GaussianRational pole = QUORVATRINE_TRY(read_gaussian(value["pole"]));
  GaussianRational coefficient = QUORVATRINE_TRY(read_gaussian(value["coefficient"]));
  std::uint64_t order = QUORVATRINE_TRY(read_bounded_integer(value["order"], 1, MAX_POLE_ORDER));
  // The order is at most 64 by the read above, so narrowing it to 32 bits loses nothing.
  return ComplexPoleTerm{pole, coefficient, static_cast<std::uint32_t>(order)};
}

Read<signed_spectral::SpectralAtom> read_atom(const json::Value& value) {
  Rational128 pole = QUORVATRINE_TRY(read_rational(value["pole"]));
  Rational128 residue = QUORVATRINE_TRY(read_rational(value["residue"]));
  return signed_spectral::SpectralAtom{pole, residue};
}

// Keeps the order of the given terms, with the same three keys that read_pole_term reads, so the
// written terms can serve as input again.
json::Value write_pole_terms(std::span<const ComplexPoleTerm> terms) {
  json::Array written;
  for (const ComplexPoleTerm& term : terms) {
    written.push_back(json::Value(json::Object{
        {"coefficient", write_gaussian(term.coefficient)},
        {"order", term.order},
        {"pole", write_gaussian(term.pole)},
    }));
  }
  return json::Value(std::move(written));
}

ModuleAnswer complex_laplace(const json::Object& arguments) { return module_answer(run_laplace(arguments)); }
ModuleAnswer complex_poles(const json::Object& arguments) { return module_answer(run_poles(arguments)); }
ModuleAnswer complex_pick(const json::Object& arguments) { return module_answer(run_pick(arguments)); }

}  // namespace quorvatrine::profiles
