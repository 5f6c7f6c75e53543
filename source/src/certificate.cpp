#include "certificate.hpp"

#include <algorithm>
#include <iterator>

#include "numeric.hpp"
#include "support/fault.hpp"

namespace quorvatrine {

namespace {

// Debug names of Verdict, in declared order.
constexpr const char* VERDICT_NAMES[] = {"Certified", "Refuted", "Inconclusive"};

}  // namespace

void debug_write(debug::Writer& out, Verdict verdict) {
  auto index = static_cast<std::size_t>(verdict);
  ensure(index < std::size(VERDICT_NAMES), "unknown Verdict");
  out.unit(VERDICT_NAMES[index]);
}

namespace certificate {
namespace {

// The shape and domain checks shared by both positive-factor forms, in their
// order; the shift test is the caller's.
template <class View>
Result<void, Error> check_factor_shapes(const View& a, const View& r) {
  if (a.rows() != a.cols()) return fail(Error::DimensionMismatch);
  if (a.rows() == 0 || !a.is_symmetric()) return fail(Error::InvalidDomain);
  if (r.rows() != a.rows()) return fail(Error::DimensionMismatch);
  return {};
}

// The shape and domain checks shared by both witness forms.
template <class View, class T>
Result<void, Error> check_witness_shapes(const View& a, std::span<const T> x, T zero) {
  if (a.rows() != a.cols()) return fail(Error::DimensionMismatch);
  if (a.rows() == 0 || !a.is_symmetric()) return fail(Error::InvalidDomain);
  if (x.size() != a.rows()) return fail(Error::DimensionMismatch);
  if (std::all_of(x.begin(), x.end(), [zero](T entry) { return entry == zero; })) {
    return fail(Error::InvalidDomain);
  }
  return {};
}

// Σ_k R(j, k)·R(i, k), exact products with checked sums.
Result<i128, Error> integer_row_product(const Matrix& r, std::size_t i, std::size_t j) {
  auto left = r.row(j);
  auto right = r.row(i);
  if (!left || !right) return fail(Error::DimensionMismatch);
  return numeric::dot(*left, *right);
}

}  // namespace

Result<Verdict, Error> verify_positive_factor(const Matrix& a, const Matrix& r, std::int64_t shift) {
  auto shapes = check_factor_shapes(a, r);
  if (!shapes) return fail(shapes.error());
  if (shift <= 0) return fail(Error::InvalidDomain);
  std::size_t n = a.rows();
  i128 total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      auto product = integer_row_product(r, i, j);
      if (!product) return fail(product.error());
      auto entry = matrix::entry(a, i, j);
      if (!entry) return fail(entry.error());
      i128 target = i == j ? i128{*entry} - shift : i128{*entry};
      auto remainder = numeric::sub(target, *product);
      if (!remainder) return fail(remainder.error());
      auto squared = numeric::square(*remainder);
      if (!squared) return fail(squared.error());
      // The mirrored entry (j, i) contributes the same square once more.
      for (int copies = i == j ? 1 : 2; copies > 0; --copies) {
        auto next = numeric::add(total, *squared);
        if (!next) return fail(next.error());
        total = *next;
      }
    }
  }
  return total < i128{shift} * shift ? Verdict::Certified : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_rational_positive_factor(const RationalMatrix& a, const RationalMatrix& r,
                                                       Rational shift) {
  auto shapes = check_factor_shapes(a, r);
  if (!shapes) return fail(shapes.error());
  if (shift.numerator() < 1) return fail(Error::InvalidDomain);
  std::size_t n = a.rows();
  Rational total = Rational::ZERO;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      auto product = matrix::product_entry(r, r.transpose(), i, j);
      if (!product) return fail(product.error());
      auto entry = matrix::entry(a, i, j);
      if (!entry) return fail(entry.error());
      auto target = entry->checked_sub(i == j ? shift : Rational::ZERO);
      if (!target) return fail(target.error());
      auto remainder = target->checked_sub(*product);
      if (!remainder) return fail(remainder.error());
      auto squared = remainder->checked_mul(*remainder);
      if (!squared) return fail(squared.error());
      auto next = total.checked_add(*squared);
      if (!next) return fail(next.error());
      total = *next;
    }
  }
  auto bound = shift.checked_mul(shift);
  if (!bound) return fail(bound.error());
  return total < *bound ? Verdict::Certified : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_nonpositive_witness(const Matrix& a, std::span<const std::int64_t> x) {
  auto shapes = check_witness_shapes(a, x, std::int64_t{0});
  if (!shapes) return fail(shapes.error());
  auto energy = a.quadratic(x);
  if (!energy) return fail(energy.error());
  return *energy <= 0 ? Verdict::Refuted : Verdict::Inconclusive;
}

Result<Verdict, Error> verify_rational_nonpositive_witness(const RationalMatrix& a, std::span<const Rational> x) {
  auto shapes = check_witness_shapes(a, x, Rational::ZERO);
  if (!shapes) return fail(shapes.error());
  auto energy = a.quadratic(x);
  if (!energy) return fail(energy.error());
  return energy->numerator() < 1 ? Verdict::Refuted : Verdict::Inconclusive;
}

}  // namespace certificate
}  // namespace quorvatrine
