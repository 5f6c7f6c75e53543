// Owned storage behind the lattice views, for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/lattice.hpp"
#include "support/debug.hpp"

namespace quorvatrine::integer_lattice::testing {

// The views returned by view() refer to data, so this object must outlive them and data must not
// be resized while one is in use. Entries are row-major: (i, j) is at i * cols + j.
struct OwnedMatrix {
  std::vector<i128> data;
  std::size_t rows = 0;
  std::size_t cols = 0;

  IntegerMatrix view() const { return IntegerMatrix{data, rows, cols}; }
};

// Rows of equal length (an empty list is a 0 x cols matrix).
inline OwnedMatrix matrix(std::initializer_list<std::vector<i128>> rows, std::size_t cols_when_empty = 0) {
  OwnedMatrix out;
  out.rows = rows.size();
  // begin() of an empty list must not be dereferenced, so the width comes from the argument then;
  // otherwise that argument is ignored and the first row sets the width.
  out.cols = rows.size() == 0 ? cols_when_empty : rows.begin()->size();
  for (const auto& row : rows) out.data.insert(out.data.end(), row.begin(), row.end());
  return out;
}

// Buffers for an m x n matrix: construction writes through scratch() and work, and certificate()
// then views the same buffers, so it means something only after a successful construction.
struct SmithStorage {
  std::size_t m = 0;
  std::size_t n = 0;
  std::vector<i128> left, left_inverse, right, right_inverse, diagonal, work;

  // The sizes read the members m and n, which works because both are declared before the vectors.
  SmithStorage(std::size_t m_, std::size_t n_)
      : m(m_), n(n_), left(m * m), left_inverse(m * m), right(n * n), right_inverse(n * n),
        diagonal(std::min(m, n)), work(m * n) {}

  SmithScratch scratch() { return SmithScratch{left, left_inverse, right, right_inverse, diagonal}; }
  SmithCertificate certificate() const {
    return SmithCertificate{IntegerMatrix{left, m, m}, IntegerMatrix{left_inverse, m, m},
                            IntegerMatrix{right, n, n}, IntegerMatrix{right_inverse, n, n}, diagonal};
  }
};

// Rows alone are transformed, so there is no right factor; form is passed beside scratch() and
// ends as left times the input.
struct HermiteStorage {
  std::size_t m = 0;
  std::size_t n = 0;
  std::vector<i128> left, left_inverse, form;

  HermiteStorage(std::size_t m_, std::size_t n_) : m(m_), n(n_), left(m * m), left_inverse(m * m), form(m * n) {}

  HermiteScratch scratch() { return HermiteScratch{left, left_inverse}; }
  HermiteCertificate certificate() const {
    return HermiteCertificate{IntegerMatrix{left, m, m}, IntegerMatrix{left_inverse, m, m}, IntegerMatrix{form, m, n}};
  }
};

inline std::vector<i128> flat(std::initializer_list<std::vector<i128>> rows) { return matrix(rows).data; }

template <class E>
std::string text(const E& error) {
  return debug_text(error);
}

}  // namespace quorvatrine::integer_lattice::testing
