#include "schur.hpp"

#include "rational.hpp"

namespace quorvatrine::schur {

Result<bool, Error> check_response(const RationalMatrix& a, const RationalMatrix& b, const RationalMatrix& x) {
  if (a.cols() != x.rows()) return fail(Error::DimensionMismatch);
  if (b.rows() != a.rows() || b.cols() != x.cols()) return fail(Error::DimensionMismatch);
  bool holds = true;
  for (std::size_t i = 0; i < b.rows(); ++i) {
    for (std::size_t j = 0; j < b.cols(); ++j) {
      auto value = matrix::product_entry(a, x, i, j);
      if (!value) return fail(value.error());
      auto expected = matrix::entry(b, i, j);
      if (!expected) return fail(expected.error());
      holds = holds && *value == *expected;
    }
  }
  return holds;
}

Result<bool, Error> check_schur_complement(const RationalMatrix& a, const RationalMatrix& b,
                                           const RationalMatrix& d, const RationalMatrix& x,
                                           const RationalMatrix& s) {
  if (a.rows() != a.cols() || d.rows() != d.cols()) return fail(Error::DimensionMismatch);
  std::size_t n = a.rows();
  std::size_t m = d.rows();
  if (s.rows() != m || s.cols() != m) return fail(Error::DimensionMismatch);
  if (b.rows() != n || b.cols() != m) return fail(Error::DimensionMismatch);
  if (x.rows() != n || x.cols() != m) return fail(Error::DimensionMismatch);
  if (!a.is_symmetric() || !d.is_symmetric() || !s.is_symmetric()) return fail(Error::InvalidDomain);
  auto response = check_response(a, b, x);
  if (!response) return response;
  bool holds = *response;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      auto coupling = matrix::product_entry(b.transpose(), x, i, j);
      if (!coupling) return fail(coupling.error());
      auto diagonal = matrix::entry(d, i, j);
      if (!diagonal) return fail(diagonal.error());
      auto expected = diagonal->checked_sub(*coupling);
      if (!expected) return fail(expected.error());
      auto supplied = matrix::entry(s, i, j);
      if (!supplied) return fail(supplied.error());
      holds = holds && *supplied == *expected;
    }
  }
  return holds;
}

}  // namespace quorvatrine::schur
