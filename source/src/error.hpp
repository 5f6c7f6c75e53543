// Error: the one failure type of the 64-bit basic layer (fractions,
// intervals, integer and rational matrix views, Gram sums, energies and the
// basic certificate checks).
//
// A fieldless error: its message is a fixed text, its debug text the variant
// name, and it wraps no other error.
#pragma once

#include <string>

#include "support/error_kit.hpp"

namespace quorvatrine {

namespace kinds {
QUORVATRINE_ENUM(Error, DimensionMismatch, InvalidDomain, Overflow);
}  // namespace kinds

class Error : public errors::Fieldless<kinds::Error> {
 public:
  using Kind = kinds::Error;
  using Variant::Variant;

  static const Error DimensionMismatch;
  static const Error InvalidDomain;
  static const Error Overflow;

  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  template <Kind K>
  static constexpr Error of() { return make<Error, K>(); }
};

inline constexpr Error Error::DimensionMismatch = of<Kind::DimensionMismatch>();
inline constexpr Error Error::InvalidDomain = of<Kind::InvalidDomain>();
inline constexpr Error Error::Overflow = of<Kind::Overflow>();

}  // namespace quorvatrine
