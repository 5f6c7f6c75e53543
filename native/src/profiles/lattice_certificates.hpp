// Owned Smith certificate storage of the lattice operations, with its
// reader and writer, and the integer matrix forms they share.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "integer_lattice/lattice.hpp"
#include "json.hpp"
#include "profiles/codec.hpp"

namespace quorvatrine::profiles {

// The work limit of every lattice construction.
inline constexpr std::uint64_t LATTICE_WORK_LIMIT = 10000;

// The library's value, or its error's debug text as the failure.
template <class T, class E>
Read<T> lattice_library(Result<T, E> answer) {
  if (!answer) return fail(debug_message(answer.error()));
  return std::move(answer).value();
}
template <class E>
Read<Unit> lattice_library(Result<void, E> answer) {
  if (!answer) return fail(debug_message(answer.error()));
  return Unit{};
}

// Storage behind a Smith certificate of an m x n matrix.
struct SmithBuffers {
  std::size_t m = 0;
  std::size_t n = 0;
  std::vector<i128> left, left_inverse, right, right_inverse, diagonal;

  static SmithBuffers zeroed(std::size_t m, std::size_t n);
  integer_lattice::SmithScratch scratch();
  Read<integer_lattice::SmithCertificate> view() const;
};

// An integer matrix of exactly rows x cols, else
// "wrong certificate matrix shape".
Read<std::vector<i128>> read_certificate_matrix(const json::Value& value, std::size_t rows, std::size_t cols);

// "left", "left_inverse" (m x m), "right", "right_inverse" (n x n), then
// "diagonal" of exactly min(m, n) integers; the first failure wins.
Read<SmithBuffers> read_smith_certificate(const json::Value& certificate, std::size_t m, std::size_t n);

json::Value write_smith_certificate(const SmithBuffers& buffers);

json::Value write_integer(i128 value);
json::Value write_unsigned(u128 value);
json::Value write_integer_list(std::span<const i128> entries);
// `rows` rows of `cols` decimal texts (empty rows when cols is 0).
json::Value write_integer_matrix(std::span<const i128> entries, std::size_t rows, std::size_t cols);

// The view of an owned matrix argument; a LatticeError becomes its name.
Read<integer_lattice::IntegerMatrix> integer_view(const ProfileMatrix<i128>& matrix);

}  // namespace quorvatrine::profiles
