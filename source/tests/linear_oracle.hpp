// Textbook linear algebra over GMP rationals: an independent oracle for the
// exact linear systems, the canonical response and the Schur constructions.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gmp_oracle.hpp"
#include "wide.hpp"

namespace quorvatrine::oracle {

using QVector = std::vector<Q>;

inline QVector to_q(std::span<const Rational128> values) {
  QVector out;
  for (const Rational128& v : values) out.emplace_back(v);
  return out;
}

// A dense row-major rational matrix.
struct QMatrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  QVector entries;

  QMatrix(std::size_t r, std::size_t c) : rows(r), cols(c), entries(r * c) {}
  QMatrix(std::size_t r, std::size_t c, std::span<const Rational128> data) : rows(r), cols(c), entries(to_q(data)) {}

  Q& at(std::size_t i, std::size_t j) { return entries[i * cols + j]; }
  const Q& at(std::size_t i, std::size_t j) const { return entries[i * cols + j]; }
};

inline Q dot(const QVector& x, const QVector& y) {
  Q sum, term;
  for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) {
    mpq_mul(term.get(), x[k].get(), y[k].get());
    mpq_add(sum.get(), sum.get(), term.get());
  }
  return sum;
}

// The columns of A as rows: Aᵀ.
inline QMatrix transposed(const QMatrix& a) {
  QMatrix out(a.cols, a.rows);
  for (std::size_t i = 0; i < a.rows; ++i) {
    for (std::size_t j = 0; j < a.cols; ++j) out.at(j, i) = a.at(i, j);
  }
  return out;
}

// A·x.
inline QVector times(const QMatrix& a, const QVector& x) {
  QVector out(a.rows);
  Q term;
  for (std::size_t i = 0; i < a.rows; ++i) {
    for (std::size_t j = 0; j < a.cols; ++j) {
      mpq_mul(term.get(), a.at(i, j).get(), x[j].get());
      mpq_add(out[i].get(), out[i].get(), term.get());
    }
  }
  return out;
}

// yᵀA, as Aᵀ·y.
inline QVector times_left(const QVector& y, const QMatrix& a) { return times(transposed(a), y); }

inline bool all_zero(const QVector& v) {
  for (const Q& x : v) {
    if (!x.is_zero()) return false;
  }
  return true;
}

// Gauss-Jordan elimination to reduced row echelon form in place; answers
// the pivot columns.
inline std::vector<std::size_t> reduce(QMatrix& a) {
  std::vector<std::size_t> pivots;
  Q factor, term;
  std::size_t row = 0;
  for (std::size_t col = 0; col < a.cols && row < a.rows; ++col) {
    std::size_t p = row;
    while (p < a.rows && a.at(p, col).is_zero()) ++p;
    if (p == a.rows) continue;
    for (std::size_t c = 0; c < a.cols; ++c) std::swap(a.at(row, c), a.at(p, c));
    Q pivot = a.at(row, col);
    for (std::size_t c = 0; c < a.cols; ++c) mpq_div(a.at(row, c).get(), a.at(row, c).get(), pivot.get());
    for (std::size_t i = 0; i < a.rows; ++i) {
      if (i == row || a.at(i, col).is_zero()) continue;
      factor = a.at(i, col);
      for (std::size_t c = 0; c < a.cols; ++c) {
        mpq_mul(term.get(), factor.get(), a.at(row, c).get());
        mpq_sub(a.at(i, c).get(), a.at(i, c).get(), term.get());
      }
    }
    pivots.push_back(col);
    ++row;
  }
  return pivots;
}

inline std::size_t rank(QMatrix a) { return reduce(a).size(); }

// The columns of `vectors` (each of one length) as a matrix, for their rank.
inline QMatrix columns_of(const std::vector<QVector>& vectors, std::size_t length) {
  QMatrix m(length, vectors.size());
  for (std::size_t c = 0; c < vectors.size(); ++c) {
    for (std::size_t i = 0; i < length; ++i) m.at(i, c) = vectors[c][i];
  }
  return m;
}

// Some x with A x = b, or nothing when the system is inconsistent.
inline std::optional<QVector> any_solution(const QMatrix& a, const QVector& b) {
  QMatrix augmented(a.rows, a.cols + 1);
  for (std::size_t i = 0; i < a.rows; ++i) {
    for (std::size_t j = 0; j < a.cols; ++j) augmented.at(i, j) = a.at(i, j);
    augmented.at(i, a.cols) = b[i];
  }
  std::vector<std::size_t> pivots = reduce(augmented);
  if (!pivots.empty() && pivots.back() == a.cols) return std::nullopt;
  QVector x(a.cols);
  for (std::size_t i = 0; i < pivots.size(); ++i) x[pivots[i]] = augmented.at(i, a.cols);
  return x;
}

// A basis of the null space of A, one vector per non-pivot column.
inline std::vector<QVector> null_space(const QMatrix& a) {
  QMatrix r = a;
  std::vector<std::size_t> pivots = reduce(r);
  std::vector<QVector> basis;
  std::size_t next = 0;
  for (std::size_t f = 0; f < a.cols; ++f) {
    if (next < pivots.size() && pivots[next] == f) {
      ++next;
      continue;
    }
    QVector v(a.cols);
    mpq_set_ui(v[f].get(), 1, 1);
    for (std::size_t i = 0; i < pivots.size(); ++i) mpq_neg(v[pivots[i]].get(), r.at(i, f).get());
    basis.push_back(std::move(v));
  }
  return basis;
}

}  // namespace quorvatrine::oracle
