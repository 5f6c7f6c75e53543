// Argument readers of the "core_ops" operations and the output forms of
// their results.
//
// Readers are strict and bounded: an exact rational is accepted only as a
// safe JSON integer (magnitude below 2^53) or in its one canonical text, every
// list has an inclusive length limit checked before its elements are read,
// and the first failure ends the read with that failure alone. A missing
// argument reads as JSON null and so fails like one of the wrong type.
//
// Results write every rational as a JSON string in Rational128's text form
// ("3", "-1/2"), vectors as arrays of such strings and matrices as arrays of
// rows; counts and indices are JSON integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core_ops/errors.hpp"
#include "json.hpp"
#include "piecewise.hpp"
#include "rational.hpp"
#include "wide.hpp"

namespace quorvatrine {

// An owned matrix argument of 1 to 24 rows and columns, row-major.
struct ParsedMatrix {
  std::vector<Rational128> entries;
  std::size_t rows = 0;
  std::size_t cols = 0;
};

namespace core_ops {

// The largest number of rows, columns and vector entries an argument may have.
inline constexpr std::size_t MAX_ORDER = 24;

// The largest number of entries of a list of narrow (64-bit) rationals.
inline constexpr std::size_t MAX_NARROW_LIST = 256;

// A safe JSON integer n as n/1, or a string whose text is exactly the
// canonical text of the fraction it denotes.
Result<Rational128, OperationError> parse_exact_rational(const json::Value& value);

// A JSON number written in plain decimal digits, at most `limit`.
Result<std::uint64_t, OperationError> parse_bounded_nonnegative(const json::Value& value, std::uint64_t limit);

// The array itself when `value` is an array of at most `limit` elements:
// "expected list", then "list exceeds <limit> entries".
Result<const json::Array*, OperationError> expect_list(const json::Value& value, std::size_t limit);

// Reads one element of a list.
template <class T>
using ItemReader = Result<T, OperationError> (*)(const json::Value&);

// Every element of an already checked array read by `read`, in order; the
// first failure ends the list.
template <class T>
Result<std::vector<T>, OperationError> read_items(const json::Array& items, ItemReader<T> read) {
  std::vector<T> values;
  values.reserve(items.size());
  for (const json::Value& item : items) {
    T one = QUORVATRINE_TRY(read(item));
    values.push_back(std::move(one));
  }
  return values;
}

// expect_list, then read_items.
template <class T>
Result<std::vector<T>, OperationError> parse_list(const json::Value& value, std::size_t limit, ItemReader<T> read) {
  const json::Array* items = QUORVATRINE_TRY(expect_list(value, limit));
  return read_items(*items, read);
}

// A non-empty list of at most `limit` rationals: the list checks, then the
// elements, then "empty vector".
Result<std::vector<Rational128>, OperationError> parse_rational_list(const json::Value& value, std::size_t limit);

// An exact rational as parse_exact_rational reads it, whose numerator and
// denominator both fit signed 64 bits; else IntegerConversionError.
Result<Rational, OperationError> parse_narrow_rational(const json::Value& value);

// A non-empty list of at most MAX_NARROW_LIST narrow rationals: "expected
// list", "list exceeds 256 entries" (before any element is read), "empty
// vector", then each element in order.
Result<std::vector<Rational>, OperationError> parse_narrow_rational_list(const json::Value& value);

// Interpolation nodes with a multiplicity each, and the multiplicities' sum.
struct NodesWithMultiplicities {
  std::vector<Rational128> nodes;
  std::vector<std::uint64_t> multiplicities;
  std::uint64_t conditions = 0;
};

// "nodes" (1 to 24 rationals), then "multiplicities" (up to 24 integers of 0
// to 24 each), then "sum of multiplicities exceeds 24". Whether the counts
// agree and every multiplicity is positive is left to the library.
Result<NodesWithMultiplicities, OperationError> parse_nodes_with_multiplicities(const json::Object& arguments);

// The largest number of cells of a piecewise polynomial argument; it has one
// knot more.
inline constexpr std::size_t MAX_CELLS = 24;
inline constexpr std::size_t MAX_KNOTS = MAX_CELLS + 1;

// An owned piecewise polynomial argument and the cell views that its library
// view borrows. A move keeps the views valid, since the cells' storage stays
// where it is; a copy would not, so there is none.
struct ParsedCells {
  ParsedCells() = default;
  ParsedCells(ParsedCells&&) = default;
  ParsedCells& operator=(ParsedCells&&) = default;

  std::vector<Rational128> knots;
  std::vector<std::vector<Rational128>> cells;
  std::vector<std::span<const Rational128>> cell_views;

  Result<piecewise::PolynomialCells, WideError> view() const {
    return piecewise::PolynomialCells::create(knots, cell_views);
  }
};

// {"knots": 1 to 25 rationals, "cells": up to 24 lists of 1 to 24
// rationals}, read in that order; a value that is no object reads both keys
// as null. An empty "cells" is left for the library to refuse.
Result<ParsedCells, OperationError> parse_polynomial_cells(const json::Value& value);

// A matrix of 1 to 24 rows of 1 to 24 rationals, rows of equal length. The
// shape of a row is tested only after every entry of the rows above it.
Result<ParsedMatrix, OperationError> parse_rational_matrix(const json::Value& value);

// Element readers.
Result<Rational128, OperationError> read_rational_item(const json::Value& value);
Result<std::vector<Rational128>, OperationError> read_rational_list_item(const json::Value& value);
Result<Rational, OperationError> read_narrow_rational_item(const json::Value& value);
// An index 0 to 23.
Result<std::size_t, OperationError> read_index_item(const json::Value& value);
// A multiplicity 0 to 24.
Result<std::uint64_t, OperationError> read_multiplicity_item(const json::Value& value);

// The matrix viewed row-major, not transposed.
Result<Rational128Matrix, WideError> matrix_view(const ParsedMatrix& matrix);

// The text of a rational as a JSON string.
json::Value rational_text(const Rational128& value);
// A vector as a JSON array of rational strings.
json::Array rational_texts(std::span<const Rational128> values);
// A narrow rational in Rational128's text form: "2", "-1/2", "0" (not
// Rational's own "2/1").
std::string narrow_rational_text(Rational value);
// Narrow rationals as a JSON array of such strings.
json::Array narrow_rational_texts(std::span<const Rational> values);
// Indices as a JSON array of integers.
json::Array index_list(std::span<const std::size_t> indices);
// Rows first_row up to end_row of a row-major matrix of `width` columns, each
// as an array of rational strings; an index product that overflows or a row
// beyond the entries is an internal fault.
json::Array matrix_rows_text(std::span<const Rational128> entries, std::size_t width, std::size_t first_row,
                             std::size_t end_row);

}  // namespace core_ops
}  // namespace quorvatrine
