/*
 * Builds sequences that carry 1 at a free point and, at the anchors 1..4, the values that cancel
 * four moments of one parity. build_moment_basis_into gets each row in closed form from
 * anchor_values and then has moments_vanish sum the moments directly as an independent test. Both
 * use point_weight, which turns the moments of either parity into sums over powers of j².
 * check_parity_sequence works afterwards on two finished bases.
 */
#include "moment_space.hpp"

#include "support/int128.hpp"

namespace quorvatrine::moment_space {
namespace {

constexpr std::size_t ANCHOR_COUNT = 4;
constexpr std::size_t MAX_DEGREE = std::size_t{1} << 63;

// k² as a signed 128-bit integer; Overflow from 2^127 on, which a machine
// word can reach.
Result<i128, WideError> square(std::size_t k) {
  auto value = int128::mul(static_cast<i128>(k), static_cast<i128>(k));
  if (!value) return fail(WideError::Overflow);
  return *value;
}

// The point weight w(j) of the moment sums.
i128 point_weight(Parity parity, std::size_t point) {
  // The factor j turns (j²)^e into the odd power j^(2e + 1), and the 2 counts the mirrored point.
  // In the even case the point 0 has no mirror image and counts once.
  if (parity == Parity::Odd) return 2 * static_cast<i128>(point);
  return point == 0 ? 1 : 2;
}

std::size_t row_count(std::size_t degree, Parity parity) {
  // Comparing before subtracting gives small degrees no rows instead of a wrapped count; degree 10
  // gives 7 rows for Even and 6 for Odd.
  std::size_t anchors_and_skipped = parity == Parity::Even ? 3 : 4;
  return degree > anchors_and_skipped ? degree - anchors_and_skipped : 0;
}

// c_a(n) for the anchors a = 1..4 of the free point n.
Result<AnchorRow, WideError> anchor_values(Parity parity, std::size_t point) {
  i128 point_square = QUORVATRINE_TRY(square(point));
  AnchorRow values;
  // The product over m is the Lagrange polynomial of the nodes 1, 4, 9, 16 taken at n², which
  // reproduces the powers (n²)^e for e up to 3. Scaled by −w(n)/w(a), the anchors cancel the free
  // point. For Even, n = 5 and a = 4: −(24/15)·(21/12)·(16/7) = −32/5.
  for (std::size_t a = 1; a <= ANCHOR_COUNT; ++a) {
    i128 anchor_square = static_cast<i128>(a * a);
    Rational128 value =
        QUORVATRINE_TRY(Rational128::create(-point_weight(parity, point), point_weight(parity, a)));
    for (std::size_t m = 1; m <= ANCHOR_COUNT; ++m) {
      // The factor m = a would divide by zero.
      if (m == a) continue;
      i128 node = static_cast<i128>(m * m);
      value = QUORVATRINE_TRY(value.checked_mul(Rational128::from_integer(point_square - node)));
      value = QUORVATRINE_TRY(value.checked_div(Rational128::from_integer(anchor_square - node)));
    }
    values[a - 1] = value;
  }
  return values;
}

// Whether the moments of orders 2e (+1 when odd), e = 0..3, of the row's
// sequence vanish: the anchors with their values, then the free point with 1.
Result<bool, WideError> moments_vanish(Parity parity, std::size_t point, const AnchorRow& values) {
  std::array<Rational128, 4> sums{};
  auto add_point = [&](std::size_t at, const Rational128& value) -> Result<void, WideError> {
    Rational128 point_square = Rational128::from_integer(QUORVATRINE_TRY(square(at)));
    Rational128 term = QUORVATRINE_TRY(value.checked_mul(Rational128::from_integer(point_weight(parity, at))));
    for (std::size_t e = 0; e < sums.size(); ++e) {
      sums[e] = QUORVATRINE_TRY(sums[e].checked_add(term));
      // The next power only when an order is left to sum.
      if (e + 1 < sums.size()) term = QUORVATRINE_TRY(term.checked_mul(point_square));
    }
    return {};
  };
  for (std::size_t a = 1; a <= ANCHOR_COUNT; ++a) QUORVATRINE_TRY(add_point(a, values[a - 1]));
  QUORVATRINE_TRY(add_point(point, Rational128::ONE));
  for (const Rational128& sum : sums) {
    if (!sum.is_zero()) return false;
  }
  return true;
}

}  // namespace

Result<MomentBasis, WideError> build_moment_basis_into(std::size_t degree, Parity parity,
                                                        std::span<AnchorRow> rows) {
  if (degree >= MAX_DEGREE) return fail(WideError::Overflow);
  // The span must match exactly, since its length becomes the number of basis rows.
  if (rows.size() != row_count(degree, parity)) return fail(WideError::DimensionMismatch);
  MomentBasis basis{rows, degree, parity};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::size_t point = basis.point(r);
    rows[r] = QUORVATRINE_TRY(anchor_values(parity, point));
    // The arithmetic is exact, so any nonzero sum rejects the row; rows already written stay in
    // the caller's storage.
    if (!QUORVATRINE_TRY(moments_vanish(parity, point, rows[r]))) return fail(WideError::InvalidDomain);
  }
  return basis;
}

Result<Rational128, WideError> shifted_square(const Rational128& s, std::size_t k) {
  Rational128 k_square = Rational128::from_integer(QUORVATRINE_TRY(square(k)));
  if (s.is_zero()) return k_square;
  if (k == 0) return s;
  return s.checked_add(k_square);
}

Result<bool, WideError> check_parity_sequence(const MomentBasis& even, const MomentBasis& odd) {
  // Bases that cannot be compared are an error, while false means that comparable ones disagree.
  if (even.parity != Parity::Even || odd.parity != Parity::Odd || even.degree < 4 || even.degree != odd.degree) {
    return fail(WideError::InvalidDomain);
  }
  if (even.dimension() == 0 || even.dimension() != odd.dimension() + 1) return false;
  for (std::size_t i = 0; i < odd.dimension(); ++i) {
    auto n = Rational128::from_integer(static_cast<i128>(odd.point(i)));
    for (std::size_t a = 1; a <= ANCHOR_COUNT; ++a) {
      auto anchor = Rational128::from_integer(static_cast<i128>(a));
      // The odd weights add a factor n/a to the even anchor value, so a·odd = n·even;
      // cross-multiplying avoids a division. For n = 5 and a = 4, 4·(−8) = 5·(−32/5). Even has one
      // extra row at the front, hence the index i + 1.
      Rational128 odd_side = QUORVATRINE_TRY(anchor.checked_mul(odd.rows[i][a - 1]));
      Rational128 even_side = QUORVATRINE_TRY(n.checked_mul(even.rows[i + 1][a - 1]));
      if (odd_side != even_side) return false;
    }
  }
  return true;
}

}  // namespace quorvatrine::moment_space
