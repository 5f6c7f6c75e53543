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
