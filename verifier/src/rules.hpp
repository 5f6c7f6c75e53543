// The closed rule registry: the fixed list of rules that a closed proof may
// use, each with the ordered rules of its premises.
//
// One table serves graph reading (every step's rule and the rules of its
// premises), the closed policy (only registry names are accepted, and the
// default policy is drawn from it) and the receipt (the digest of the
// registry document). Nothing can add a row. A premise list may name one
// rule twice; its order is the order in which a step lists its premises.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "wire.hpp"

namespace quorvatrine::verifier::rules {

// The format tag of every closed proof.
inline constexpr std::string_view PROOF_FORMAT = "talvene-quorvatrine/proof-v1";
inline constexpr std::string_view REGISTRY_FORMAT = "talvene-quorvatrine/vorn-proof-registry-v1";

// One row of the registry: a rule name and its premise rule names in order.
class Rule {
 public:
  constexpr Rule(std::string_view rule_name, std::initializer_list<std::string_view> premise_rules)
      : name(rule_name), count_(premise_rules.size()) {
    std::copy(premise_rules.begin(), premise_rules.end(), slots_.begin());
  }

  constexpr std::span<const std::string_view> premises() const { return {slots_.data(), count_}; }

  std::string_view name;

 private:
  std::array<std::string_view, 3> slots_{};
  std::size_t count_;
};

inline constexpr std::array<Rule, 32> RULES{{
    {"positiveRealFilterProblem", {}},
    {"positiveRealFilterOptimum", {"positiveRealFilterProblem"}},
    {"positiveRealFilterBoundsV1", {"positiveRealFilterProblem"}},
    {"quadraticProblem", {}},
    {"rationalVector", {}},
    {"rationalScalar", {}},
    {"rationalSymmetricMatrix", {}},
    {"positiveByLdl", {"rationalSymmetricMatrix"}},
    {"positiveByShiftedFactor", {"rationalSymmetricMatrix"}},
    {"affineFeasibility", {"quadraticProblem"}},
    {"kernelBasis", {"quadraticProblem"}},
    {"positiveOnKernel", {"kernelBasis"}},
    {"stationaryOnKernel", {"affineFeasibility", "kernelBasis"}},
    {"uniqueGlobalMinimum", {"affineFeasibility", "positiveOnKernel", "stationaryOnKernel"}},
    {"signedGramBlock", {"rationalVector", "rationalVector", "rationalScalar"}},
    {"explicitGramWitness", {"signedGramBlock"}},
    {"negativeQuadraticForm", {"signedGramBlock", "explicitGramWitness"}},
    {"orthogonalCore", {"rationalSymmetricMatrix"}},
    {"wholeComplementLeakage", {"orthogonalCore", "rationalScalar"}},
    {"shiftedCorePsd", {"orthogonalCore", "rationalScalar"}},
    {"spectralCoreShift", {"wholeComplementLeakage", "shiftedCorePsd"}},
    {"wholeComplementBudgetShift", {"rationalSymmetricMatrix", "rationalScalar"}},
    {"linearProgramProblem", {}},
    {"linearProgramCertificate", {"linearProgramProblem"}},
    {"rationalLinearSystem", {}},
    {"rationalPolynomial", {}},
    {"linearInconsistency", {"rationalLinearSystem"}},
    {"sumOfSquares", {"rationalPolynomial"}},
    {"singularSchurWitness", {"rationalSymmetricMatrix"}},
    {"stoppingTreeProblem", {}},
    {"stoppingCover", {"stoppingTreeProblem"}},
    {"strictHighPath", {"stoppingTreeProblem"}},
}};

// The premise rules of the row with exactly this name (bytewise), or nothing.
inline std::optional<std::span<const std::string_view>> rule(std::string_view name) {
  for (const Rule& row : RULES)
    if (row.name == name) return row.premises();
  return std::nullopt;
}

// The registry document: its format, the closed proof format and every rule
// with its premise rules.
inline wire::Value registry() {
  wire::Object table;
  for (const Rule& row : RULES)
    ensure(table.insert(std::string(row.name), wire::Value::Array(row.premises().begin(), row.premises().end())),
           "registry rule named twice");
  return wire::Object{{"format", REGISTRY_FORMAT}, {"proofFormat", PROOF_FORMAT}, {"rules", std::move(table)}};
}

}  // namespace quorvatrine::verifier::rules
