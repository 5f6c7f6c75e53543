/*
 * Pairs two equally long lists of rationals into atoms, has the library reduce them to a canonical
 * support, checks that support against the supplied atoms and splits its mass. Data runs one way,
 * from parsed lists through atoms and support to JSON, and a step that fails returns at once. So
 * "verified" appears only as true; a refused check gives an error, not a false flag.
 */
#include "core_ops/atoms_ops.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "core_ops/readers.hpp"
#include "signed_atoms.hpp"

namespace quorvatrine::core_ops {
namespace {

// At most this many atoms per request.
constexpr std::size_t MAX_ATOMS = 256;

}  // namespace

OperationResult atoms(const json::Object& arguments) {
  using signed_atoms::Atom;
  std::vector<Rational128> coordinates = QUORVATRINE_TRY(parse_rational_list(arguments.get("coordinates"), MAX_ATOMS));
  std::vector<Rational128> masses = QUORVATRINE_TRY(parse_rational_list(arguments.get("masses"), MAX_ATOMS));
  if (coordinates.size() != masses.size()) return message_failure("coordinates and masses must match");

  std::vector<Atom> supplied;
  supplied.reserve(coordinates.size());
  for (std::size_t i = 0; i < coordinates.size(); ++i) supplied.push_back(Atom{coordinates[i], masses[i]});
  // A copy gives the output one slot per supplied atom and leaves the supplied list untouched,
  // which the check below needs as its reference.
  std::vector<Atom> output = supplied;
  signed_atoms::CanonicalAtoms support = QUORVATRINE_TRY(signed_atoms::canonical_atoms_into(supplied, output));
  std::optional<signed_atoms::CanonicalAtoms> checked =
      QUORVATRINE_TRY(signed_atoms::check_canonical_atoms(supplied, support.entries()));
  if (!checked) return message_failure(CHECK_FAILED);
  signed_atoms::JordanMass mass = QUORVATRINE_TRY(signed_atoms::jordan_mass(support));

  json::Array entries;
  for (const Atom& atom : support.entries()) {
    entries.push_back(json::Array{rational_text(atom.coordinate), rational_text(atom.mass)});
  }
  return json::Value(json::Object{
      {"atoms", std::move(entries)},
      {"negative", rational_text(mass.negative)},
      {"positive", rational_text(mass.positive)},
      {"variation", rational_text(mass.variation)},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
