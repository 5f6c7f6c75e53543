// Builders of JSON values for the verifier's tests: rational texts, rows,
// edited objects, proof steps and proof documents.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::testing {

using wire::Value;

// The default limits with the three parse budgets replaced.
inline wire::Limits with_budgets(std::size_t bytes, std::size_t depth, std::size_t nodes) {
  wire::Limits limits = wire::Limits::DEFAULT;
  limits.bytes = bytes;
  limits.depth = depth;
  limits.nodes = nodes;
  return limits;
}

inline Value texts(std::initializer_list<const char*> entries) { return Value::Array(entries.begin(), entries.end()); }

inline Value rows(std::initializer_list<std::initializer_list<const char*>> matrix) {
  Value::Array result;
  for (auto row : matrix) result.push_back(texts(row));
  return result;
}

// A copy of an object with one member set (added or replaced), or removed
// when `value` is empty.
inline Value with(const Value& object, std::string_view key, std::optional<Value> value) {
  wire::Object result;
  for (const wire::Member& member : *object.as_object())
    if (member.key != key) result.insert(member.key, member.value);
  if (value) result.insert(key, *value);
  return result;
}

inline Value step(const std::string& id, const std::string& rule, std::vector<std::string> premises, Value witness) {
  return wire::Object{{"id", id},
                      {"rule", rule},
                      {"premises", Value::Array(premises.begin(), premises.end())},
                      {"witness", std::move(witness)}};
}

inline Value proof(Value::Array steps, Value conclusion, Value statement) {
  return wire::Object{{"format", "talvene-quorvatrine/proof-v1"},
                      {"steps", std::move(steps)},
                      {"conclusion", std::move(conclusion)},
                      {"statement", std::move(statement)}};
}

// The bytes of a file below the verifier's tests directory; a missing file
// fails the test.
inline std::string read_file(const std::string& path) {
  return ::quorvatrine::testing::read_fixture(std::string(VERIFIER_PACKAGE_ROOT) + "/tests/" + path);
}

// The status and message of a failure, or "ok".
template <class T>
std::string status_and_message(const Result<T>& result) {
  if (result.ok()) return "ok";
  return std::string(as_str(result.error().status())) + ": " + std::string(result.error().message());
}

// "ok" or "status: message", and the ticks charged up to the answer.
struct Outcome {
  std::string text;
  std::size_t ticks;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.text << " after " << outcome.ticks << " ticks";
  }
};

// The outcome of a rule check; a failure must be reported in phase "replay".
template <class T>
Outcome outcome(const Result<T>& result, const arithmetic::Arithmetic& meter) {
  if (!result.ok()) {
    EXPECT_EQ(result.error().phase(), "replay");
  }
  return {status_and_message(result), meter.used()};
}

}  // namespace quorvatrine::verifier::testing
