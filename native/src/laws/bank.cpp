#include "laws/bank.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

#include "accumulation.hpp"
#include "discovery.hpp"
#include "laws/operations.hpp"
#include "memory.hpp"
#include "theorems.hpp"

namespace quorvatrine::laws {
namespace {

using accumulation::LawSet;
using accumulation::RecurrenceMemory;
using Bytes = std::vector<std::uint8_t>;

bool lowercase_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The bytes of a given snapshot text, or nothing when no snapshot is given.
LawResult<std::optional<Bytes>> read_snapshot(const json::Value& value) {
  if (value.is_null()) return std::optional<Bytes>();
  const std::string* text = value.as_string();
  if (!text) return fail(LawFailure("expected a hex snapshot"));
  if (text->size() % 2 != 0 || !std::all_of(text->begin(), text->end(), lowercase_hex)) {
    return fail(LawFailure("invalid snapshot length or encoding"));
  }
  Bytes bytes(text->size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = decode_hex_byte((*text)[2 * i], (*text)[2 * i + 1]);
  return std::optional<Bytes>(std::move(bytes));
}

// The two lowercase digits of every byte, high digit first.
constexpr auto HEX_PAIRS = [] {
  constexpr char DIGITS[] = "0123456789abcdef";
  std::array<std::array<char, 2>, 256> pairs{};
  for (std::size_t byte = 0; byte < 256; ++byte) pairs[byte] = {DIGITS[byte >> 4], DIGITS[byte & 0xf]};
  return pairs;
}();

std::string hex_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.resize_and_overwrite(2 * bytes.size(), [bytes](char* out, std::size_t) {
    for (std::uint8_t byte : bytes) out = std::copy_n(HEX_PAIRS[byte].data(), 2, out);
    return 2 * bytes.size();
  });
  return text;
}

// The source laws: the "laws" object, or the laws of the snapshot.
LawResult<LawSet> read_source_laws(const json::Object& arguments, const json::Object& models,
                                   const std::optional<Bytes>& snapshot) {
  const json::Value& laws = arguments["laws"];
  if (!laws.is_null()) {
    const json::Object* entries = laws.as_object();
    if (!entries) return fail(LawFailure("expected source laws"));
    LawSet set;
    set.reserve(entries->size());
    for (const json::Member& entry : *entries) {
      NamedLaw law = QUORVATRINE_TRY(read_named_law(entry));
      // Members come in name order, so each one goes at the end.
      set.emplace_hint(set.end(), std::move(law.source), std::move(law.taps));
    }
    return set;
  }
  if (!snapshot) return fail(LawFailure("provide laws or snapshot"));
  accumulation::SourceNames names;
  for (const json::Member& model : models) names.insert(model.key);
  RecurrenceMemory memory = QUORVATRINE_TRY(RecurrenceMemory::decode_for_sources(*snapshot, names));
  return memory.laws();
}

// A memory of every source law, each inserted with the laws as reference,
// and its snapshot bytes. The memory goes before the snapshot is decoded,
// which then reuses its storage.
LawResult<Bytes> encode_verified(const LawSet& laws) {
  RecurrenceMemory memory;
  for (const auto& [name, taps] : laws) QUORVATRINE_TRY(memory.insert_verified(name, taps, laws));
  return memory.encode();
}

}  // namespace

LawResult<json::Value> bank_laws(const json::Object& arguments, BankMode mode) {
  const json::Object* models = arguments["models"].as_object();
  if (!models) return fail(LawFailure("expected source models"));
  std::optional<Bytes> snapshot = QUORVATRINE_TRY(read_snapshot(arguments["snapshot"]));
  LawSet laws = QUORVATRINE_TRY(read_source_laws(arguments, *models, snapshot));
  if (models->empty() || models->size() != laws.size()) return fail(LawFailure("provide one law per source model"));

  // Models and laws both come in name order: the law of a model is usually
  // the one after the previous model's.
  auto next_law = laws.begin();
  LawModel model;  // refilled for each source
  IntegerList altered;  // likewise, in an audit
  for (const json::Member& entry : *models) {
    QUORVATRINE_TRY(read_model_into(entry.value, model));
    auto law = next_law != laws.end() && next_law->first == entry.key ? next_law : laws.find(entry.key);
    if (law == laws.end()) return fail(LawFailure("missing source law"));
    next_law = std::next(law);
    const IntegerList& taps = law->second;
    if (!QUORVATRINE_TRY(theorems::check_minimal_orbit_law(model.matrix, model.output, model.initial, taps))) {
      return json::Value(json::Object{{"status", "rejected"}, {"source", entry.key}});
    }
    if (mode == BankMode::Audit) {
      // The law with c_0 + 1 must not be accepted on the same model.
      altered.assign(taps.begin(), taps.end());
      auto raised = int128::add(altered.front(), 1);
      if (!raised) return fail(LawFailure("alteration overflow"));
      altered.front() = *raised;
      if (QUORVATRINE_TRY(theorems::check_minimal_orbit_law(model.matrix, model.output, model.initial, altered))) {
        return fail(LawFailure("altered reference law unexpectedly accepted"));
      }
    }
  }

  Bytes encoded = QUORVATRINE_TRY(encode_verified(laws));
  if (snapshot && *snapshot != encoded) return fail(LawFailure("snapshot differs from the verified laws"));
  RecurrenceMemory decoded = QUORVATRINE_TRY(RecurrenceMemory::decode_checked(encoded, laws));
  // The built memory held exactly the source laws.
  if (decoded.laws() != laws) return fail(LawFailure("snapshot round trip failed"));
  // The answer is taken from the decoded memory; the storage of the source
  // laws is free for it.
  laws = LawSet();

  json::Array sources;
  sources.reserve(decoded.size());
  json::Object banked;
  banked.reserve(decoded.size());
  for (const auto& [name, taps] : decoded.laws()) {
    sources.emplace_back(name);
    banked.set(name, integer_texts(taps));
  }
  // The large members are moved in: an initialiser list would copy them.
  json::Object answer{{"status", "verified"}, {"scope", "given_initial_states"}, {"count", decoded.size()}};
  answer.set("snapshot", hex_text(encoded));
  answer.set("sources", std::move(sources));
  answer.set("laws", std::move(banked));
  if (mode == BankMode::Audit) answer.set("alterations_rejected", decoded.size());
  return json::Value(std::move(answer));
}

LawResult<json::Value> transfer_law(const json::Object& arguments) {
  LawModel target = QUORVATRINE_TRY(read_model(arguments["target"]));
  std::uint64_t count = QUORVATRINE_TRY(read_nonnegative(arguments["count"]));
  IntegerList terms =
      QUORVATRINE_TRY(discovery::generate_observable_terms(target.matrix, target.output, target.initial, count));
  IntegerList source = QUORVATRINE_TRY(read_integer_list(arguments["taps"]));
  json::Object answer{{"status", "open"}, {"scope", "given_initial_state"}};
  const std::string* method = arguments["method"].as_string();
  if (!method || (*method != "filter" && *method != "support")) return fail(LawFailure("unknown transfer method"));

  std::optional<IntegerList> candidate;
  if (*method == "filter") {
    IntegerList residual = QUORVATRINE_TRY(accumulation::filter_residuals(terms, source));
    answer.set("residual", integer_texts(residual));
    std::uint64_t max_order = QUORVATRINE_TRY(read_nonnegative(arguments["max_order"]));
    auto factor = QUORVATRINE_TRY(theorems::find_minimal_law(residual, max_order));
    if (!factor) return json::Value(std::move(answer));
    answer.set("factor", integer_texts(*factor));
    if (*factor == IntegerList{1}) {
      candidate = source;
    } else {
      candidate = QUORVATRINE_TRY(accumulation::multiply_recurrences(source, *factor));
    }
  } else {
    std::vector<std::uint64_t> powers = QUORVATRINE_TRY(accumulation::recurrence_powers(source));
    json::Array numbers;
    for (std::uint64_t power : powers) numbers.emplace_back(power);
    answer.set("powers", std::move(numbers));
    candidate = QUORVATRINE_TRY(theorems::solve_law_for_taps(terms, powers));
    if (!candidate) return json::Value(std::move(answer));
  }

  json::Object verdict = QUORVATRINE_TRY(orbit_verdict(target, *candidate));
  for (const char* key : {"powers", "residual", "factor"}) {
    if (const json::Value* value = answer.find(key)) verdict.set(key, *value);
  }
  return json::Value(std::move(verdict));
}

}  // namespace quorvatrine::laws
