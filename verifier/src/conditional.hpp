// Conditional derivations: the conditional policy, sequent, proof, registry
// and receipt, on top of the closed replay.
//
// A sequent names typed hypotheses (its antecedents) and a consequent; a
// conditional proof derives the consequent from antecedents, from closed
// proofs replayed whole, and from five fixed inference rules on matrix lower
// bounds. A policy authorises the hypotheses a sequent may name and embeds a
// closed policy, whose limits govern the whole verification once the policy
// itself is read. Hypotheses are atoms: goal propositions other than the
// filter goals, identified by their canonical bytes.
//
// One verification owns its three parsed documents and one work meter; the
// settings and the sequent borrow from those documents. Every replayed step
// yields an owned atom and the 64-bit mask of the antecedents it rests on, so
// the receipt lists just those antecedents that the root rests on. The
// conditional registry digest is the only state that outlives a call. New
// errors have phase "replay"; verify_conditional moves them to the phase of
// the input that failed.
#pragma once

#ifndef QUORVATRINE_VERIFIER_ROOT
#error "include lib.hpp, the root of the verifier library"
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arithmetic.hpp"
#include "filter.hpp"
#include "rules.hpp"
#include "wire.hpp"

namespace quorvatrine::verifier::conditional {

inline constexpr std::string_view POLICY = "talvene-quorvatrine/conditional-policy-v1";
inline constexpr std::string_view GOAL = "talvene-quorvatrine/conditional-goal-v1";
inline constexpr std::string_view PROOF = "talvene-quorvatrine/conditional-proof-v1";
inline constexpr std::string_view REGISTRY_FORMAT = "talvene-quorvatrine/conditional-registry-v1";
inline constexpr std::string_view RECEIPT_FORMAT = "talvene-quorvatrine/conditional-receipt-v1";

// The most hypotheses of one list: the width of a step's antecedent mask.
inline constexpr std::size_t MAX_HYPOTHESES = 64;

// One conditional rule: its name and the description that the registry
// digest binds byte for byte.
struct RuleRow {
  std::string_view name;
  std::string_view description;
};

// The five conditional rules, in the byte order of their names.
inline constexpr std::array<RuleRow, 5> RULES{{
    {"addLowerBounds", "lower(A,a),lower(B,b) -> lower(A+B,a+b); equal dimensions"},
    {"assume", "external authorized antecedent i -> antecedent i"},
    {"closedReplay", "checked closed proof-v1 -> reconstructed atom"},
    {"positiveFromLowerBound", "lower(A,a) -> positiveDefinite(A); 0<a"},
    {"weakenLowerBound", "lower(A,a) -> lower(A,b); b<=a"},
}};

// The canonical encodings of a list of distinct atoms, in byte order.
using AtomSet = std::set<std::string, std::less<>>;

// A parsed conditional policy, borrowing from its document.
struct Settings {
  wire::Policy closed;
  std::set<std::string_view> allowed;
  std::span<const wire::Value> assumptions;

  // Reads {"format", "allowedAssumptions", "allowedRules", "closedPolicy"};
  // the authorised atoms are only taken here, not yet checked.
  static Result<Settings> parse(const wire::Value& policy);
  static Result<Settings> parse(const wire::Value&& policy) = delete;
};

// A parsed sequent, borrowing from its document: the antecedents in the
// order that "assume" steps number them, and the consequent.
struct Sequent {
  std::span<const wire::Value> antecedents;
  const wire::Value& consequent;
};

// One replayed step: its owned atom and the antecedents it rests on, bit i
// for antecedent i.
struct Node {
  wire::Value atom;
  std::uint64_t used;
};

// ---- vocabulary ----

// Succeeds when the value is the text `tag`.
inline Result<void> format(const wire::Value& value, std::string_view tag) {
  const std::string_view text = VERIFIER_TRY(wire::string(value));
  return require(text == tag, Status::Unsupported, "unknown conditional wire format");
}

inline Result<void> known(std::string_view name) {
  const bool found = std::any_of(RULES.begin(), RULES.end(), [&](const RuleRow& row) { return row.name == name; });
  return require(found, Status::Unsupported, "unknown conditional rule");
}

// The member `key` of an object, or null when the value is no object or
// lacks it.
inline const wire::Value& member_or_null(const wire::Value& value, std::string_view key) {
  static const wire::Value absent;
  const wire::Object* members = value.as_object();
  const wire::Value* found = members != nullptr ? members->find(key) : nullptr;
  return found != nullptr ? *found : absent;
}
void member_or_null(const wire::Value&&, std::string_view) = delete;

// Succeeds when the value is a goal proposition other than a filter goal.
// The goal check charges one tick per rational it parses.
inline Result<void> check_atom(const wire::Value& atom, arithmetic::Arithmetic& meter) {
  const std::optional<std::string_view> type = member_or_null(atom, "type").as_string();
  VERIFIER_TRY(
      require(!type || !(*type == "positiveRealFilterOptimum" || *type == "positiveRealFilterBoundsV1"),
              Status::Unsupported, "filter goals are not conditional atoms"));
  return rules::check_goal(atom, meter);
}

// The set of a list of atoms; the count is tested before any atom.
inline Result<AtomSet> atom_set(std::span<const wire::Value> atoms, arithmetic::Arithmetic& meter) {
  VERIFIER_TRY(require(atoms.size() <= MAX_HYPOTHESES, Status::ResourceLimit, "hypothesis count exceeds limit"));
  AtomSet set;
  for (const wire::Value& atom : atoms) {
    VERIFIER_TRY(check_atom(atom, meter));
    std::string bytes = VERIFIER_TRY(wire::canonical_bytes(atom));
    VERIFIER_TRY(require(set.insert(std::move(bytes)).second, Status::InvalidInput, "duplicate typed hypothesis"));
  }
  return set;
}

inline Result<Settings> Settings::parse(const wire::Value& policy) {
  auto [format_value, assumptions, allowed_rules, closed_policy] =
      VERIFIER_TRY(wire::fields(policy, "format", "allowedAssumptions", "allowedRules", "closedPolicy"));
  VERIFIER_TRY(format(format_value, POLICY));
  const std::string closed_bytes = VERIFIER_TRY(wire::canonical_bytes(closed_policy));
  wire::Policy closed = VERIFIER_TRY(wire::Policy::parse(closed_bytes));
  for (const std::string& rule : closed.rules)
    VERIFIER_TRY(require(!filter::is_rule(rule), Status::Unsupported, "filter rules require standalone closed replay"));
  std::set<std::string_view> allowed;
  for (const wire::Value& entry : VERIFIER_TRY(wire::array(allowed_rules))) {
    const std::string_view name = VERIFIER_TRY(wire::string(entry));
    VERIFIER_TRY(known(name));
    VERIFIER_TRY(require(allowed.insert(name).second, Status::InvalidInput, "duplicate conditional rule in policy"));
  }
  const std::span<const wire::Value> authorised = VERIFIER_TRY(wire::array(assumptions));
  return Settings{std::move(closed), std::move(allowed), authorised};
}

// Reads {"format", "antecedents", "consequent"}: every antecedent an atom,
// distinct and authorised, in any order; the consequent an atom.
inline Result<Sequent> read_sequent(const wire::Value& sequent, const AtomSet& authorised,
                                    arithmetic::Arithmetic& meter) {
  auto [format_value, antecedents_value, consequent] =
      VERIFIER_TRY(wire::fields(sequent, "format", "antecedents", "consequent"));
  VERIFIER_TRY(format(format_value, GOAL));
  const std::span<const wire::Value> antecedents = VERIFIER_TRY(wire::array(antecedents_value));
  const AtomSet named = VERIFIER_TRY(atom_set(antecedents, meter));
  VERIFIER_TRY(require(std::includes(authorised.begin(), authorised.end(), named.begin(), named.end()),
                       Status::Rejected, "sequent contains unauthorized hypotheses"));
  VERIFIER_TRY(check_atom(consequent, meter));
  return Sequent{antecedents, consequent};
}
Result<Sequent> read_sequent(const wire::Value&&, const AtomSet&, arithmetic::Arithmetic&) = delete;

// The default conditional policy: no authorised hypothesis, every
// conditional rule, and the default closed policy.
inline wire::Value default_conditional_policy() {
  wire::Value::Array names;
  for (const RuleRow& row : RULES) names.emplace_back(row.name);
  return wire::Object{{"format", POLICY},
                      {"allowedAssumptions", wire::Value::Array{}},
                      {"allowedRules", std::move(names)},
                      {"closedPolicy", wire::default_policy()}};
}

// The conditional registry document: the closed registry whole, and every
// conditional rule with its description.
inline wire::Value registry() {
  wire::Value::Array rows;
  for (const RuleRow& row : RULES) rows.emplace_back(wire::Value::Array{row.name, row.description});
  return wire::Object{{"closed", rules::registry()}, {"format", REGISTRY_FORMAT}, {"rules", std::move(rows)}};
}

// The digest of the canonical conditional registry, computed by the first
// receipt that needs it (a function-local static is a once-only lazy cell)
// and then only read.
inline Result<std::string> registry_digest() {
  static const Result<std::string> value = []() -> Result<std::string> {
    const std::string bytes = VERIFIER_TRY(wire::canonical_bytes(registry()));
    return digest(bytes);
  }();
  return value;
}

// ---- replay ----

// The positions 0 to count - 1 whose bit is set in the mask, ascending.
inline std::vector<std::size_t> used_indices(std::uint64_t mask, std::size_t count) {
  ensure(count <= MAX_HYPOTHESES, "more antecedents than mask bits");
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < count; ++i)
    if ((mask >> i) & 1u) positions.push_back(i);
  return positions;
}

// The antecedents at the positions, in the same order.
inline wire::Value::Array used_assumptions(std::span<const std::size_t> positions,
                                           std::span<const wire::Value> antecedents) {
  wire::Value::Array atoms;
  atoms.reserve(positions.size());
  for (std::size_t position : positions) {
    ensure(position < antecedents.size(), "used antecedent out of range");
    atoms.push_back(antecedents[position]);
  }
  return atoms;
}

// The node an earlier step built, marking that step as referenced.
inline Result<std::reference_wrapper<const Node>> parent(const wire::Value& reference, std::span<const Node> nodes,
                                                         std::vector<bool>& referenced) {
  const std::size_t position = VERIFIER_TRY(wire::index(reference));
  VERIFIER_TRY(require(position < nodes.size(), Status::InvalidInput, "premise is missing or forward"));
  referenced[position] = true;
  return std::cref(nodes[position]);
}
Result<std::reference_wrapper<const Node>> parent(const wire::Value&&, std::span<const Node>,
                                                  std::vector<bool>&) = delete;

// The lower bound of a matrix lower bound atom; one tick.
inline Result<arithmetic::Scalar> bound(const wire::Value& atom, arithmetic::Arithmetic& meter) {
  VERIFIER_TRY(require(member_or_null(atom, "type").as_string() == "matrixLowerBound", Status::Rejected,
                       "inference requires a matrix lower bound"));
  return meter.parse_scalar(member_or_null(atom, "lowerBound"));
}

inline wire::Value lower_bound_atom(wire::Value matrix, wire::Value bound_text) {
  return wire::Object{
      {"type", "matrixLowerBound"}, {"matrix", std::move(matrix)}, {"lowerBound", std::move(bound_text)}};
}

// lower(A, a) and lower(B, b) give lower(A + B, a + b): both bounds, then
// both matrices are read, then the entries are summed row by row and the
// bounds last.
inline Result<wire::Value> add_lower_bounds(const wire::Value& left, const wire::Value& right,
                                            arithmetic::Arithmetic& meter) {
  const arithmetic::Scalar a = VERIFIER_TRY(bound(left, meter));
  const arithmetic::Scalar b = VERIFIER_TRY(bound(right, meter));
  const arithmetic::Matrix first = VERIFIER_TRY(meter.symmetric(member_or_null(left, "matrix")));
  const arithmetic::Matrix second = VERIFIER_TRY(meter.symmetric(member_or_null(right, "matrix")));
  VERIFIER_TRY(require(first.size() == second.size(), Status::Rejected, "lower bounds have different dimensions"));
  arithmetic::Matrix sum(first.size(), arithmetic::Vector(first.size()));
  for (std::size_t i = 0; i < first.size(); ++i)
    for (std::size_t j = 0; j < first.size(); ++j) sum[i][j] = VERIFIER_TRY(meter.add(first[i][j], second[i][j]));
  const arithmetic::Scalar total = VERIFIER_TRY(meter.add(a, b));
  return lower_bound_atom(arithmetic::write_matrix(sum), total.text());
}

// What one replay has built so far.
struct Derivation {
  std::span<const wire::Value> antecedents;
  const Settings& settings;
  arithmetic::Arithmetic& meter;
  std::vector<Node> nodes;
  std::vector<bool> referenced;
  std::size_t steps;
  std::size_t retained = 0;
};

// The node of one step whose rule is known and allowed: its keys are checked
// for the rule, then the rule is applied.
inline Result<Node> apply(std::string_view rule, const wire::Value& step, Derivation& state) {
  const wire::Limits& limits = state.settings.closed.limits;
  if (rule == "assume") {
    auto [name, hypothesis] = VERIFIER_TRY(wire::fields(step, "rule", "hypothesis"));
    const std::size_t position = VERIFIER_TRY(wire::index(hypothesis));
    VERIFIER_TRY(
        require(position < state.antecedents.size(), Status::Rejected, "hypothesis is absent from external sequent"));
    return Node{state.antecedents[position], std::uint64_t{1} << position};
  }
  if (rule == "closedReplay") {
    auto [name, proof_value] = VERIFIER_TRY(wire::fields(step, "rule", "proof"));
    const std::string_view text = VERIFIER_TRY(wire::string(proof_value));
    const wire::Value proof = VERIFIER_TRY(wire::parse(text, limits));
    const std::span<const wire::Value> embedded = VERIFIER_TRY(wire::array(member_or_null(proof, "steps")));
    state.steps += embedded.size();
    VERIFIER_TRY(require(state.steps <= limits.steps, Status::ResourceLimit, "conditional step budget exceeded"));
    wire::Value statement = VERIFIER_TRY(rules::replay(proof, state.settings.closed, state.meter));
    return Node{std::move(statement), 0};
  }
  if (rule == "addLowerBounds") {
    auto [name, left_value, right_value] = VERIFIER_TRY(wire::fields(step, "rule", "left", "right"));
    const Node& left = VERIFIER_TRY(parent(left_value, state.nodes, state.referenced));
    const Node& right = VERIFIER_TRY(parent(right_value, state.nodes, state.referenced));
    wire::Value atom = VERIFIER_TRY(add_lower_bounds(left.atom, right.atom, state.meter));
    return Node{std::move(atom), left.used | right.used};
  }
  if (rule == "weakenLowerBound") {
    auto [name, premise_value, bound_value] = VERIFIER_TRY(wire::fields(step, "rule", "premise", "lowerBound"));
    const Node& premise = VERIFIER_TRY(parent(premise_value, state.nodes, state.referenced));
    const arithmetic::Scalar old_bound = VERIFIER_TRY(bound(premise.atom, state.meter));
    const arithmetic::Scalar new_bound = VERIFIER_TRY(state.meter.parse_scalar(bound_value));
    VERIFIER_TRY(require(new_bound <= old_bound, Status::Rejected, "cannot strengthen a lower bound"));
    return Node{lower_bound_atom(member_or_null(premise.atom, "matrix"), bound_value), premise.used};
  }
  ensure(rule == "positiveFromLowerBound", "conditional rule without an application");
  auto [name, premise_value] = VERIFIER_TRY(wire::fields(step, "rule", "premise"));
  const Node& premise = VERIFIER_TRY(parent(premise_value, state.nodes, state.referenced));
  const arithmetic::Scalar lower = VERIFIER_TRY(bound(premise.atom, state.meter));
  VERIFIER_TRY(require(lower.sign() > 0, Status::Rejected, "strictly positive lower bound required"));
  return Node{wire::Object{{"type", "positiveDefinite"}, {"matrix", member_or_null(premise.atom, "matrix")}},
              premise.used};
}

// Replays a conditional proof step by step; every atom is checked like an
// input atom and counted against the retained-bytes budget, and every step
// but the last must be named by a later one. Answers the last step's node.
inline Result<Node> replay(const wire::Value& proof, std::span<const wire::Value> antecedents, const Settings& settings,
                           arithmetic::Arithmetic& meter) {
  const wire::Limits& limits = settings.closed.limits;
  auto [format_value, steps_value] = VERIFIER_TRY(wire::fields(proof, "format", "steps"));
  VERIFIER_TRY(format(format_value, PROOF));
  const std::span<const wire::Value> steps = VERIFIER_TRY(wire::array(steps_value));
  VERIFIER_TRY(require(!steps.empty(), Status::InvalidInput, "empty conditional proof"));
  VERIFIER_TRY(require(steps.size() <= limits.steps, Status::ResourceLimit, "conditional step budget exceeded"));

  Derivation state{antecedents, settings, meter, {}, std::vector<bool>(steps.size(), false), steps.size()};
  state.nodes.reserve(steps.size());
  for (const wire::Value& step : steps) {
    VERIFIER_TRY(meter.tick());
    const std::string_view rule = VERIFIER_TRY(wire::string(member_or_null(step, "rule")));
    VERIFIER_TRY(known(rule));
    VERIFIER_TRY(require(settings.allowed.contains(rule), Status::Rejected, "conditional rule disabled by policy"));
    Node node = VERIFIER_TRY(apply(rule, step, state));
    VERIFIER_TRY(check_atom(node.atom, meter));
    const std::string bytes = VERIFIER_TRY(wire::canonical_bytes(node.atom));
    state.retained += bytes.size();
    VERIFIER_TRY(
        require(state.retained <= limits.bytes, Status::ResourceLimit, "conditional fact storage budget exceeded"));
    state.nodes.push_back(std::move(node));
  }
  const bool reachable =
      std::all_of(state.referenced.begin(), state.referenced.end() - 1, [](bool named) { return named; });
  VERIFIER_TRY(require(reachable, Status::Rejected, "conditional proof contains unreachable steps"));
  return std::move(state.nodes.back());
}

// Verifies a conditional proof of the sequent under the conditional policy
// and answers the conditional receipt. The inputs are read policy first, then
// sequent, then proof, each failure in that input's phase; replay failures
// keep "replay".
inline Result<wire::Value> verify_conditional(std::string_view proof_bytes, std::string_view sequent_bytes,
                                              std::string_view policy_bytes) {
  const wire::Value policy = VERIFIER_TRY(in_phase(wire::parse(policy_bytes, wire::Limits::DEFAULT), "policy"));
  const Settings settings = VERIFIER_TRY(in_phase(Settings::parse(policy), "policy"));
  const wire::Limits& limits = settings.closed.limits;
  arithmetic::Arithmetic meter(limits);
  const AtomSet authorised = VERIFIER_TRY(in_phase(atom_set(settings.assumptions, meter), "policy"));
  const wire::Value sequent_document = VERIFIER_TRY(in_phase(wire::parse(sequent_bytes, limits), "goal"));
  const Sequent sequent = VERIFIER_TRY(in_phase(read_sequent(sequent_document, authorised, meter), "goal"));
  const wire::Value proof = VERIFIER_TRY(in_phase(wire::parse(proof_bytes, limits), "proof"));

  Node root = VERIFIER_TRY(replay(proof, sequent.antecedents, settings, meter));
  VERIFIER_TRY(require(root.atom == sequent.consequent, Status::Rejected, "independent consequent mismatch"));
  const std::vector<std::size_t> positions = used_indices(root.used, sequent.antecedents.size());
  std::string registry = VERIFIER_TRY(registry_digest());
  wire::Value receipt = wire::Object{{"format", RECEIPT_FORMAT},
                                     {"goalSha256", digest(sequent_bytes)},
                                     {"policySha256", digest(policy_bytes)},
                                     {"proofSha256", digest(proof_bytes)},
                                     {"registrySha256", std::move(registry)},
                                     {"statement", std::move(root.atom)},
                                     {"status", positions.empty() ? "established" : "conditional"},
                                     {"usedAntecedentIndices", wire::Value::Array(positions.begin(), positions.end())},
                                     {"usedAssumptions", used_assumptions(positions, sequent.antecedents)},
                                     {"verifierSourceSha256", verifier_digest()},
                                     {"work", meter.used()}};
  VERIFIER_TRY(wire::canonical_bytes(receipt));
  return receipt;
}

}  // namespace quorvatrine::verifier::conditional
