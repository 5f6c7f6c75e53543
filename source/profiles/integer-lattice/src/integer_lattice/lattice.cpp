/*
 * Multiplies integer matrices exactly, replays Smith certificates, and solves linear systems over
 * the integers or modulo M from a replayed certificate. The replay yields the rank, and the kernel
 * and both solves rely on it without testing the certificate again. Integer sums are checked and
 * end in Capacity on overflow, while modular sums are reduced at each step. A solve writes its
 * output as it goes, so an incompatible row or a failure can leave that output partly written. The
 * witness checks work from the matrix alone and need no certificate.
 */
#include "integer_lattice/lattice.hpp"

#include <algorithm>

#include "integer_lattice/modular.hpp"
#include "integer_lattice/residue_arithmetic.hpp"

namespace quorvatrine::integer_lattice {
namespace {

bool is_square(const IntegerMatrix& matrix, std::size_t order) {
  return matrix.rows == order && matrix.cols == order;
}

// The sum over j of row[j] * values[j] modulo m, every step reduced.
u128 modular_dot(std::span<const i128> row, std::span<const i128> values, u128 m) {
  u128 sum = 0;
  for (std::size_t j = 0; j < row.size(); ++j) sum = modular::mul_add_signed(sum, row[j], values[j], m);
  return sum;
}

// The remainder of truncated division by a nonzero divisor; the value itself
// for divisor 0.
i128 remainder_or_value(i128 value, i128 divisor) {
  // The sign follows the dividend (-7 % 3 is -1), so callers compare the result only with 0.
  return divisor == 0 ? value : value % divisor;
}

}  // namespace

void debug_write(debug::Writer& out, const ResidueClass& value) {
  // Unpacks the tuple of fields(), so the record shows the members in the order given there.
  std::apply([&](const auto&... fields) { out.record("ResidueClass", fields...); }, value.fields());
}

LatticeResult<IntegerMatrix> IntegerMatrix::create(std::span<const i128> data, std::size_t rows, std::size_t cols) {
  auto length = sizes::product(rows, cols);
  if (!length) return fail(LatticeError::Capacity);
  if (data.size() != *length) return fail(LatticeError::DimensionMismatch);
  return IntegerMatrix{data, rows, cols};
}

std::optional<std::span<const i128>> IntegerMatrix::row(std::size_t i) const {
  if (i >= rows) return std::nullopt;
  return data.subspan(i * cols, cols);
}

// Stride 1 with column 0 reads a plain vector; stride cols reads one matrix column. Column 2 of a
// 2 x 3 matrix is at indices 2 and 5.
LatticeResult<i128> checked_dot(std::span<const i128> row, std::span<const i128> other, std::size_t stride,
                                std::size_t column) {
  i128 sum = 0;
  for (std::size_t k = 0; k < row.size(); ++k) {
    if (row[k] == 0) continue;
    auto term = int128::mul(row[k], other[k * stride + column]);
    if (!term) return fail(LatticeError::Capacity);
    auto next = int128::add(sum, *term);
    if (!next) return fail(LatticeError::Capacity);
    sum = *next;
  }
  return sum;
}

LatticeResult<i128> product_entry(const IntegerMatrix& left, const IntegerMatrix& right, std::size_t i,
                                  std::size_t k) {
  return checked_dot(left.data.subspan(i * left.cols, left.cols), right.data, right.cols, k);
}

MatrixProduct::MatrixProduct(const IntegerMatrix& left, const IntegerMatrix& right) : left_(left), right_(right) {
  // Each of the left.cols terms is below 2^(a + b), so every partial sum is
  // below 2^(a + b + bit_length(left.cols)).
  const int a = int128::max_bit_length(left.data);
  const int b = int128::max_bit_length(right.data);
  const int sum_bits = a + b + int128::bit_length(left.cols);
  // The limit of 63 bits on each factor lets plain_sum cast entries to 64 bits without loss. With
  // a = b = 40 and 8 columns (4 bits) the bound is 84: no overflow, but too wide for 64-bit sums.
  // With a = b = 20 it is 44, and both flags are set.
  cannot_overflow_ = a <= 63 && b <= 63 && sum_bits <= 127;
  narrow_sums_ = sum_bits <= 63;
}

LatticeResult<i128> MatrixProduct::entry(std::size_t i, std::size_t k) const {
  // The checked route is kept for large entries because it reports an overflow at the same term as
  // product_entry.
  if (!cannot_overflow_) return product_entry(left_, right_, i, k);
  return plain_sum(i, k, 0, left_.cols);
}

// Valid only when cannot_overflow_ is set, since nothing is checked here. The terms outside
// [first, end) must be zero for the result to be the full entry.
i128 MatrixProduct::plain_sum(std::size_t i, std::size_t k, std::size_t first, std::size_t end) const {
  const i128* row = left_.data.data() + i * left_.cols;
  const i128* column = right_.data.data() + k;
  const std::size_t stride = right_.cols;
  if (narrow_sums_) {
    // Four running sums, each of a subset of the terms and so below 2^63
    // too, keep the additions from waiting on one another; their total is
    // the same exact sum.
    auto term = [&](std::size_t j) {
      return static_cast<std::int64_t>(row[j]) * static_cast<std::int64_t>(column[j * stride]);
    };
    std::int64_t sums[4] = {0, 0, 0, 0};
    std::size_t j = first;
    // For the range [1, 8) the lanes take terms 1 to 4, and the loop below adds 5, 6 and 7 to the
    // first sum.
    for (; j + 4 <= end; j += 4) {
      for (std::size_t lane = 0; lane < 4; ++lane) sums[lane] += term(j + lane);
    }
    for (; j < end; ++j) sums[0] += term(j);
    return static_cast<i128>(sums[0]) + sums[1] + sums[2] + sums[3];
  }
  // Zero terms add nothing, so every term is added without a branch.
  i128 sum = 0;
  for (std::size_t j = first; j < end; ++j) {
    // One factor is widened again before multiplying, so the product of two 64-bit values is
    // formed in 128 bits.
    sum += static_cast<i128>(static_cast<std::int64_t>(row[j])) * static_cast<std::int64_t>(column[j * stride]);
  }
  return sum;
}

LatticeResult<bool> is_identity_product(const IntegerMatrix& left, const IntegerMatrix& right) {
  return MatrixProduct(left, right).visit_entries(
      [](std::size_t i, std::size_t k, i128 entry) { return entry == (i == k ? 1 : 0); });
}

// The tests on the diagonal run before the four matrix products, so a malformed diagonal is
// refused cheaply.
LatticeResult<std::optional<VerifiedSmith>> SmithCertificate::verify(const IntegerMatrix& matrix,
                                                                     std::span<i128> scratch) const {
  const std::size_t m = matrix.rows;
  const std::size_t n = matrix.cols;
  const std::size_t order = std::min(m, n);
  if (!is_square(left, m) || !is_square(left_inverse, m) || !is_square(right, n) || !is_square(right_inverse, n) ||
      diagonal.size() != order || scratch.size() != matrix.data.size()) {
    return fail(LatticeError::DimensionMismatch);
  }

  // A run of positive entries, each dividing the next, then zeros only.
  std::size_t rank = 0;
  while (rank < order && diagonal[rank] >= 1) ++rank;
  // A negative entry also ends the run above and is refused here: -3 fails at once, and 2, 0, 4
  // fails at the 4.
  for (std::size_t i = rank; i < order; ++i) {
    if (diagonal[i] != 0) return std::optional<VerifiedSmith>{};
  }
  for (std::size_t i = 1; i < rank; ++i) {
    // The previous entry is at least 1 inside the run, so this cannot divide by zero. The chain 2,
    // 6 passes; 4, 6 fails with remainder 2.
    if (diagonal[i] % diagonal[i - 1] != 0) return std::optional<VerifiedSmith>{};
  }

  // An integer inverse is what makes U unimodular. Without it, U A V = D could hold for a diagonal
  // that does not describe the lattice of A.
  if (!QUORVATRINE_TRY(is_identity_product(left, left_inverse))) return std::optional<VerifiedSmith>{};
  if (!QUORVATRINE_TRY(is_identity_product(right, right_inverse))) return std::optional<VerifiedSmith>{};

  QUORVATRINE_TRY(MatrixProduct(left, matrix).visit_entries([&](std::size_t i, std::size_t k, i128 entry) {
    scratch[i * n + k] = entry;
    return true;
  }));
  // Must be built after scratch is filled, because the constructor scans the entries of both
  // factors to choose its arithmetic.
  const MatrixProduct right_product(IntegerMatrix{scratch, m, n}, right);
  bool diagonal_form = QUORVATRINE_TRY(right_product.visit_entries([&](std::size_t i, std::size_t k, i128 entry) {
    return entry == ((k == i && i < order) ? diagonal[i] : 0);
  }));
  if (!diagonal_form) return std::optional<VerifiedSmith>{};
  return std::optional<VerifiedSmith>(VerifiedSmith{left, right, diagonal, rank});
}

// D y = 0 forces the first rank coordinates of y to 0 and leaves the others free, so x = V y
// ranges over the remaining columns. With n = 3 and rank 1, row i of out holds V(i, 1) and V(i,
// 2).
LatticeResult<void> SmithCertificate::kernel_basis_into(const VerifiedSmith& verified, std::span<i128> out) {
  const std::size_t n = verified.right.rows;
  const std::size_t free = n - verified.rank;
  if (out.size() != n * free) return fail(LatticeError::DimensionMismatch);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < free; ++j) out[i * free + j] = verified.right.at(i, verified.rank + j);
  }
  return {};
}

LatticeResult<SmithSolution> SmithCertificate::solve_into(const VerifiedSmith& verified, std::span<const i128> b,
                                                          std::span<i128> solution, std::span<i128> coordinates) {
  const std::size_t m = verified.left.rows;
  const std::size_t n = verified.right.rows;
  const std::size_t r = verified.rank;
  if (solution.size() != n || coordinates.size() != r || b.size() != m) return fail(LatticeError::DimensionMismatch);
  const std::size_t order = verified.diagonal.size();
  for (std::size_t i = 0; i < m; ++i) {
    i128 t = QUORVATRINE_TRY(checked_dot(*verified.left.row(i), b, 1, 0));
    if (i < order && verified.diagonal[i] > 0) {
      i128 d = verified.diagonal[i];
      i128 q = t / d;
      // The division truncates, so q * d is no larger in magnitude than t and cannot overflow. For
      // t = 7 and d = 2, q is 3 and 6 differs from 7, so the row is incompatible.
      if (q * d != t) return SmithSolution::incompatible(i, t, d);
      coordinates[i] = q;
    } else if (t != 0) {
      // Here the row of D is zero, either past the rank or past the diagonal, so only t = 0 can be
      // met.
      return SmithSolution::incompatible(i, t, 0);
    }
  }
  for (std::size_t c = 0; c < n; ++c) {
    // Only the first r columns of V are used, which sets the free coordinates to 0. This gives one
    // solution; adding integer combinations of the kernel basis gives the others.
    solution[c] = QUORVATRINE_TRY(checked_dot(verified.right.data.subspan(c * n, r), coordinates, 1, 0));
  }
  return SmithSolution::solved();
}

// If A x = b held, u . b would equal (u A) x and so be a multiple of the divisor. The row of U
// that solve_into reports is such a witness, because u A is d_row times a row of V^-1, or zero
// past the rank.
LatticeResult<bool> verify_incompatibility(const IntegerMatrix& matrix, std::span<const i128> b,
                                           std::span<const i128> witness, i128 divisor) {
  if (witness.size() != matrix.rows || b.size() != matrix.rows) return fail(LatticeError::DimensionMismatch);
  // Every integer is a multiple of 1, so that divisor can prove nothing.
  if (divisor < 0 || divisor == 1) return false;
  i128 s = remainder_or_value(QUORVATRINE_TRY(checked_dot(witness, b, 1, 0)), divisor);
  if (s == 0) return false;
  for (std::size_t k = 0; k < matrix.cols; ++k) {
    i128 c = remainder_or_value(QUORVATRINE_TRY(checked_dot(witness, matrix.data, matrix.cols, k)), divisor);
    if (c != 0) return false;
  }
  return true;
}

LatticeResult<ModularSolution> SmithCertificate::solve_modulo_into(const VerifiedSmith& verified,
                                                                   std::span<const i128> b, u128 modulus,
                                                                   std::span<ResidueClass> classes) {
  using residue_arithmetic::mul_mod;
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  const std::size_t m = verified.left.rows;
  const std::size_t n = verified.right.cols;
  if (b.size() != m || classes.size() != n) return fail(LatticeError::DimensionMismatch);
  const std::size_t r = verified.rank;
  // Solves d y = t modulo M for each coordinate, possible exactly when g divides t. For M = 12, d
  // = 8, t = 4: g = 4, step = 3, the inverse of 2 modulo 3 is 2, and the residue is 2. The class
  // is 2, 5, 8, 11, and 8 * 2 = 16 is 4 modulo 12.
  for (std::size_t i = 0; i < r; ++i) {
    u128 t = modular_dot(*verified.left.row(i), b, modulus);
    u128 d = static_cast<u128>(verified.diagonal[i]);
    u128 g = gcd(d, modulus);
    if (t % g != 0) return ModularSolution::incompatible(i, t, g);
    u128 step = modulus / g;
    u128 residue = 0;
    // Step 1 means M divides d, so every y fits once t is 0 and no inverse is needed. Otherwise d
    // / g and step are coprime, and the inverse exists.
    if (step != 1) {
      u128 inverse = modular::inverse_mod((d / g) % step, step);
      residue = mul_mod((t / g) % step, inverse, step);
    }
    classes[i] = ResidueClass{residue, step, g};
  }
  for (std::size_t i = r; i < m; ++i) {
    u128 t = modular_dot(*verified.left.row(i), b, modulus);
    if (t != 0) return ModularSolution::incompatible(i, t, modulus);
  }
  // Coordinates past the rank meet no equation, so each takes all M values.
  for (std::size_t i = r; i < n; ++i) classes[i] = ResidueClass{0, 1, modulus};
  return ModularSolution::solved();
}

LatticeResult<bool> verify_modular_solution(const VerifiedSmith& verified, std::span<const u128> residues,
                                            u128 modulus, std::span<u128> solution) {
  using residue_arithmetic::add_mod;
  using residue_arithmetic::mul_mod;
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  const IntegerMatrix& v = verified.right;
  if (residues.size() != v.cols || solution.size() != v.rows) return fail(LatticeError::DimensionMismatch);
  // Runs before the first write, and bounds the residues that mul_mod receives below.
  if (std::any_of(residues.begin(), residues.end(), [&](u128 y) { return y >= modulus; })) return false;
  for (std::size_t c = 0; c < v.rows; ++c) {
    u128 sum = 0;
    for (std::size_t j = 0; j < v.cols; ++j) {
      sum = add_mod(sum, mul_mod(modular::signed_residue(v.at(c, j), modulus), residues[j], modulus), modulus);
    }
    solution[c] = sum;
  }
  return true;
}

// A solution modulo M is also one modulo any divisor of M, so a contradiction modulo the divisor
// rules out both.
LatticeResult<bool> verify_modular_incompatibility(const IntegerMatrix& matrix, std::span<const i128> b,
                                                   u128 modulus, std::span<const i128> witness, u128 divisor) {
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  if (witness.size() != matrix.rows || b.size() != matrix.rows) return fail(LatticeError::DimensionMismatch);
  // The divisor <= 1 test has to come first, as it keeps the remainder from dividing by zero.
  if (divisor <= 1 || modulus % divisor != 0 || matrix.rows == 0) return false;
  if (modular_dot(witness, b, divisor) == 0) return false;
  for (std::size_t k = 0; k < matrix.cols; ++k) {
    u128 sum = 0;
    for (std::size_t i = 0; i < matrix.rows; ++i) {
      // Column entries lie cols apart, so this loop does the work of modular_dot, which needs
      // contiguous values.
      sum = modular::mul_add_signed(sum, witness[i], matrix.at(i, k), divisor);
    }
    if (sum != 0) return false;
  }
  return true;
}

// When a < b the first step only swaps them: (12, 18) becomes (18, 12), (12, 6), (6, 0), giving 6.
// Two zeros give 0.
u128 gcd(u128 a, u128 b) {
  while (b != 0) {
    u128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

LatticeResult<bool> is_coprime(i128 value, u128 modulus) {
  if (modulus < 2) return fail(LatticeError::InvalidModulus);
  return gcd(int128::magnitude(value), modulus) == 1;
}

}  // namespace quorvatrine::integer_lattice
