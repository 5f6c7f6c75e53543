/*
 * Holds the five arrays of a Smith certificate and moves them between JSON, the library's
 * constructor and its verifier. The arrays are filled either by the constructor through scratch()
 * or by read_smith_certificate, and view() then presents them as matrices to be verified. Only
 * shapes are checked here, so a SmithBuffers that was read or viewed without error is not yet a
 * proven certificate. Matrices are stored row after row in flat vectors.
 */
#include "profiles/lattice_certificates.hpp"

#include <algorithm>

namespace quorvatrine::profiles {

using integer_lattice::IntegerMatrix;

// Gives the constructor storage of the right size. For m = 2 and n = 3 the left pair has 4 entries
// each, the right pair 9 each, and the diagonal 2.
SmithBuffers SmithBuffers::zeroed(std::size_t m, std::size_t n) {
  return SmithBuffers{m, n, std::vector<i128>(m * m), std::vector<i128>(m * m), std::vector<i128>(n * n),
                      std::vector<i128>(n * n), std::vector<i128>(std::min(m, n))};
}

// Lends the vectors for writing, so the constructor's results land in this object, where view()
// and the writer find them.
integer_lattice::SmithScratch SmithBuffers::scratch() {
  return integer_lattice::SmithScratch{left, left_inverse, right, right_inverse, diagonal};
}

// Take the view after the vectors have their final contents, and keep this object alive and
// unresized while it is in use.
Read<integer_lattice::SmithCertificate> SmithBuffers::view() const {
  IntegerMatrix u = QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(left, m, m)));
  IntegerMatrix u_inverse = QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(left_inverse, m, m)));
  IntegerMatrix v = QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(right, n, n)));
  IntegerMatrix v_inverse = QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(right_inverse, n, n)));
  return integer_lattice::SmithCertificate{u, u_inverse, v, v_inverse, diagonal};
}

// The matrix is parsed before its shape is compared, so a malformed entry is reported rather than
// a wrong shape. The explicit move is needed because a member of a local variable is not moved
// implicitly on return.
Read<std::vector<i128>> read_certificate_matrix(const json::Value& value, std::size_t rows, std::size_t cols) {
  ProfileMatrix<i128> matrix = QUORVATRINE_TRY(read_integer_matrix(value));
  if (matrix.rows != rows || matrix.cols != cols) return fail(std::string("wrong certificate matrix shape"));
  return std::move(matrix.entries);
}

// m and n come from the matrix being certified, not from the JSON, so a certificate made for
// another shape fails here.
Read<SmithBuffers> read_smith_certificate(const json::Value& certificate, std::size_t m, std::size_t n) {
  SmithBuffers buffers;
  buffers.m = m;
  buffers.n = n;
  buffers.left = QUORVATRINE_TRY(read_certificate_matrix(certificate["left"], m, m));
  buffers.left_inverse = QUORVATRINE_TRY(read_certificate_matrix(certificate["left_inverse"], m, m));
  buffers.right = QUORVATRINE_TRY(read_certificate_matrix(certificate["right"], n, n));
  buffers.right_inverse = QUORVATRINE_TRY(read_certificate_matrix(certificate["right_inverse"], n, n));
  const std::size_t order = std::min(m, n);
  buffers.diagonal = QUORVATRINE_TRY(read_integer_list(certificate["diagonal"], order, order));
  return buffers;
}

json::Value write_integer(i128 value) { return json::Value(int128::to_decimal(value)); }
json::Value write_unsigned(u128 value) { return json::Value(int128::to_decimal(value)); }

json::Value write_integer_list(std::span<const i128> entries) {
  json::Array items;
  items.reserve(entries.size());
  for (i128 entry : entries) items.push_back(write_integer(entry));
  return json::Value(std::move(items));
}

// Row i starts at entry i * cols: with 3 columns, row 1 is entries 3 to 5. The span must hold at
// least rows * cols entries, since subspan is given no other bound.
json::Value write_integer_matrix(std::span<const i128> entries, std::size_t rows, std::size_t cols) {
  json::Array out;
  out.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) out.push_back(write_integer_list(entries.subspan(i * cols, cols)));
  return json::Value(std::move(out));
}

// Uses the same five keys and shapes that read_smith_certificate expects. Keep the two in step.
json::Value write_smith_certificate(const SmithBuffers& buffers) {
  json::Object object;
  object.set("left", write_integer_matrix(buffers.left, buffers.m, buffers.m));
  object.set("left_inverse", write_integer_matrix(buffers.left_inverse, buffers.m, buffers.m));
  object.set("right", write_integer_matrix(buffers.right, buffers.n, buffers.n));
  object.set("right_inverse", write_integer_matrix(buffers.right_inverse, buffers.n, buffers.n));
  object.set("diagonal", write_integer_list(buffers.diagonal));
  return json::Value(std::move(object));
}

// The result refers to the entries of `matrix`, which must outlive it.
Read<IntegerMatrix> integer_view(const ProfileMatrix<i128>& matrix) {
  return lattice_library(IntegerMatrix::create(matrix.entries, matrix.rows, matrix.cols));
}

}  // namespace quorvatrine::profiles
