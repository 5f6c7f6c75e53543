#include "theorems.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace quorvatrine::theorems {

namespace {

TheoremResult<i128> add(i128 a, i128 b) {
  auto sum = int128::add(a, b);
  if (!sum) return fail(TheoremError::Overflow);
  return *sum;
}

TheoremResult<i128> mul(i128 a, i128 b) {
  // Two 64-bit factors cannot overflow 128 bits: skip the slow checked path.
  if (int128::fits_64(a) && int128::fits_64(b)) return a * b;
  auto product = int128::mul(a, b);
  if (!product) return fail(TheoremError::Overflow);
  return *product;
}

// Divides row[from..] by the gcd of its magnitudes when that exceeds 1.
void normalise(std::span<i128> row, std::size_t from) {
  u128 g = 0;
  for (std::size_t j = from; j < row.size(); ++j) g = std::gcd(g, int128::magnitude(row[j]));
  if (g <= 1) return;
  for (std::size_t j = from; j < row.size(); ++j) row[j] = int128::exact_quotient(row[j], g);
}

// a . b over two lists of one length, summed in index order.
TheoremResult<i128> dot(std::span<const i128> a, std::span<const i128> b) {
  std::optional<i128> sum = int128::dot(a, b);
  if (!sum) return fail(TheoremError::Overflow);
  return *sum;
}

// The state of an orbit and room for the next one, whose dimension is at
// most MAX_ORBIT_DIMENSION once the arguments are checked: no allocation,
// and a product writes the next state and makes it current, copying
// nothing.
class OrbitState {
 public:
  explicit OrbitState(std::span<const i128> initial) : n_(initial.size()) {
    std::copy(initial.begin(), initial.end(), states_[0].begin());
  }
  [[nodiscard]] std::span<i128> current() { return {states_[current_].data(), n_}; }
  [[nodiscard]] std::span<i128> next() { return {states_[1 - current_].data(), n_}; }
  void advance() { current_ = 1 - current_; }

 private:
  std::array<std::array<i128, MAX_ORBIT_DIMENSION>, 2> states_;
  std::size_t n_;
  std::size_t current_ = 0;
};

// The matrix of a checked orbit, for repeated products with states.
class OrbitMatrix {
 public:
  explicit OrbitMatrix(std::span<const Row> rows) : rows_(rows) {
    for (const Row& row : rows) bits_ = std::max(bits_, int128::max_bit_length(row));
  }

  // v = A v, each entry summed over its row in column order, unchecked
  // where the magnitudes leave room as in dot.
  Result<void, TheoremError> apply(OrbitState& v) const {
    std::span<const i128> old = v.current();
    std::span<i128> next = v.next();
    if (int128::narrow_products_fit(bits_, int128::max_bit_length(old), old.size())) {
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        i128 sum = 0;
        for (std::size_t j = 0; j < old.size(); ++j) sum += int128::narrow_product(rows_[i][j], old[j]);
        next[i] = sum;
      }
    } else {
      for (std::size_t i = 0; i < rows_.size(); ++i) next[i] = QUORVATRINE_TRY(dot(rows_[i], old));
    }
    v.advance();
    return {};
  }

 private:
  std::span<const Row> rows_;
  int bits_ = 0;  // the largest bit length of an entry
};

// Shape and tap checks of the orbit operations, in their fixed order.
Result<void, TheoremError> check_orbit_arguments(std::span<const Row> matrix, std::span<const i128> output,
                                                 std::span<const i128> initial, std::span<const i128> taps) {
  if (matrix.size() > MAX_ORBIT_DIMENSION || taps.size() > MAX_ORBIT_TAPS) return fail(TheoremError::LimitExceeded);
  std::size_t n = matrix.size();
  if (n == 0 || output.size() != n || initial.size() != n) return fail(TheoremError::InvalidShape);
  for (const Row& row : matrix) {
    if (row.size() != n) return fail(TheoremError::InvalidShape);
  }
  if (taps.empty() || taps.back() != 1) return fail(TheoremError::InvalidTaps);
  return {};
}

// The observed terms y_0 .. y_(count-1) = c . A^m x of a checked orbit,
// into `terms`.
Result<void, TheoremError> observed_terms(std::span<const Row> matrix, std::span<const i128> output,
                                          std::span<const i128> initial, std::span<i128> terms) {
  const OrbitMatrix a(matrix);
  OrbitState v(initial);
  for (std::size_t m = 0; m < terms.size(); ++m) {
    if (m > 0) QUORVATRINE_TRY(a.apply(v));
    terms[m] = QUORVATRINE_TRY(dot(output, v.current()));
  }
  return {};
}

using Residue = std::uint64_t;

Residue residue(i128 value) {
  i128 r = value % static_cast<i128>(FALLBACK_MODULUS);
  if (r < 0) r += static_cast<i128>(FALLBACK_MODULUS);
  return static_cast<Residue>(r);
}

// Sum of residue products, reduced once at the end; at most 64 products
// below p^2 < 2^62 each, so the sum stays far inside 128 bits.
Residue residue_dot(std::span<const Residue> a, std::span<const Residue> b) {
  u128 sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += static_cast<u128>(a[i]) * b[i];
  return static_cast<Residue>(sum % FALLBACK_MODULUS);
}

// Whether the k x k Hankel matrix of the observed terms is nonsingular
// modulo 2^31 - 1.
bool hankel_nonsingular_modulo(std::span<const Row> matrix, std::span<const i128> output,
                               std::span<const i128> initial, std::size_t k) {
  std::size_t n = matrix.size();
  std::vector<std::vector<Residue>> a(n, std::vector<Residue>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) a[i][j] = residue(matrix[i][j]);
  }
  std::vector<Residue> c(n), v(n), next(n);
  for (std::size_t i = 0; i < n; ++i) {
    c[i] = residue(output[i]);
    v[i] = residue(initial[i]);
  }
  std::vector<Residue> y;
  for (std::size_t m = 0; m + 1 < 2 * k; ++m) {
    if (m > 0) {
      for (std::size_t i = 0; i < n; ++i) next[i] = residue_dot(a[i], v);
      std::swap(v, next);
    }
    y.push_back(residue_dot(c, v));
  }
  std::vector<std::vector<Residue>> h(k, std::vector<Residue>(k));
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t j = 0; j < k; ++j) h[r][j] = y[r + j];
  }
  for (std::size_t i = 0; i < k; ++i) {
    std::size_t pivot = i;
    while (pivot < k && h[pivot][i] == 0) ++pivot;
    if (pivot == k) return false;
    std::swap(h[i], h[pivot]);
    for (std::size_t r = i + 1; r < k; ++r) {
      for (std::size_t j = i + 1; j < k; ++j) {
        u128 left = static_cast<u128>(h[i][i]) * h[r][j] % FALLBACK_MODULUS;
        u128 right = static_cast<u128>(h[r][i]) * h[i][j] % FALLBACK_MODULUS;
        h[r][j] = static_cast<Residue>((left + FALLBACK_MODULUS - right) % FALLBACK_MODULUS);
      }
    }
  }
  return true;
}

}  // namespace

namespace {

// The elimination over rows of either kind: rows of their own, or views
// into one buffer, whose exchange moves no entries.
template <class R>
TheoremResult<bool> eliminate_rows(std::span<R> rows, std::size_t pivot_columns) {
  for (std::size_t i = 0; i < pivot_columns; ++i) {
    std::size_t pivot = i;
    while (pivot < rows.size() && rows[pivot][i] == 0) ++pivot;
    if (pivot >= rows.size()) return false;
    std::swap(rows[i], rows[pivot]);
    normalise(rows[i], i);
    const R& top = rows[i];
    for (std::size_t q = i + 1; q < rows.size(); ++q) {
      R& row = rows[q];
      i128 a = row[i];
      if (a == 0) continue;
      i128 p = top[i];
      u128 g = std::gcd(int128::magnitude(p), int128::magnitude(a));
      i128 big_p = int128::exact_quotient(p, g);
      i128 big_q = int128::exact_quotient(a, g);
      row[i] = 0;
      for (std::size_t j = i + 1; j < top.size(); ++j) {
        i128 first = QUORVATRINE_TRY(mul(big_p, row[j]));
        i128 second = QUORVATRINE_TRY(mul(big_q, top[j]));
        auto difference = int128::sub(first, second);
        if (!difference) return fail(TheoremError::Overflow);
        row[j] = *difference;
      }
      normalise(row, i + 1);
    }
  }
  return true;
}

// Hankel matrices of up to this many cells are built on the stack.
constexpr std::size_t STACK_HANKEL_CELLS = 256;

// A row of a matrix laid out in one buffer. It has no initialiser, so an
// array of them costs nothing until its rows are set.
struct BufferRow {
  i128* entries;
  std::size_t length;

  i128& operator[](std::size_t j) const { return entries[j]; }
  [[nodiscard]] std::size_t size() const { return length; }
  operator std::span<i128>() const { return {entries, length}; }
};

}  // namespace

TheoremResult<bool> exact_row_elimination(std::span<Row> rows, std::size_t pivot_columns) {
  return eliminate_rows(rows, pivot_columns);
}

TheoremResult<bool> hankel_eliminates(std::span<const i128> terms, std::size_t order) {
  ensure(order <= MAX_ORDER && terms.size() + 1 >= 2 * order, "Hankel matrix beyond its terms");
  const std::size_t cells = order * order;
  std::array<i128, STACK_HANKEL_CELLS> small;
  std::vector<i128> large(cells > small.size() ? cells : 0);
  i128* entries = cells > small.size() ? large.data() : small.data();
  std::array<BufferRow, MAX_ORDER> rows;
  for (std::size_t r = 0; r < order; ++r) {
    rows[r] = BufferRow{entries + r * order, order};
    std::copy_n(terms.begin() + static_cast<std::ptrdiff_t>(r), order, rows[r].entries);
  }
  return eliminate_rows(std::span<BufferRow>(rows.data(), order), order);
}

TheoremResult<bool> check_law_windows(std::span<const i128> terms, std::span<const i128> law) {
  ensure(!law.empty(), "window check of an empty law");
  if (terms.size() < law.size()) return true;
  // With 64-bit terms and taps whose window sums cannot leave 128 bits, the
  // windows need no overflow checks and one machine product each.
  if (int128::narrow_products_fit(int128::max_bit_length(terms), int128::max_bit_length(law), law.size())) {
    std::vector<std::int64_t> x(terms.begin(), terms.end()), c(law.begin(), law.end());
    for (std::size_t n = 0; n + c.size() <= x.size(); ++n) {
      i128 sum = 0;
      for (std::size_t j = 0; j < c.size(); ++j) sum += static_cast<i128>(c[j]) * x[n + j];
      if (sum != 0) return false;
    }
    return true;
  }
  for (std::size_t n = 0; n + law.size() <= terms.size(); ++n) {
    if (QUORVATRINE_TRY(dot(terms.subspan(n, law.size()), law)) != 0) return false;
  }
  return true;
}

LawSearch solve_law_coefficients(std::span<const i128> terms, std::span<const std::size_t> support,
                                 std::size_t equations) {
  std::size_t m = support.size();
  std::size_t top = support.back();
  std::vector<Row> rows(equations, Row(m));
  for (std::size_t r = 0; r < equations; ++r) {
    for (std::size_t j = 0; j < m; ++j) rows[r][j] = terms[r + support[j]];
  }
  if (!QUORVATRINE_TRY(exact_row_elimination(rows, m - 1))) return std::optional<Law>();
  Law taps(top + 1, 0);
  taps[top] = 1;
  for (std::size_t r = m - 1; r-- > 0;) {
    const Row& row = rows[r];
    i128 sum = row[m - 1];
    for (std::size_t j = r + 1; j + 1 < m; ++j) sum = QUORVATRINE_TRY(add(sum, QUORVATRINE_TRY(mul(row[j], taps[support[j]]))));
    i128 d = row[r];
    if (d == -1) {
      taps[support[r]] = sum;
      continue;
    }
    if (sum % d != 0) return std::optional<Law>();
    i128 quotient = sum / d;
    if (quotient == I128_MIN) return fail(TheoremError::Overflow);
    taps[support[r]] = -quotient;
  }
  if (!QUORVATRINE_TRY(check_law_windows(terms, taps))) return std::optional<Law>();
  return std::optional<Law>(std::move(taps));
}

LawSearch search_law_orders(std::span<const i128> terms, std::uint64_t highest, const OrderSet& skip) {
  std::uint64_t top = std::min<std::uint64_t>({highest, terms.size() / 2, MAX_ORDER});
  std::vector<std::size_t> support;
  for (std::uint64_t k = 0; k <= top; ++k) {
    support.push_back(static_cast<std::size_t>(k));
    if (skip[k]) continue;
    auto law = QUORVATRINE_TRY(solve_law_coefficients(terms, support, static_cast<std::size_t>(k)));
    if (law) return law;
  }
  return std::optional<Law>();
}

LawSearch find_minimal_law(std::span<const i128> terms, std::uint64_t max_order) {
  if (terms.empty()) return fail(TheoremError::InvalidShape);
  if (terms.size() > MAX_TERMS || max_order > MAX_ORDER) return fail(TheoremError::LimitExceeded);
  return search_law_orders(terms, max_order, OrderSet{});
}

LawSearch solve_law_for_taps(std::span<const i128> terms, std::span<const std::uint64_t> powers) {
  if (powers.empty()) return fail(TheoremError::InvalidSupport);
  if (terms.empty()) return fail(TheoremError::InvalidShape);
  if (terms.size() > MAX_TERMS || powers.back() > MAX_ORDER) return fail(TheoremError::LimitExceeded);
  if (powers.size() > MAX_POWERS) return fail(TheoremError::InvalidSupport);
  for (std::size_t i = 1; i < powers.size(); ++i) {
    if (powers[i - 1] >= powers[i]) return fail(TheoremError::InvalidSupport);
  }
  // Every power is now at most 64.
  std::vector<std::size_t> support(powers.begin(), powers.end());
  std::size_t top = support.back();
  if (top >= terms.size() || terms.size() - top < support.size() - 1) return std::optional<Law>();
  return solve_law_coefficients(terms, support, terms.size() - top);
}

TheoremResult<bool> check_orbit_law(std::span<const Row> matrix, std::span<const i128> output,
                                    std::span<const i128> initial, std::span<const i128> taps) {
  QUORVATRINE_TRY(check_orbit_arguments(matrix, output, initial, taps));
  std::size_t n = matrix.size();
  const OrbitMatrix a(matrix);
  OrbitState v(initial);
  for (std::size_t j = taps.size() - 1; j-- > 0;) {
    QUORVATRINE_TRY(a.apply(v));
    std::span<i128> state = v.current();
    for (std::size_t i = 0; i < n; ++i) state[i] = QUORVATRINE_TRY(add(state[i], QUORVATRINE_TRY(mul(initial[i], taps[j]))));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (QUORVATRINE_TRY(dot(output, v.current())) != 0) return false;
    if (i + 1 < n) QUORVATRINE_TRY(a.apply(v));
  }
  return true;
}

TheoremResult<bool> check_minimal_orbit_law(std::span<const Row> matrix, std::span<const i128> output,
                                            std::span<const i128> initial, std::span<const i128> taps) {
  if (!QUORVATRINE_TRY(check_orbit_law(matrix, output, initial, taps))) return false;
  std::size_t k = taps.size() - 1;
  if (k == 0) return true;
  if (k > matrix.size()) return false;
  auto exact = [&]() -> TheoremResult<bool> {
    std::array<i128, 2 * MAX_ORBIT_DIMENSION - 1> terms;
    std::span<i128> observed(terms.data(), 2 * k - 1);
    QUORVATRINE_TRY(observed_terms(matrix, output, initial, observed));
    return hankel_eliminates(observed, k);
  }();
  if (exact || exact.error() != TheoremError::Overflow) return exact;
  // The exact test overflowed: a nonsingular residue matrix still proves
  // minimality, a singular one proves nothing.
  if (hankel_nonsingular_modulo(matrix, output, initial, k)) return true;
  return exact;
}

}  // namespace quorvatrine::theorems
