/*
 * Works on pole data in exact rationals, where overflow comes back as an error and results are not
 * rounded. One routine fills a Gram matrix from Cauchy factors, and its checker derives the same
 * entries another way, from resolvent values. Pole terms are first merged by
 * group_pole_terms_into, and the groups then feed rational_pole_jets. The isolation search picks a
 * height on a vertical line, nudges it until one point is strictly nearest and sizes a disk
 * between that point and the next obstacle. The search and verify_isolation share one disk test,
 * so they accept by the same conditions.
 */
#include "atomic_spectral.hpp"

#include <algorithm>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {
namespace atomic_spectral {

std::string AtomicError::message() const {
  switch (kind()) {
    case Kind::UnorderedOrRepeatedPoles:
      return "group atoms in strictly increasing pole order";
    case Kind::NegativeStieltjesWeight:
      return "Stieltjes weights must be nonnegative";
    case Kind::Spectral:
      return spectral_error().message();
    case Kind::Arithmetic:
      return arithmetic_error().message();
    case Kind::Inertia:
      return inertia_error().message();
  }
  throw InternalFault("unknown AtomicError");
}

// Three kinds carry an index and any other kind throws, so a caller has to look at kind() first,
// as message() does.
std::uint64_t PoleError::index() const {
  switch (kind()) {
    case Kind::ZeroOrder:
      return get<Kind::ZeroOrder>().index;
    case Kind::PointNotLeft:
      return get<Kind::PointNotLeft>().index;
    case Kind::DuplicatePoint:
      return get<Kind::DuplicatePoint>().index;
    default:
      throw InternalFault("PoleError without an index");
  }
}

std::string PoleError::message() const {
  switch (kind()) {
    case Kind::WorkspaceTooShort:
      return "higher pole workspace is too short";
    case Kind::ZeroOrder:
      return "pole term " + std::to_string(index()) + " has zero order";
    case Kind::CenterAtPole:
      return "Taylor center is a surviving pole at " + to_string(center());
    case Kind::InvalidCenterInterval:
      return "the center interval must be strictly increasing";
    case Kind::NonPositiveRadiusCap:
      return "the radius cap must be positive";
    case Kind::PointNotLeft:
      return "pole point " + std::to_string(index()) + " is not left of the center line";
    case Kind::DuplicatePoint:
      return "pole point " + std::to_string(index()) + " duplicates an earlier point";
    case Kind::IsolationFailed:
      return "the supplied disk failed isolation checks";
    case Kind::Arithmetic:
      return arithmetic_error().message();
  }
  throw InternalFault("unknown PoleError");
}

}  // namespace atomic_spectral

Result<RealPoleTable, atomic_spectral::AtomicError> RealPoleTable::create(
    std::span<const signed_spectral::SpectralAtom> atoms) {
  using atomic_spectral::AtomicError;
  // Strict increase rules out repeated poles as well as disorder, and the bisection in
  // scan_samples depends on it. Tables with no atom or one atom pass without a comparison.
  for (std::size_t e = 1; e < atoms.size(); ++e) {
    if (!(atoms[e - 1].pole < atoms[e].pole)) return fail(AtomicError::unordered_or_repeated_poles());
  }
  return RealPoleTable(atoms);
}

namespace atomic_spectral {
namespace {

using signed_spectral::SpectralAtom;
using signed_spectral::SpectralError;

// Overflow when rows·cols does not fit a size, DimensionMismatch when the
// slice holds another number of entries.
Result<void, AtomicError> expect_length(std::size_t rows, std::size_t cols, std::size_t length) {
  auto product = sizes::product(rows, cols);
  if (!product) return fail(AtomicError::arithmetic(WideError::Overflow));
  if (length != *product) return fail(AtomicError::arithmetic(WideError::DimensionMismatch));
  return {};
}

// ShiftAtPole for the first sample equal to a pole, found by bisection over
// the increasing poles; the error names the pole's position.
Result<void, AtomicError> scan_samples(const RealPoleTable& table, std::span<const Rational128> samples) {
  std::span<const SpectralAtom> atoms = table.atoms();
  for (const Rational128& sample : samples) {
    // This finds the first pole not below the sample. As the poles increase strictly, no other
    // position could hold an equal one.
    auto at = std::lower_bound(atoms.begin(), atoms.end(), sample,
                               [](const SpectralAtom& atom, const Rational128& s) { return atom.pole < s; });
    if (at != atoms.end() && at->pole == sample) {
      return fail(AtomicError::spectral(SpectralError::shift_at_pole(static_cast<std::uint64_t>(at - atoms.begin()))));
    }
  }
  return {};
}

// F(s) or F′(s) through the resolvent, its failure wrapped as Spectral.
Result<Rational128, AtomicError> resolvent(const RealPoleTable& table, const Rational128& shift, bool derivative) {
  return QUORVATRINE_TRY_AS(AtomicError::spectral, signed_spectral::evaluate_resolvent(table.atoms(), shift, derivative));
}

}  // namespace

// Entry (j, m) is the sum over atoms of residue / ((pole - s_j) * (pole - s_m)). Lengths and
// samples are checked before anything is written, but an overflow later on can leave scratch and
// output partly filled.
Result<void, AtomicError> signed_pick_gram_into(const RealPoleTable& table, std::span<const Rational128> samples,
                                                std::span<Rational128> output, std::span<Rational128> scratch) {
  const std::size_t n = samples.size();
  std::span<const SpectralAtom> atoms = table.atoms();
  QUORVATRINE_TRY(expect_length(n, n, output.size()));
  QUORVATRINE_TRY(expect_length(n, atoms.size(), scratch.size()));
  QUORVATRINE_TRY(scan_samples(table, samples));

  // Cauchy rows; checked_sub leaves the pole itself for a zero sample.
  for (std::size_t e = 0; e < atoms.size(); ++e) {
    for (std::size_t k = 0; k < n; ++k) {
      Rational128 gap = QUORVATRINE_TRY(atoms[e].pole.checked_sub(samples[k]));
      // Row e of scratch holds 1 / (pole - sample) for atom e, one column per sample. The gap
      // cannot be zero because scan_samples has already refused samples that sit on a pole.
      scratch[e * n + k] = QUORVATRINE_TRY(Rational128::ONE.checked_div(gap));
    }
  }

  if (atoms.empty()) {
    std::fill(output.begin(), output.end(), Rational128::ZERO);
    return {};
  }
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t m = j; m < n; ++m) {
      Rational128 entry = Rational128::ZERO;
      for (std::size_t e = 0; e < atoms.size(); ++e) {
        // An atom with zero residue adds nothing to an entry, yet a sample on its pole is still
        // refused, since the scan looks at poles alone.
        if (atoms[e].residue.is_zero()) continue;
        // A residue of 2 at pole 3 with samples 1 and 2 has factors 1/2 and 1, so it adds 2 * 1/2
        // * 1 = 1 to entry (0, 1).
        Rational128 scaled = QUORVATRINE_TRY(atoms[e].residue.checked_mul(scratch[e * n + j]));
        Rational128 term = QUORVATRINE_TRY(scaled.checked_mul(scratch[e * n + m]));
        entry = QUORVATRINE_TRY(entry.checked_add(term));
      }
      // The formula is symmetric in j and m, so the upper triangle is computed once and mirrored.
      output[j * n + m] = entry;
      output[m * n + j] = entry;
    }
  }
  return {};
}

// A wrong shape, an asymmetric matrix or a differing entry answers false, while a sample on a pole
// or an overflow is an error. The shape and symmetry tests come first, so a misshapen matrix gives
// false even when a sample is bad.
Result<bool, AtomicError> check_signed_pick_gram(const RealPoleTable& table, std::span<const Rational128> samples,
                                                 const Rational128Matrix& matrix) {
  const std::size_t n = samples.size();
  if (matrix.rows() != n || matrix.cols() != n) return false;
  if (!matrix.is_symmetric()) return false;
  QUORVATRINE_TRY(scan_samples(table, samples));
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t m = j; m < n; ++m) {
      std::optional<Rational128> entry = matrix.get(j, m);
      if (!entry) return false;
      Rational128 expected;
      // Equal samples would make the difference quotient divide by zero, so its limit, the
      // derivative, is used. The test compares values and not positions, which also covers
      // repeated samples off the diagonal.
      if (samples[j] == samples[m]) {
        expected = QUORVATRINE_TRY(resolvent(table, samples[j], true));
      } else {
        // checked_sub keeps the minuend for a zero subtrahend, as specified.
        Rational128 at_j = QUORVATRINE_TRY(resolvent(table, samples[j], false));
        Rational128 at_m = QUORVATRINE_TRY(resolvent(table, samples[m], false));
        Rational128 rise = QUORVATRINE_TRY(at_m.checked_sub(at_j));
        Rational128 run = QUORVATRINE_TRY(samples[m].checked_sub(samples[j]));
        // This is the slope of F between the two samples. For 2 / (3 - s) the values at 1 and 2
        // are 1 and 2, so the slope is 1, equal to 2 / ((3 - 1) * (3 - 2)).
        expected = QUORVATRINE_TRY(rise.checked_div(run));
      }
      if (*entry != expected) return false;
    }
  }
  return true;
}

// --- Higher-pole jets ---

Result<PoleGroups, PoleError> group_pole_terms_into(std::span<const PoleTerm> terms, std::span<PoleTerm> output) {
  // Both checks run before the copy, so these two failures leave output untouched. A longer output
  // is allowed, and its tail is not written.
  if (output.size() < terms.size()) return fail(PoleError::workspace_too_short());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (terms[i].order == 0) return fail(PoleError::zero_order(i));
  }
  std::span<PoleTerm> sorted = output.first(terms.size());
  std::copy(terms.begin(), terms.end(), sorted.begin());
  // Sorting by pole and order puts mergeable terms side by side. The coefficient as last key fixes
  // the order of additions, so the result and any overflow do not depend on the order of the
  // input.
  std::sort(sorted.begin(), sorted.end(), [](const PoleTerm& a, const PoleTerm& b) {
    if (a.pole != b.pole) return a.pole < b.pole;
    if (a.order != b.order) return a.order < b.order;
    return a.coefficient < b.coefficient;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // Kept groups never outnumber the terms already read, so a write lands at or before position
    // i. Coefficients that cancel to zero stay as groups, which rational_pole_jets passes over.
    if (kept > 0 && sorted[kept - 1].pole == sorted[i].pole && sorted[kept - 1].order == sorted[i].order) {
      sorted[kept - 1].coefficient = QUORVATRINE_TRY(sorted[kept - 1].coefficient.checked_add(sorted[i].coefficient));
    } else {
      sorted[kept++] = sorted[i];
    }
  }
  return PoleGroups{terms, sorted.first(kept)};
}

// Fills jets[n] with the nth Taylor coefficient at center of the sum of c / (pole - s)^k, without
// a factor of n!. With d = pole - center, a group starts at c / d^k and each next coefficient is
// the last one times (k + n) / ((n + 1) * d). For c = 1, k = 2, d = 2 this gives 1/4, 1/4, 3/16.
Result<void, PoleError> rational_pole_jets(const PoleGroups& groups, const Rational128& center,
                                           std::span<Rational128> jets) {
  // The scan over all groups comes before the fill, so a center on a live pole leaves jets
  // unchanged. A later overflow can leave partial sums in it.
  for (const PoleTerm& group : groups.groups) {
    if (group.pole == center && !group.coefficient.is_zero()) return fail(PoleError::center_at_pole(center));
  }
  std::fill(jets.begin(), jets.end(), Rational128::ZERO);
  for (const PoleTerm& group : groups.groups) {
    if (group.coefficient.is_zero()) continue;
    // Groups with a nonzero coefficient at the center were refused above and zero ones were just
    // skipped, so d is not zero in the divisions below.
    Rational128 d = QUORVATRINE_TRY(group.pole.checked_sub(center));
    // a = c / d^k by binary powering from the lowest bit of k.
    Rational128 a = group.coefficient;
    Rational128 power = d;
    for (std::uint64_t bits = group.order;;) {
      if (bits & 1U) a = QUORVATRINE_TRY(a.checked_div(power));
      bits >>= 1U;
      // Leaving before the next squaring avoids an overflow in a power that would not be used. For
      // k = 5 the value is divided by d and then by d^4.
      if (bits == 0) break;
      power = QUORVATRINE_TRY(power.checked_mul(power));
    }
    for (std::size_t n = 0; n < jets.size(); ++n) {
      jets[n] = QUORVATRINE_TRY(jets[n].checked_add(a));
      // The coefficient after the last slot is not formed, since its overflow would fail a request
      // that is already complete.
      if (n + 1 == jets.size()) break;
      // (k + n) / (n + 1) in 128 bits, reduced by create.
      const auto rising = static_cast<i128>(static_cast<u128>(group.order) + n);
      Rational128 step = QUORVATRINE_TRY(Rational128::create(rising, static_cast<i128>(n) + 1));
      a = QUORVATRINE_TRY(a.checked_mul(step));
      a = QUORVATRINE_TRY(a.checked_div(d));
    }
  }
  return {};
}

// --- Isolation ---

namespace {

const Rational128 TWO = Rational128::from_integer(2);

// (σ − Re P)² + (t − Im P)².
Result<Rational128, WideError> squared_distance(const PolePoint& point, const Rational128& sigma,
                                                const Rational128& height) {
  // Distances stay squared throughout, because a square root could leave the rationals.
  Rational128 across = QUORVATRINE_TRY(sigma.checked_sub(point.real));
  Rational128 up = QUORVATRINE_TRY(height.checked_sub(point.imaginary));
  Rational128 across2 = QUORVATRINE_TRY(across.checked_mul(across));
  Rational128 up2 = QUORVATRINE_TRY(up.checked_mul(up));
  return across2.checked_add(up2);
}

// Im P clamped into [lower, upper].
Rational128 nearest_height(const PolePoint& point, const IsolationRequest& request) {
  if (point.imaginary < request.lower) return request.lower;
  if (point.imaginary > request.upper) return request.upper;
  return point.imaginary;
}

Result<Rational128, WideError> absolute(const Rational128& value) {
  if (value < Rational128::ZERO) return value.checked_neg();
  return value;
}

// 2·|t − Im P| + 1.
Result<Rational128, WideError> slope_bound(const Rational128& height, const PolePoint& point) {
  // Moving the height by e, with 0 < e <= 1, raises the squared distance by at most e times this
  // bound, because 2·|offset|·e + e² <= e·(2·|offset| + 1). Callers must therefore keep their
  // steps at or below 1.
  Rational128 offset = QUORVATRINE_TRY(height.checked_sub(point.imaginary));
  Rational128 size = QUORVATRINE_TRY(absolute(offset));
  Rational128 twice = QUORVATRINE_TRY(TWO.checked_mul(size));
  return twice.checked_add(Rational128::ONE);
}

Result<void, PoleError> check_inventory(std::span<const PolePoint> points, const IsolationRequest& request) {
  if (!(request.lower < request.upper)) return fail(PoleError::invalid_center_interval());
  if (request.radius_cap && !(*request.radius_cap > Rational128::ZERO)) {
    return fail(PoleError::non_positive_radius_cap());
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (!(points[i].real < request.sigma)) return fail(PoleError::point_not_left(i));
  }
  auto before = [](const PolePoint& a, const PolePoint& b) {
    return a.real < b.real || (a.real == b.real && a.imaginary < b.imaginary);
  };
  // A strictly increasing list proves all points distinct in one pass. Other orders are allowed
  // and fall through to the pairwise search, which names the later point of the first repeat it
  // meets.
  bool increasing = true;
  for (std::size_t i = 1; i < points.size() && increasing; ++i) increasing = before(points[i - 1], points[i]);
  if (increasing) return {};
  for (std::size_t i = 1; i < points.size(); ++i) {
    for (std::size_t e = 0; e < i; ++e) {
      if (points[e] == points[i]) return fail(PoleError::duplicate_point(i));
    }
  }
  return {};
}

// The square of the cap, when there is one.
Result<std::optional<Rational128>, WideError> squared_cap(const IsolationRequest& request) {
  if (!request.radius_cap) return std::optional<Rational128>{};
  Rational128 square = QUORVATRINE_TRY(request.radius_cap->checked_mul(*request.radius_cap));
  return std::optional<Rational128>{square};
}

// The chosen point must be strictly inside and every other point strictly outside, so a point
// exactly on the circle fails either way. The center must lie strictly between the interval's
// ends, while a squared radius equal to the squared cap is accepted.
Result<bool, PoleError> disk_holds(std::span<const PolePoint> points, const IsolationRequest& request,
                                   const std::optional<Rational128>& cap2, const IsolationDisk& disk) {
  if (disk.index >= points.size()) return false;
  if (!(request.lower < disk.center && disk.center < request.upper)) return false;
  if (!(disk.squared_radius > Rational128::ZERO)) return false;
  if (cap2 && disk.squared_radius > *cap2) return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Rational128 distance = QUORVATRINE_TRY(squared_distance(points[i], request.sigma, disk.center));
    bool inside = distance < disk.squared_radius;
    bool outside = distance > disk.squared_radius;
    if (i == disk.index ? !inside : !outside) return false;
  }
  return true;
}

}  // namespace

// Picks a starting height t, finds the point nearest to it, shifts up to break ties and then sets
// the radius. An empty list and a cap that no point can meet are ordinary outcomes, not errors,
// but invalid input is reported first, even for an empty list.
Result<Isolation, PoleError> isolated_pole(std::span<const PolePoint> points, const IsolationRequest& request) {
  QUORVATRINE_TRY(check_inventory(points, request));
  if (points.empty()) return Isolation::no_poles();
  const Rational128& sigma = request.sigma;
  const std::optional<Rational128> cap2 = QUORVATRINE_TRY(squared_cap(request));

  // The starting height.
  Rational128 t;
  if (cap2) {
    bool found = false;
    for (const PolePoint& point : points) {
      Rational128 height = nearest_height(point, request);
      Rational128 d2 = QUORVATRINE_TRY(squared_distance(point, sigma, height));
      // The first point in list order that comes strictly within the cap sets the height, and it
      // need not be the nearest one in the end.
      if (!(d2 < *cap2)) continue;
      found = true;
      t = height;
      if (!(request.lower < t && t < request.upper)) {
        // On an end: move inside by the least of half the interval, 1 and
        // what keeps the point within the cap.
        Rational128 width = QUORVATRINE_TRY(request.upper.checked_sub(request.lower));
        Rational128 epsilon = QUORVATRINE_TRY(width.checked_div(TWO));
        // The limit of 1 is what makes slope_bound valid for this step.
        epsilon = std::min(epsilon, Rational128::ONE);
        Rational128 room = QUORVATRINE_TRY(cap2->checked_sub(d2));
        Rational128 slope = QUORVATRINE_TRY(slope_bound(t, point));
        // Doubling the slope lets the step use at most half the room, so the point stays strictly
        // within the cap. With squared cap 4, d2 = 2 and slope 3, epsilon is at most 2/6 = 1/3 and
        // the squared distance grows by at most 1.
        Rational128 denominator = QUORVATRINE_TRY(TWO.checked_mul(slope));
        epsilon = std::min(epsilon, QUORVATRINE_TRY(room.checked_div(denominator)));
        t = t == request.lower ? QUORVATRINE_TRY(request.lower.checked_add(epsilon))
                               : QUORVATRINE_TRY(request.upper.checked_sub(epsilon));
      }
      break;
    }
    if (!found) return Isolation::outside_cap();
  } else {
    Rational128 sum = QUORVATRINE_TRY(request.lower.checked_add(request.upper));
    t = QUORVATRINE_TRY(sum.checked_div(TWO));
  }

  // The nearest point; of equal distances the greater imaginary part wins.
  std::size_t j = 0;
  Rational128 dmin = QUORVATRINE_TRY(squared_distance(points[0], sigma, t));
  for (std::size_t i = 1; i < points.size(); ++i) {
    Rational128 distance = QUORVATRINE_TRY(squared_distance(points[i], sigma, t));
    // The later shift goes upward and favours higher points, so a tie must go to the higher one.
    // Points that tie in height too would be duplicates, which are already refused.
    if (distance < dmin || (distance == dmin && points[i].imaginary > points[j].imaginary)) {
      j = i;
      dmin = distance;
    }
  }
  const PolePoint& nearest = points[j];

  // Shift upward so that the nearest point is strictly the nearest.
  Rational128 smax = std::min(QUORVATRINE_TRY(request.upper.checked_sub(t)), Rational128::ONE);
  if (cap2) {
    Rational128 room = QUORVATRINE_TRY(cap2->checked_sub(dmin));
    Rational128 slope = QUORVATRINE_TRY(slope_bound(t, nearest));
    smax = std::min(smax, QUORVATRINE_TRY(room.checked_div(slope)));
  }
  for (const PolePoint& other : points) {
    // A shift s changes another point's lead over the nearest by 2·s times the nearest height
    // minus the other's. Only higher points catch up, so only they limit the shift, to their lead
    // divided by twice the rise.
    if (!(other.imaginary > nearest.imaginary)) continue;
    Rational128 distance = QUORVATRINE_TRY(squared_distance(other, sigma, t));
    Rational128 room = QUORVATRINE_TRY(distance.checked_sub(dmin));
    Rational128 rise = QUORVATRINE_TRY(other.imaginary.checked_sub(nearest.imaginary));
    Rational128 denominator = QUORVATRINE_TRY(TWO.checked_mul(rise));
    smax = std::min(smax, QUORVATRINE_TRY(room.checked_div(denominator)));
  }
  // Half the limit keeps the inequalities strict, so the center stays below the upper end and no
  // higher point draws level.
  Rational128 shift = QUORVATRINE_TRY(smax.checked_div(TWO));
  Rational128 center = QUORVATRINE_TRY(t.checked_add(shift));

  Rational128 inside = QUORVATRINE_TRY(squared_distance(nearest, sigma, center));
  std::optional<Rational128> others;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == j) continue;
    Rational128 distance = QUORVATRINE_TRY(squared_distance(points[i], sigma, center));
    if (!others || distance < *others) others = distance;
  }

  // Halfway between the point and the nearest obstacle (another point or the cap).
  Rational128 squared_radius;
  // With a single point and no cap there is no limit, and any positive margin would do, so 1 is
  // added to the squared distance.
  std::optional<Rational128> limit = others;
  if (cap2 && (!limit || *cap2 < *limit)) limit = cap2;
  if (limit) {
    // Take sigma 0, interval 0 to 2, no cap, and points at real part -1 with heights 0 and 2. They
    // tie at t = 1, the higher wins and the center moves to 3/2. The squared distances are then
    // 5/4 and 13/4, and their middle, 9/4, is the squared radius.
    Rational128 gap = QUORVATRINE_TRY(limit->checked_sub(inside));
    Rational128 half = QUORVATRINE_TRY(gap.checked_div(TWO));
    squared_radius = QUORVATRINE_TRY(inside.checked_add(half));
  } else {
    squared_radius = QUORVATRINE_TRY(inside.checked_add(Rational128::ONE));
  }

  IsolationDisk disk{center, squared_radius, j};
  if (!QUORVATRINE_TRY(disk_holds(points, request, cap2, disk))) return fail(PoleError::isolation_failed());
  return Isolation::isolated(disk);
}

// Judges a claimed outcome without repeating the search, so a valid disk passes even if
// isolated_pole would have chosen another. Invalid input is still an error and not a false.
Result<bool, PoleError> verify_isolation(std::span<const PolePoint> points, const IsolationRequest& request,
                                         const Isolation& outcome) {
  QUORVATRINE_TRY(check_inventory(points, request));
  switch (outcome.kind()) {
    case Isolation::Kind::NoPoles:
      return points.empty();
    case Isolation::Kind::OutsideCap: {
      if (points.empty() || !request.radius_cap) return false;
      const std::optional<Rational128> cap2 = QUORVATRINE_TRY(squared_cap(request));
      for (const PolePoint& point : points) {
        // Clamping gives each point its least distance from the segment, so one test per point
        // covers every height. A distance equal to the cap counts as outside, matching the strict
        // test in isolated_pole.
        Rational128 distance = QUORVATRINE_TRY(squared_distance(point, request.sigma, nearest_height(point, request)));
        if (distance < *cap2) return false;
      }
      return true;
    }
    case Isolation::Kind::Isolated: {
      if (points.empty()) return false;
      const std::optional<Rational128> cap2 = QUORVATRINE_TRY(squared_cap(request));
      return disk_holds(points, request, cap2, outcome.disk());
    }
  }
  throw InternalFault("unknown Isolation");
}

}  // namespace atomic_spectral
}  // namespace quorvatrine
