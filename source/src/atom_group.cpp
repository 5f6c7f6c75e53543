/*
 * Sorts the atoms so that equal coordinates become neighbours, then sums each run and compacts the
 * results into the front of the same span.
 */
#include "atom_group.hpp"

#include <algorithm>

namespace quorvatrine::atom_group {
namespace {

using signed_atoms::Atom;

bool ascending(const Atom& a, const Atom& b) {
  auto order = a.coordinate <=> b.coordinate;
  if (order != 0) return order < 0;
  return a.mass < b.mass;
}

Result<Rational128, WideError> balanced_sum(std::span<const Atom> run) {
  Rational128 sum = Rational128::ZERO;
  std::size_t front = 0;
  std::size_t back = run.size();
  while (front < back) {
    // The sum's sign picks the end to take from. Masses -5, 2, 4 are added as -5, 4, 2, with
    // partial sums -5, -1, 1. A sum of exactly zero takes from the front.
    const Atom& next = sum < Rational128::ZERO ? run[--back] : run[front++];
    sum = QUORVATRINE_TRY(sum.checked_add(next.mass));
  }
  return sum;
}

}  // namespace

Result<std::size_t, WideError> group_into(std::span<Atom> atoms) {
  std::sort(atoms.begin(), atoms.end(), ascending);
  std::size_t written = 0;
  std::size_t start = 0;
  while (start < atoms.size()) {
    std::size_t end = start + 1;
    while (end < atoms.size() && atoms[end].coordinate == atoms[start].coordinate) ++end;
    Rational128 sum = QUORVATRINE_TRY(balanced_sum(std::span<const Atom>(atoms).subspan(start, end - start)));
    // written <= start: the write lands at or before the run just read.
    if (!sum.is_zero()) atoms[written++] = Atom{atoms[start].coordinate, sum};
    start = end;
  }
  return written;
}

}  // namespace quorvatrine::atom_group
