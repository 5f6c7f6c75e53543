// The six linear-algebra operations on random small matrices, every answer
// checked against GMP rationals: ranks by textbook Gaussian elimination, and
// every solution, obstruction, kernel, factorisation and witness by its
// defining identity.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gmp_rational.hpp"
#include "json.hpp"
#include "request.hpp"

namespace quorvatrine {
namespace {

using Q = testing::GmpRational;
using Vector = std::vector<Q>;
using Matrix = std::vector<Vector>;

// Takes its own copy because elimination overwrites the rows. The arithmetic is exact, so any
// non-zero entry can serve as pivot and there is no need to look for the largest.
std::size_t rank_of(Matrix rows) {
  std::size_t rank = 0;
  const std::size_t cols = rows.empty() ? 0 : rows[0].size();
  for (std::size_t col = 0; col < cols && rank < rows.size(); ++col) {
    std::size_t pivot = rank;
    while (pivot < rows.size() && rows[pivot][col].sign() == 0) ++pivot;
    // A column without a pivot leaves `rank` unchanged, so the same row is tried against the next
    // column.
    if (pivot == rows.size()) continue;
    std::swap(rows[rank], rows[pivot]);
    for (std::size_t row = rank + 1; row < rows.size(); ++row) {
      // The factor is stored before the inner loop, whose first step clears the entry it comes
      // from. For rows (2, 4) and (1, 2) it is 1/2, the second row becomes (0, 0), and the rank is
      // 1.
      Q factor = rows[row][col] / rows[rank][col];
      // Starting at `col` is enough, since both rows are already zero in the earlier columns.
      for (std::size_t k = col; k < cols; ++k) rows[row][k] = rows[row][k] - factor * rows[rank][k];
    }
    ++rank;
  }
  return rank;
}

// A default `Q` is zero, so two empty vectors give zero. `b` must be at least as long as `a`.
Q dot(const Vector& a, const Vector& b) {
  Q sum;
  for (std::size_t i = 0; i < a.size(); ++i) sum = sum + a[i] * b[i];
  return sum;
}

// The result takes its row count from the width of the first row, so a matrix without columns
// becomes one without rows and its own row count is lost.
Matrix transpose(const Matrix& a) {
  Matrix t(a.empty() ? 0 : a[0].size(), Vector(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < a[i].size(); ++j) t[j][i] = a[i][j];
  }
  return t;
}

// Transposing `b` first turns each entry into the dot product of two stored rows. If `b` has no
// columns, the result keeps the rows of `a`, each of them empty.
Matrix product(const Matrix& a, const Matrix& b) {
  Matrix bt = transpose(b);
  Matrix c(a.size(), Vector(bt.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < bt.size(); ++j) c[i][j] = dot(a[i], bt[j]);
  }
  return c;
}

Vector multiply(const Matrix& a, const Vector& x) {
  Vector y;
  for (const Vector& row : a) y.push_back(dot(row, x));
  return y;
}

// An empty vector counts as zero.
bool is_zero(const Vector& v) {
  for (const Q& q : v) {
    if (q.sign() != 0) return false;
  }
  return true;
}

// Writes each rational as a JSON string, the form in which the operations take and answer exact
// values.
std::string text_of(const Vector& v) {
  std::string text = "[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) text += ',';
    text += '"';
    text += v[i].text();
    text += '"';
  }
  return text + "]";
}

std::string text_of(const Matrix& a) {
  std::string text = "[";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i > 0) text += ',';
    text += text_of(a[i]);
  }
  return text + "]";
}

// A plain `EXPECT` is used because the fatal `ASSERT` macros need a function that returns void.
// The early return then keeps the null pointer from being dereferenced.
Vector vector_of(const json::Value& value) {
  Vector v;
  const json::Array* items = value.as_array();
  EXPECT_TRUE(items);
  if (!items) return v;
  for (const json::Value& item : *items) v.emplace_back(*item.as_string());
  return v;
}

Matrix matrix_of(const json::Value& value) {
  Matrix a;
  for (const json::Value& row : *value.as_array()) a.push_back(vector_of(row));
  return a;
}

// For counts and indices, which the answers give as JSON numbers, unlike the rationals written as
// strings.
std::size_t count_of(const json::Value& value) { return std::stoul(*value.number_text()); }

class Random {
 public:
  // The seed is fixed, so a failing trial can be repeated with the same toolchain. Another
  // standard library may draw different values, because the standard leaves the distribution's
  // algorithm open.
  explicit Random(unsigned seed) : engine_(seed) {}
  // Answers 0 to n - 1, so `n` must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

  // Small entries, a third of them zero, some fractions.
  Q entry() {
    if (below(3) == 0) return Q();
    // The numerator runs from -4 to 4 and the denominator from 1 to 3.
    return Q(below(9) - 4, static_cast<unsigned long>(1 + below(3)));
  }
  Vector vector(std::size_t n) {
    Vector v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(entry());
    return v;
  }
  // A rows x cols matrix of rank at most `rank`: a product of two random factors.
  Matrix matrix(std::size_t rows, std::size_t cols, std::size_t rank) {
    // Rank 0 needs its own case: the factors would share an empty inner dimension, and their
    // product would lose the column count.
    if (rank == 0) return Matrix(rows, Vector(cols));
    Matrix left;
    Matrix right;
    for (std::size_t i = 0; i < rows; ++i) left.push_back(vector(rank));
    for (std::size_t i = 0; i < rank; ++i) right.push_back(vector(cols));
    return product(left, right);
  }
  // Builds F S Fᵀ with a diagonal S, which is symmetric and has rank at most `rank`.
  Matrix symmetric(std::size_t order, std::size_t rank) {
    if (rank == 0) return Matrix(order, Vector(order));
    Matrix factor;
    for (std::size_t i = 0; i < order; ++i) factor.push_back(vector(rank));
    Matrix signs(rank, Vector(rank));
    // Mixed signs produce indefinite matrices as well as definite ones; F Fᵀ alone would never
    // have a negative direction.
    for (std::size_t i = 0; i < rank; ++i) signs[i][i] = Q(below(2) ? 1 : -1);
    return product(product(factor, signs), transpose(factor));
  }

 private:
  std::mt19937 engine_;
};

// Enters at the request text, so JSON parsing and dispatch are tested along with the operation.
// `arguments` is spliced in as it stands and must already be valid JSON. A failure yields a value
// that is no object, which the callers take as the signal to stop.
json::Value answer_of(const std::string& operation, const std::string& arguments) {
  NativeOutcome outcome = request::answer("[\"core_ops\",\"" + operation + "\"," + arguments + "]");
  EXPECT_TRUE(outcome.ok()) << arguments << "\n" << (outcome.ok() ? "" : outcome.error().message());
  return outcome.ok() ? *outcome : json::Value();
}

TEST(OperationsAgainstGmp, Linear) {
  Random random(20240611);
  for (int trial = 0; trial < 300; ++trial) {
    std::size_t rows = 1 + random.below(6);
    std::size_t cols = 1 + random.below(6);
    // The added 1 makes full rank possible: a 4 x 6 matrix draws from `below(5)`, so its rank
    // bound is 0 to 4.
    Matrix a = random.matrix(rows, cols, static_cast<std::size_t>(random.below(static_cast<int>(std::min(rows, cols)) + 1)));
    // Half of the right-hand sides lie in the column space.
    Vector b = random.below(2) ? multiply(a, random.vector(cols)) : random.vector(rows);
    std::string arguments = "{\"matrix\":" + text_of(a) + ",\"rhs\":" + text_of(b) + "}";
    json::Value answer = answer_of("linear", arguments);
    if (!answer.is_object()) return;
    SCOPED_TRACE(arguments);

    std::size_t rank = rank_of(a);
    // Fatal, because the kernel checks below derive their dimensions from this rank.
    ASSERT_EQ(count_of(answer["rank"]), rank);
    EXPECT_EQ(answer["certificate"]["row_indices"].as_array()->size(), rank);
    Matrix kernel = matrix_of(answer["kernel"]);
    ASSERT_EQ(kernel.size(), cols);
    // Basis vectors are the columns of the kernel matrix: one row for each unknown, one column for
    // each free direction.
    for (const Vector& row : kernel) ASSERT_EQ(row.size(), cols - rank);
    if (rank < cols) {
      for (const Vector& row : product(a, kernel)) EXPECT_TRUE(is_zero(row));
      // Being mapped to zero is not enough, since repeated or zero columns would pass that too.
      // Full column rank shows that they form a basis.
      EXPECT_EQ(rank_of(kernel), cols - rank);
    }
    Matrix augmented = a;
    for (std::size_t i = 0; i < rows; ++i) augmented[i].push_back(b[i]);
    // The system has a solution exactly when adding the right-hand side as a column does not raise
    // the rank.
    bool consistent = rank_of(augmented) == rank;
    if (consistent) {
      ASSERT_TRUE(answer.get("solution").is_array());
      EXPECT_TRUE(multiply(a, vector_of(answer["solution"])) == b);
    } else {
      ASSERT_TRUE(answer.get("obstruction").is_array());
      Vector y = vector_of(answer["obstruction"]);
      // A `y` with yᵀA = 0 and y·b ≠ 0 proves that there is no solution, because Ax = b would
      // force y·b = 0.
      EXPECT_TRUE(is_zero(multiply(transpose(a), y)));
      EXPECT_NE(dot(y, b).sign(), 0);
    }
    // A solution of the system is verified; a perturbed one is not.
    if (consistent) {
      Vector x = vector_of(answer["solution"]);
      json::Value verified = answer_of("witness_check", "{\"matrix\":" + text_of(a) + ",\"witness\":" + text_of(x) +
                                                            ",\"kind\":\"solution\",\"rhs\":" + text_of(b) + "}");
      EXPECT_EQ(verified["verified"], json::Value(true));
      x[0] = x[0] + Q(1);
      // Adding 1 to the first unknown changes Ax by the first column of A. If that column is zero,
      // the changed vector still solves the system, so the expected verdict is computed instead of
      // assumed false.
      bool still = multiply(a, x) == b;
      verified = answer_of("witness_check", "{\"matrix\":" + text_of(a) + ",\"witness\":" + text_of(x) +
                                                ",\"kind\":\"solution\",\"rhs\":" + text_of(b) + "}");
      EXPECT_EQ(verified["verified"], json::Value(still));
    }
  }
}

// The block-diagonal D of the answer: its inertia counted block by block.
struct Counts {
  std::size_t positive = 0, negative = 0, zero = 0;
};

Counts counts_of(const Matrix& d) {
  Counts counts;
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (d[k][k].sign() > 0) {
      ++counts.positive;
    } else if (d[k][k].sign() < 0) {
      ++counts.negative;
    } else if (k + 1 < d.size() && d[k][k + 1].sign() != 0) {
      // A block with a zero first diagonal entry and off-diagonal entry c has determinant -c², so
      // it has one eigenvalue of each sign, whatever its other diagonal entry. For example, (0, 3;
      // 3, 0) has eigenvalues 3 and -3. The extra step of `k` passes over the block's second row.
      ++counts.positive;
      ++counts.negative;
      ++k;
    } else {
      ++counts.zero;
    }
  }
  return counts;
}

TEST(OperationsAgainstGmp, Inertia) {
  Random random(77);
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t order = 1 + random.below(6);
    Matrix a = random.symmetric(order, static_cast<std::size_t>(random.below(static_cast<int>(order) + 1)));
    // Zero diagonals force pair pivots.
    if (random.below(3) == 0) {
      for (std::size_t i = 0; i < order; ++i) a[i][i] = Q();
    }
    std::string arguments = "{\"matrix\":" + text_of(a) + "}";
    json::Value answer = answer_of("inertia", arguments);
    if (!answer.is_object()) return;
    SCOPED_TRACE(arguments);

    Matrix lower = matrix_of(answer["lower"]);
    Matrix d = matrix_of(answer["block_diagonal"]);
    const json::Array& permutation = *answer["permutation"].as_array();
    ASSERT_EQ(permutation.size(), order);
    Matrix permuted(order, Vector(order));
    for (std::size_t i = 0; i < order; ++i) {
      // Entry i of the permutation names the original row placed at position i: with (2, 0, 1),
      // row 0 comes from row 2 of `a`. Columns move the same way, which keeps the matrix
      // symmetric.
      for (std::size_t j = 0; j < order; ++j) permuted[i][j] = a[count_of(permutation[i])][count_of(permutation[j])];
    }
    EXPECT_TRUE(product(product(lower, d), transpose(lower)) == permuted);
    for (std::size_t i = 0; i < order; ++i) {
      // A unit lower triangular factor is invertible, so by Sylvester's law of inertia the signs
      // counted in D are those of the input matrix.
      EXPECT_TRUE(lower[i][i] == Q(1));
      for (std::size_t j = i + 1; j < order; ++j) EXPECT_EQ(lower[i][j].sign(), 0);
    }
    Counts counts = counts_of(d);
    EXPECT_EQ(count_of(answer["positive"]), counts.positive);
    EXPECT_EQ(count_of(answer["negative"]), counts.negative);
    EXPECT_EQ(count_of(answer["zero"]), counts.zero);
    // The rank is computed afresh because clearing the diagonal may have changed the one requested
    // from the generator.
    EXPECT_EQ(counts.positive + counts.negative, rank_of(a));
  }
}

TEST(OperationsAgainstGmp, Schur) {
  Random random(4242);
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t order = 1 + random.below(5);
    Matrix a = random.symmetric(order, static_cast<std::size_t>(random.below(static_cast<int>(order) + 1)));
    Vector b = random.vector(order);
    Q corner = random.entry();
    std::string arguments = "{\"matrix\":" + text_of(a) + ",\"coupling\":" + text_of(b) + ",\"corner\":\"" +
                            corner.text() + "\"}";
    json::Value answer = answer_of("schur", arguments);
    if (!answer.is_object()) return;
    SCOPED_TRACE(arguments);

    std::size_t rank = rank_of(a);
    EXPECT_EQ(count_of(answer["rank"]), rank);
    Matrix augmented = a;
    for (std::size_t i = 0; i < order; ++i) augmented[i].push_back(b[i]);
    // Regular means that the coupling lies in the column space of `a`, tested by the same rank
    // comparison as in the linear test.
    bool regular = rank_of(augmented) == rank;
    EXPECT_EQ(*answer["case"].as_string(), regular ? "regular" : "resonant");
    Matrix full = a;
    for (std::size_t i = 0; i < order; ++i) full[i].push_back(b[i]);
    // Completes the bordered matrix: `a` with the coupling as last column and last row, and the
    // corner where they meet.
    full.push_back(b);
    full.back().push_back(corner);
    if (regular) {
      Vector x = vector_of(answer["response"]);
      EXPECT_TRUE(multiply(a, x) == b);
      // The canonical response is orthogonal to the kernel: it lies in the row space.
      Matrix with_x = a;
      with_x.push_back(x);
      EXPECT_EQ(rank_of(with_x), rank);
      EXPECT_EQ(answer["range_coordinates"].as_array()->size(), rank);
      Q scalar = corner - dot(b, x);
      EXPECT_TRUE(Q(*answer["scalar"].as_string()) == scalar);
      // With w = (-x, 1) the bordered form equals corner - b·x, so a negative scalar gives a
      // witness directly. For a = (2), b = (2) and corner 1/2, x is 1 and the scalar is -3/2. A
      // scalar of zero or more must give no witness, even when `a` itself is indefinite.
      EXPECT_EQ(answer.get("witness").is_null(), scalar.sign() >= 0);
    } else {
      Vector y = vector_of(answer["obstruction"]);
      // `a` is symmetric, so no transpose is needed to test the obstruction from the left.
      EXPECT_TRUE(is_zero(multiply(a, y)));
      EXPECT_NE(dot(y, b).sign(), 0);
      // A witness must exist here: for w = (ty, 1) the energy is 2t(y·b) + corner, which a
      // suitable t makes negative whatever the corner is.
      EXPECT_TRUE(answer.get("witness").is_array());
    }
    if (answer.get("witness").is_array()) {
      Vector w = vector_of(answer["witness"]);
      Q energy(*answer["energy"].as_string());
      // The energy is recomputed from the full bordered matrix, so a witness from either case
      // faces the same test.
      EXPECT_TRUE(dot(w, multiply(full, w)) == energy);
      EXPECT_LT(energy.sign(), 0);
    }
  }
}

TEST(OperationsAgainstGmp, Gram) {
  Random random(5);
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t length = 1 + random.below(8);
    Vector x = random.vector(length);
    // One trial in four, on average, repeats `x` as `y`, which makes the determinant zero and
    // covers the dependent case.
    Vector y = random.below(4) ? random.vector(length) : x;
    Q weight = random.entry();
    std::string arguments =
        "{\"x\":" + text_of(x) + ",\"y\":" + text_of(y) + ",\"weight\":\"" + weight.text() + "\"}";
    json::Value answer = answer_of("gram", arguments);
    if (!answer.is_object()) return;
    SCOPED_TRACE(arguments);

    Q aa = dot(x, x), ab = dot(x, y), bb = dot(y, y);
    Q determinant = aa * bb - ab * ab;
    EXPECT_TRUE(Q(*answer["gram"]["aa"].as_string()) == aa);
    EXPECT_TRUE(Q(*answer["gram"]["ab"].as_string()) == ab);
    EXPECT_TRUE(Q(*answer["gram"]["bb"].as_string()) == bb);
    EXPECT_TRUE(Q(*answer["determinant"].as_string()) == determinant);
    Vector z = vector_of(answer["direction"]);
    // The direction must be orthogonal to `x` and meet `y` in exactly the determinant. For x = (1,
    // 0) and y = (1, 2) the products are 1, 1 and 5, the determinant is 4, and z = (0, 2)
    // satisfies both.
    EXPECT_EQ(dot(x, z).sign(), 0);
    EXPECT_TRUE(dot(y, z) == determinant);
    Q energy = Q() - weight * determinant * determinant;
    EXPECT_TRUE(Q(*answer["energy"].as_string()) == energy);
    // The determinant is never negative, by the Cauchy-Schwarz inequality, so its sign only tells
    // independent vectors from dependent ones. With a positive weight, independence is exactly
    // what makes the energy above negative.
    EXPECT_EQ(answer["strict_negative"], json::Value(weight.sign() > 0 && determinant.sign() > 0));
  }
}

}  // namespace
}  // namespace quorvatrine
