#include "finite_combinatorics/mobius_cells.hpp"

#include <algorithm>
#include <numeric>

#include "mobius.hpp"

namespace quorvatrine::finite_combinatorics {

Result<MobiusPlan, WideError> MobiusPlan::create(std::uint64_t height, std::uint32_t p, std::uint32_t q) {
  const bool power_of_two = (height & (height - 1)) == 0;
  if (height < 4 || height > 4096 || !power_of_two || q >= p ||
      4 * static_cast<std::uint64_t>(p) > 5 * static_cast<std::uint64_t>(q)) {
    return fail(WideError::InvalidDomain);
  }
  // (h - 1)^2 p < 2^24 * 2^32, and p > q >= 1 keeps the numerator positive.
  const std::uint64_t sieve_length = ((height - 1) * (height - 1) * p - 1) / q;
  return MobiusPlan{height, sieve_length, p, q};
}

std::uint64_t MobiusPlan::payload_bytes() const { return 8 * height + sieve_length; }

std::uint64_t MobiusPlan::work_bound() const {
  const auto bits = static_cast<std::uint64_t>(int128::bit_length(sieve_length));
  return sieve_length * (2 * bits + 2) + 2 * height;
}

Result<void, WideError> MobiusPlan::sieve_cells(std::span<std::int8_t> mu, std::span<std::int64_t> cells) const {
  if (mu.size() != sieve_length || cells.size() != height) return fail(WideError::DimensionMismatch);
  mobius::mobius_table(mu);
  std::fill(cells.begin(), cells.end(), std::int64_t{0});
  auto upper_end = [&](std::uint64_t k) { return (static_cast<std::uint64_t>(p) * k * k - 1) / q; };
  // Lower ends i^2 and upper ends c_k both increase strictly with their
  // cursor, so each cell is met once from each side in this single pass.
  // The Mertens sum is only read at those ends, so the pass goes from one
  // end to the next, adding up the run of the table between them at once.
  std::uint64_t i = 1;
  std::uint64_t k = 1;
  std::uint64_t c_k = upper_end(k);
  auto summed = mu.begin();  // mertens = M(summed - mu.begin())
  std::int64_t mertens = 0;
  while (i < height || k < height) {
    const std::uint64_t next = i < height && (k >= height || i * i <= c_k) ? i * i : c_k;
    auto end = mu.begin() + static_cast<std::ptrdiff_t>(next);
    mertens = std::accumulate(summed, end, mertens);
    summed = end;
    if (i < height && next == i * i) {
      cells[i] -= mertens;
      ++i;
    }
    if (k < height && next == c_k) {
      cells[k] += mertens;
      ++k;
      c_k = upper_end(k);
    }
  }
  return {};
}

Result<bool, WideError> interlaces(std::span<const Rational128> x, std::span<const Rational128> y) {
  if (x.size() != y.size()) return fail(WideError::DimensionMismatch);
  auto increases = [](std::span<const Rational128> values) {
    return std::adjacent_find(values.begin(), values.end(),
                              [](const Rational128& a, const Rational128& b) { return a < b; }) != values.end();
  };
  if (increases(x) || increases(y)) return fail(WideError::InvalidDomain);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!(x[i] > y[i])) return false;
    if (i + 1 < x.size() && !(y[i] >= x[i + 1])) return false;
  }
  return true;
}

}  // namespace quorvatrine::finite_combinatorics
