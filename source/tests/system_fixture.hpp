// Owned storage behind prepared linear systems for the tests: a matrix, a
// certificate (computed or given by hand), the LU block and permutation.
#pragma once

#include <cstddef>
#include <optional>
#include <random>
#include <vector>

#include "elimination.hpp"
#include "exact.hpp"
#include "solve.hpp"
#include "support/debug.hpp"
#include "wide.hpp"

namespace quorvatrine::testing {

inline std::vector<Rational128> qs(std::initializer_list<i128> values) {
  std::vector<Rational128> out;
  for (i128 v : values) out.push_back(q(v));
  return out;
}

// A marker: output storage filled with it shows which entries a call wrote.
inline const Rational128 SENTINEL = q(77, 5);
inline std::vector<Rational128> sentinels(std::size_t n) { return std::vector<Rational128>(n, SENTINEL); }

template <class T>
std::vector<T> as_vector(std::span<const T> s) {
  return std::vector<T>(s.begin(), s.end());
}

// A matrix and the system prepared from it. Not copyable: the system
// borrows the members.
class Prepared {
 public:
  // With the certificate of elimination::rank_with_certificate.
  Prepared(std::size_t rows, std::size_t cols, std::vector<Rational128> data) : rows_(rows), cols_(cols) {
    data_ = std::move(data);
    auto view = matrix();
    auto size = elimination::rank_workspace_size(view.rows(), view.cols()).value();
    integers_.resize(size.integers);
    indices_.resize(size.indices);
    rationals_.resize(size.rationals);
    auto certificate = elimination::rank_with_certificate(view, {integers_, indices_, rationals_});
    if (certificate) {
      prepare(*certificate);
    } else {
      error_ = SolveError::elimination(certificate.error());
    }
  }
  // With a certificate given by hand.
  Prepared(std::size_t rows, std::size_t cols, std::vector<Rational128> data, std::vector<std::size_t> row_indices,
           std::vector<std::size_t> column_indices, std::vector<Rational128> coefficients)
      : rows_(rows), cols_(cols), data_(std::move(data)) {
    indices_ = row_indices;
    indices_.insert(indices_.end(), column_indices.begin(), column_indices.end());
    rationals_ = std::move(coefficients);
    std::size_t r = row_indices.size();
    prepare({std::span<const std::size_t>(indices_).first(r),
             std::span<const std::size_t>(indices_).subspan(r, column_indices.size()), rationals_});
  }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  Rational128Matrix matrix() const { return Rational128Matrix::create(rows_, cols_, data_).value(); }
  const LinearSystem& system() const { return *system_; }
  const std::optional<SolveError>& error() const { return error_; }
  bool ok() const { return system_.has_value(); }
  std::size_t rank() const { return system_->rank(); }
  const std::vector<Rational128>& lu() const { return lu_; }
  const std::vector<std::size_t>& permutation() const { return permutation_; }

 private:
  void prepare(const RankCertificate& certificate) {
    std::size_t r = certificate.rank();
    lu_.assign(r * r, Rational128::ZERO);
    permutation_.assign(r, 0);
    auto prepared = solve::prepare_linear_system(matrix(), certificate, lu_, permutation_);
    if (prepared) {
      system_.emplace(*prepared);
    } else {
      error_ = prepared.error();
    }
  }

  std::size_t rows_, cols_;
  std::vector<Rational128> data_;
  std::vector<i128> integers_;
  std::vector<std::size_t> indices_;
  std::vector<Rational128> rationals_;
  std::vector<Rational128> lu_;
  std::vector<std::size_t> permutation_;
  std::optional<LinearSystem> system_;
  std::optional<SolveError> error_;
};

// Small random entries: zero with probability 1/3, else a numerator in
// [-bound, bound] over a denominator in [1, denominators].
inline Rational128 small_entry(std::mt19937_64& engine, int bound, int denominators) {
  if (engine() % 3 == 0) return Rational128::ZERO;
  i128 n = static_cast<i128>(engine() % (2 * bound + 1)) - bound;
  i128 d = static_cast<i128>(engine() % denominators) + 1;
  return q(n, d);
}

// An m x n matrix of rank at most k: the product of m x k and k x n factors
// with entries 0, ±1 and ±1/2 (left) and 0, ±1 (right).
inline std::vector<Rational128> low_rank(std::mt19937_64& engine, std::size_t m, std::size_t n, std::size_t k) {
  std::vector<Rational128> left(m * k), right(k * n), out(m * n);
  for (auto& x : left) x = small_entry(engine, 1, 2);
  for (auto& x : right) x = small_entry(engine, 1, 1);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      Rational128 sum;
      for (std::size_t t = 0; t < k; ++t) sum = *sum.checked_add(*left[i * k + t].checked_mul(right[t * n + j]));
      out[i * n + j] = sum;
    }
  }
  return out;
}

}  // namespace quorvatrine::testing
