/*
 * Checks Hermitian matrices over the Gaussian rationals and moves questions about them to real
 * symmetric matrices. create admits data after testing it against its conjugate mirror;
 * realify_into turns A + Bi of order n into the real block matrix [A, -B; B, A] of order 2n, and
 * check_realification tests a given matrix against that layout. check_hermitian_inertia joins this
 * check with a congruence certificate for the real form and halves the resulting counts.
 */
#include "exact_complex/hermitian.hpp"

#include <cstdint>
#include <limits>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::exact_complex {

namespace {

// Up to this order 2 * order_ cannot wrap a 64-bit size_t.
constexpr std::size_t MAX_HALF_ORDER = static_cast<std::size_t>(INT64_MAX);

// Whether `mirror` is the conjugate of `entry` field by field; an imaginary
// part without a negation is no conjugate of anything.
bool is_conjugate_of(const GaussianRational& mirror, const GaussianRational& entry) {
  auto conjugate = entry.conjugate();
  return conjugate.ok() && *conjugate == mirror;
}

}  // namespace

Result<HermitianMatrix, WideError> HermitianMatrix::create(std::size_t order, std::span<const GaussianRational> data) {
  auto length = sizes::product(order, order);
  if (!length) return fail(WideError::Overflow);
  if (data.size() != *length) return fail(WideError::DimensionMismatch);
  // Walking the diagonal and the lower triangle meets each mirrored pair once. A lower entry whose
  // imaginary part cannot be negated gives InvalidDomain here, not Overflow.
  for (std::size_t i = 0; i < order; ++i) {
    if (!data[i * order + i].is_real()) return fail(WideError::InvalidDomain);
    for (std::size_t j = 0; j < i; ++j) {
      if (!is_conjugate_of(data[j * order + i], data[i * order + j])) return fail(WideError::InvalidDomain);
    }
  }
  return HermitianMatrix(data, order);
}

const GaussianRational& HermitianMatrix::at(std::size_t row, std::size_t col) const {
  // Without the column test a bad index could read another row: in order 2, (0, 2) would be
  // element 2, which is (1, 0).
  ensure(row < order_ && col < order_, "Hermitian matrix index outside its order");
  return data_[row * order_ + col];
}

Result<RealifiedShape, WideError> HermitianMatrix::realified_shape() const {
  if (order_ > MAX_HALF_ORDER) return fail(WideError::Overflow);
  std::size_t doubled = 2 * order_;
  auto length = sizes::product(doubled, doubled);
  if (!length) return fail(WideError::Overflow);
  return RealifiedShape{doubled, *length};
}

Result<Rational128Matrix, WideError> HermitianMatrix::realify_into(std::span<Rational128> out) const {
  RealifiedShape shape = QUORVATRINE_TRY(realified_shape());
  if (out.size() != shape.length) return fail(WideError::DimensionMismatch);
  std::size_t n = order_;
  std::size_t width = shape.order;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const GaussianRational& entry = data_[i * n + j];
      out[i * width + j] = entry.re;
      out[(n + i) * width + n + j] = entry.re;
      out[(n + i) * width + j] = entry.im;
      // This block is -B. The mirror entry's imaginary part already is the negation, so nothing
      // has to be negated and no Overflow can arise: if entry (0, 1) is 2i, entry (1, 0) is -2i
      // and -2 is copied.
      out[i * width + n + j] = data_[j * n + i].im;
    }
  }
  return Rational128Matrix::create(width, width, out);
}

Result<bool, WideError> HermitianMatrix::check_realification(const Rational128Matrix& real_form) const {
  if (order_ > MAX_HALF_ORDER) return fail(WideError::Overflow);
  std::size_t n = order_;
  std::size_t width = 2 * n;
  if (width > std::numeric_limits<std::uint32_t>::max()) return fail(WideError::Overflow);
  if (real_form.rows() != width || real_form.cols() != width) return false;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const GaussianRational& entry = data_[i * n + j];
      if (real_form.at(i, j) != entry.re || real_form.at(n + i, n + j) != entry.re ||
          real_form.at(n + i, j) != entry.im) {
        return false;
      }
      Rational128 negated = QUORVATRINE_TRY(entry.im.checked_neg());
      if (real_form.at(i, n + j) != negated) return false;
    }
  }
  return true;
}

Result<std::optional<Inertia>, InertiaError> check_hermitian_inertia(const HermitianMatrix& matrix,
                                                                     const Rational128Matrix& real_form,
                                                                     const CongruenceCertificate& certificate,
                                                                     RankWorkspace workspace) {
  // Must come before the certificate, which speaks of real_form alone and would otherwise prove
  // nothing about matrix.
  bool is_real_form = QUORVATRINE_TRY_AS(InertiaError::arithmetic, matrix.check_realification(real_form));
  if (!is_real_form) return std::optional<Inertia>{};
  CongruenceVerdict verdict = QUORVATRINE_TRY(inertia::check_congruence(real_form, certificate, workspace));
  if (!verdict.is_verified()) return std::optional<Inertia>{};
  const Inertia& doubled = verdict.inertia();
  if (doubled.positive % 2 != 0 || doubled.negative % 2 != 0 || doubled.zero % 2 != 0) {
    return std::optional<Inertia>{};
  }
  // Each eigenvalue of the Hermitian matrix occurs twice in its real form, so the counts are
  // halved: [0, -i; i, 0] has eigenvalues 1 and -1, and the doubled counts 2, 2, 0 become 1, 1, 0.
  return std::optional<Inertia>{Inertia{doubled.positive / 2, doubled.negative / 2, doubled.zero / 2}};
}

}  // namespace quorvatrine::exact_complex
