// Builders and runners shared by the filter and Bernstein tests: problem
// objects, witness pieces, and the outcome of a check with the ticks it
// charged.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::testing {

// "ok" or "status: message", and the ticks charged up to the answer.
struct Outcome {
  std::string text;
  std::size_t ticks;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.text << " after " << outcome.ticks << " ticks";
  }
};

template <class T>
Outcome outcome(const Result<T>& result, const arithmetic::Arithmetic& meter) {
  if (!result.ok()) {
    EXPECT_EQ(result.error().phase(), "replay");
  }
  return {status_and_message(result), meter.used()};
}

inline Value filter_problem(std::size_t rows, std::size_t columns, Value entries, Value signs) {
  return wire::Object{{"kind", "positiveRealHingeV1"},
                      {"rows", rows},
                      {"columns", columns},
                      {"rowMajor", std::move(entries)},
                      {"signs", std::move(signs)}};
}

// A box pair [row, coefficient].
inline Value pair(std::size_t row, const char* coefficient) { return Value::Array{Value(row), Value(coefficient)}; }

// Runs a check of a parsed problem; a problem that does not parse fails the
// test.
template <class Check>
Outcome on_problem(const Value& problem, Check&& check, const wire::Limits& limits = wire::Limits::DEFAULT) {
  arithmetic::Arithmetic meter(limits);
  Result<filter::Problem> parsed = filter::Problem::parse(problem, meter);
  EXPECT_TRUE(parsed.ok()) << debug_text(parsed.error());
  if (!parsed.ok()) return {"problem did not parse", 0};
  return outcome(check(*parsed, meter), meter);
}

}  // namespace quorvatrine::verifier::testing
