#include "discovery.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quorvatrine::discovery {

namespace {

DiscoveryResult<i128> add(i128 a, i128 b) {
  auto sum = int128::add(a, b);
  if (!sum) return fail(DiscoveryError::Overflow);
  return *sum;
}

DiscoveryResult<i128> mul(i128 a, i128 b) {
  // Two 64-bit factors cannot overflow 128 bits: skip the slow checked path.
  if (int128::fits_64(a) && int128::fits_64(b)) return a * b;
  auto product = int128::mul(a, b);
  if (!product) return fail(DiscoveryError::Overflow);
  return *product;
}

// a . b over two lists of one length, summed in index order.
DiscoveryResult<i128> dot(std::span<const i128> a, std::span<const i128> b) {
  std::optional<i128> sum = int128::dot(a, b);
  if (!sum) return fail(DiscoveryError::Overflow);
  return *sum;
}

// The nonzero entries of some rows, each row in column order. A zero
// product changes no partial sum, so a dot product over these entries
// forms the same sums, and overflows exactly when the full one does.
class SparseRows {
 public:
  // Appends a row; rows are counted from 0 in the order they are added.
  void append(std::span<const i128> row) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (row[j] != 0) entries_.push_back(Entry{j, row[j]});
    }
    longest_ = std::max(longest_, entries_.size() - starts_.back());
    starts_.push_back(entries_.size());
    bits_ = std::max(bits_, int128::max_bit_length(row));
  }

  // out_i = row i times v, for every row; `v_bits` is the largest bit
  // length in v. Answers the largest bit length in out.
  DiscoveryResult<int> multiply(std::span<const i128> v, int v_bits, std::span<i128> out) const {
    u128 magnitudes = 0;  // their bitwise or has the largest bit length
    const bool narrow = int128::narrow_products_fit(bits_, v_bits, longest_);
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) {
      std::span<const Entry> row(entries_.data() + starts_[i], starts_[i + 1] - starts_[i]);
      i128 sum = 0;
      if (narrow) {
        for (const Entry& entry : row) sum += int128::narrow_product(entry.value, v[entry.column]);
      } else {
        for (const Entry& entry : row) {
          sum = QUORVATRINE_TRY(add(sum, QUORVATRINE_TRY(mul(entry.value, v[entry.column]))));
        }
      }
      out[i] = sum;
      magnitudes |= int128::magnitude(sum);
    }
    return int128::bit_length(magnitudes);
  }

 private:
  struct Entry {
    std::size_t column;
    i128 value;
  };
  std::vector<Entry> entries_;
  std::vector<std::size_t> starts_{0};  // row i holds entries_[starts_[i] .. starts_[i + 1])
  std::size_t longest_ = 0;             // the most entries of a row
  int bits_ = 0;                        // the largest bit length of any entry
};

// w A: entry j sums w_i A[i][j] in order of i.
DiscoveryResult<Row> times_matrix(std::span<const i128> w, std::span<const Row> matrix) {
  std::size_t n = matrix.size();
  Row out(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (w[i] == 0) {
      // Adding zero products changes no sum; the order of the others stays.
      continue;
    }
    for (std::size_t j = 0; j < n; ++j) out[j] = QUORVATRINE_TRY(add(out[j], QUORVATRINE_TRY(mul(w[i], matrix[i][j]))));
  }
  return out;
}

// Reduces w against pivot row p at column i, fraction-free, then divides w
// by the gcd of its entries.
Result<void, DiscoveryError> reduce_against(Row& w, std::span<const i128> p, std::size_t i) {
  if (w[i] == 0) return {};
  u128 g = std::gcd(int128::magnitude(p[i]), int128::magnitude(w[i]));
  i128 big_p = int128::exact_quotient(p[i], g);
  i128 big_q = int128::exact_quotient(w[i], g);
  w[i] = 0;
  for (std::size_t j = 0; j < w.size(); ++j) {
    if (j == i) continue;
    i128 first = QUORVATRINE_TRY(mul(big_p, w[j]));
    i128 second = QUORVATRINE_TRY(mul(big_q, p[j]));
    auto difference = int128::sub(first, second);
    if (!difference) return fail(DiscoveryError::Overflow);
    w[j] = *difference;
  }
  u128 common = 0;
  for (i128 entry : w) common = std::gcd(common, int128::magnitude(entry));
  if (common > 1) {
    for (i128& entry : w) entry = int128::exact_quotient(entry, common);
  }
  return {};
}

Result<void, DiscoveryError> check_system(std::span<const Row> matrix, std::span<const i128> output) {
  std::size_t n = matrix.size();
  if (n > MAX_DIMENSION) return fail(DiscoveryError::Limit);
  if (n == 0 || output.size() != n) return fail(DiscoveryError::Shape);
  for (const Row& row : matrix) {
    if (row.size() != n) return fail(DiscoveryError::Shape);
  }
  return {};
}

// Whether the rows are linearly independent, by elimination on the matrix
// whose columns they are.
DiscoveryResult<bool> independent(const std::vector<Row>& rows, std::size_t n) {
  std::size_t k = rows.size();
  std::vector<Row> columns(n, Row(k));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < k; ++j) columns[i][j] = rows[j][i];
  }
  for (std::size_t i = 0; i < k; ++i) {
    std::size_t pivot = i;
    while (pivot < n && columns[pivot][i] == 0) ++pivot;
    if (pivot >= n) return false;
    std::swap(columns[i], columns[pivot]);
    for (std::size_t r = i + 1; r < n; ++r) QUORVATRINE_TRY(reduce_against(columns[r], columns[i], i));
  }
  return true;
}

}  // namespace

DiscoveryResult<Row> generate_observable_terms(std::span<const Row> matrix, std::span<const i128> output,
                                               std::span<const i128> initial, std::size_t count) {
  QUORVATRINE_TRY(check_system(matrix, output));
  std::size_t n = matrix.size();
  if (initial.size() != n) return fail(DiscoveryError::Shape);
  if (count > MAX_TERMS) return fail(DiscoveryError::Limit);
  Row terms;
  terms.reserve(count);
  SparseRows rows, output_row;
  for (const Row& row : matrix) rows.append(row);
  output_row.append(output);
  Row v(initial.begin(), initial.end());
  Row next(n);
  int v_bits = int128::max_bit_length(v);
  for (std::size_t m = 0; m < count; ++m) {
    if (m > 0) {
      v_bits = QUORVATRINE_TRY(rows.multiply(v, v_bits, next));
      std::swap(v, next);
    }
    i128 term = 0;
    QUORVATRINE_TRY(output_row.multiply(v, v_bits, std::span(&term, 1)));
    terms.push_back(term);
  }
  return terms;
}

DiscoveryResult<ObservableCertificate> minimal_observable_certificate(std::span<const Row> matrix,
                                                                      std::span<const i128> output) {
  QUORVATRINE_TRY(check_system(matrix, output));
  std::size_t n = matrix.size();
  struct Pivot {
    std::size_t column;
    Row row;
  };
  std::vector<Pivot> pivots;
  ObservableCertificate certificate;
  certificate.dimension = n;
  Row w(output.begin(), output.end());
  for (std::size_t j = 0; j <= n; ++j) {
    Row augmented(2 * n + 1, 0);
    std::copy(w.begin(), w.end(), augmented.begin());
    augmented[n + j] = 1;
    for (const Pivot& pivot : pivots) QUORVATRINE_TRY(reduce_against(augmented, pivot.row, pivot.column));
    std::size_t column = 0;
    while (column < n && augmented[column] == 0) ++column;
    if (column < n) {
      pivots.push_back(Pivot{column, std::move(augmented)});
      certificate.basis_rows.push_back(w);
      if (j < n) w = QUORVATRINE_TRY(times_matrix(w, matrix));
      continue;
    }
    Row relation(augmented.begin() + static_cast<std::ptrdiff_t>(n),
                 augmented.begin() + static_cast<std::ptrdiff_t>(n + j + 1));
    if (relation.back() == -1) {
      for (i128& entry : relation) {
        auto negated = int128::neg(entry);
        if (!negated) return fail(DiscoveryError::Overflow);
        entry = *negated;
      }
    }
    if (relation.back() != 1) return fail(DiscoveryError::InvalidCertificate);
    certificate.taps = std::move(relation);
    return certificate;
  }
  return fail(DiscoveryError::InvalidCertificate);
}

DiscoveryResult<ObservableCertificate> check_observable_law(std::span<const Row> matrix, std::span<const i128> output,
                                                            std::span<const i128> taps) {
  QUORVATRINE_TRY(check_system(matrix, output));
  std::size_t n = matrix.size();
  if (taps.empty() || taps.back() != 1 || taps.size() > n + 1) return fail(DiscoveryError::InvalidCertificate);
  std::size_t k = taps.size() - 1;
  ObservableCertificate certificate;
  certificate.dimension = n;
  Row w(output.begin(), output.end());
  Row r(n, 0);
  for (std::size_t j = 0; j < k; ++j) {
    for (std::size_t i = 0; i < n; ++i) r[i] = QUORVATRINE_TRY(add(r[i], QUORVATRINE_TRY(mul(taps[j], w[i]))));
    certificate.basis_rows.push_back(w);
    w = QUORVATRINE_TRY(times_matrix(w, matrix));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (QUORVATRINE_TRY(add(r[i], w[i])) != 0) return fail(DiscoveryError::InvalidCertificate);
  }
  if (!QUORVATRINE_TRY(independent(certificate.basis_rows, n))) return fail(DiscoveryError::InvalidCertificate);
  certificate.taps.assign(taps.begin(), taps.end());
  return certificate;
}

Result<void, DiscoveryError> verify_observable_certificate(const ObservableCertificate& certificate,
                                                           std::span<const Row> matrix, std::span<const i128> output) {
  ObservableCertificate rebuilt = QUORVATRINE_TRY(check_observable_law(matrix, output, certificate.taps));
  if (!(rebuilt == certificate)) return fail(DiscoveryError::InvalidCertificate);
  return {};
}

DiscoveryResult<Row> reduced_observable_terms(const ObservableCertificate& certificate,
                                              std::span<const i128> initial, std::size_t count) {
  if (initial.size() != certificate.dimension) return fail(DiscoveryError::Shape);
  if (count > MAX_TERMS) return fail(DiscoveryError::Limit);
  std::size_t k = certificate.basis_rows.size();
  ensure(certificate.taps.size() == k + 1, "certificate taps do not match its basis");
  std::span<const i128> taps = std::span(certificate.taps).first(k);
  const int taps_bits = int128::max_bit_length(taps);
  u128 magnitudes = 0;  // of the terms so far: their or has the largest bit length
  Row terms;
  terms.reserve(count);
  for (std::size_t m = 0; m < count; ++m) {
    i128 term;
    if (m < k) {
      term = QUORVATRINE_TRY(dot(certificate.basis_rows[m], initial));
    } else if (std::span<const i128> window = std::span(terms).subspan(m - k, k);
               int128::narrow_products_fit(taps_bits, int128::bit_length(magnitudes), k)) {
      // The sum stays below 2^126 in magnitude, so its negation fits too.
      i128 sum = 0;
      for (std::size_t i = 0; i < k; ++i) sum += int128::narrow_product(taps[i], window[i]);
      term = -sum;
    } else {
      i128 sum = 0;
      for (std::size_t i = 0; i < k; ++i) sum = QUORVATRINE_TRY(add(sum, QUORVATRINE_TRY(mul(taps[i], window[i]))));
      auto negated = int128::neg(sum);
      if (!negated) return fail(DiscoveryError::Overflow);
      term = *negated;
    }
    terms.push_back(term);
    magnitudes |= int128::magnitude(term);
  }
  return terms;
}

}  // namespace quorvatrine::discovery
