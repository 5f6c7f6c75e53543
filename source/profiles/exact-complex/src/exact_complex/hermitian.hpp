// Hermitian matrices over the Gaussian rationals: a read-only square view
// whose constructor has proved it Hermitian, its real form, and the check
// that takes the inertia of H from a congruence certificate for that real
// form.
//
// The real form of H = P + iQ of order n is the 2n x 2n symmetric matrix
// [[P, −Q], [Q, P]]. It carries every eigenvalue of H twice, so its inertia
// counts are twice those of H.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "elimination.hpp"
#include "exact_complex/gaussian.hpp"
#include "inertia.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::exact_complex {

// The order 2n and the entry count 4n² of a real form.
struct RealifiedShape {
  std::size_t order = 0;
  std::size_t length = 0;
  friend bool operator==(const RealifiedShape&, const RealifiedShape&) = default;
};

// Borrowed n x n entries, row by row. The diagonal is real and each entry
// below it is, field by field, the conjugate of its mirror above. Only create
// makes one, so readers use just the entries on and above the diagonal.
class HermitianMatrix {
 public:
  // Overflow when n² overflows, DimensionMismatch for another slice length,
  // InvalidDomain at the first entry that breaks the Hermitian pattern (an
  // imaginary numerator of −2^127 has no conjugate and counts as unequal).
  static Result<HermitianMatrix, WideError> create(std::size_t order, std::span<const GaussianRational> data);

  std::size_t order() const { return order_; }
  std::span<const GaussianRational> data() const { return data_; }
  // Entry (row, col); InternalFault outside the order.
  const GaussianRational& at(std::size_t row, std::size_t col) const;

  // Overflow when n exceeds 2^63 − 1 or (2n)² overflows.
  Result<RealifiedShape, WideError> realified_shape() const;
  // Writes the real form row by row; DimensionMismatch unless `out` has 4n²
  // entries. Nothing is computed: the Hermitian pattern supplies −Im H(i, j)
  // as Im H(j, i).
  Result<Rational128Matrix, WideError> realify_into(std::span<Rational128> out) const;
  // Whether `real_form`, read through its transpose flag, is the real form;
  // false for another shape. Overflow when n exceeds 2^63 − 1, when 2n does
  // not fit 32 bits, or from a negation.
  Result<bool, WideError> check_realification(const Rational128Matrix& real_form) const;

 private:
  HermitianMatrix(std::span<const GaussianRational> data, std::size_t order) : data_(data), order_(order) {}

  std::span<const GaussianRational> data_;
  std::size_t order_;
};

// The inertia of H from a congruence certificate of its real form R: R must
// be the real form of H, the certificate must pass inertia::check_congruence
// (its error returned unchanged), and every verified count must be even; the
// counts are then halved. A wrong real form, a rejected certificate or an odd
// count gives nothing. Errors of the real-form check are Arithmetic.
Result<std::optional<Inertia>, InertiaError> check_hermitian_inertia(const HermitianMatrix& matrix,
                                                                     const Rational128Matrix& real_form,
                                                                     const CongruenceCertificate& certificate,
                                                                     RankWorkspace workspace);

}  // namespace quorvatrine::exact_complex
