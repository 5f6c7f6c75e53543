// Argument readers and failure texts shared by the multivariate operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json.hpp"
#include "multivariate/error.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {

// The largest exponent a request may give.
inline constexpr std::uint32_t MAX_REQUEST_EXPONENT = 256;

// A JSON unsigned integer in 0..=256, else "expected an integer in 0..=256".
Read<std::uint32_t> read_exponent(const json::Value& value);

// A JSON string, borrowed; else "expected a string" (null included).
Read<std::string_view> read_string(const json::Value& value);

// An unsigned decimal text that fits 64 bits; else "TryFromIntError(())".
Read<std::uint64_t> read_u64_text(const json::Value& value);

// The variant name: "InvalidDomain", "NonCanonicalTerms", "Capacity", "Arithmetic".
std::string multivariate_error_text(const multivariate::MultivariateError& error);

// A library answer, or its variant name as the failure text.
template <class T>
Read<T> library_answer(multivariate::MultivariateResult<T> answer) {
  if (!answer) return fail(multivariate_error_text(answer.error()));
  return std::move(answer).value();
}

}  // namespace quorvatrine::profiles
