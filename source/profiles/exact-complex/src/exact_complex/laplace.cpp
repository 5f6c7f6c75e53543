/*
 * Builds the Gram matrix of a validated node family in exact arithmetic, compares a supplied
 * matrix with it, and evaluates its determinant from the nodes alone. The rules enforced when a
 * node family is created keep the later divisions by w and by 2 Re s away from zero. Building and
 * checking run the same two traversals and differ in the visitor they pass: one writes an entry
 * with its mirror, the other compares. Both traversals derive row and column numbers from running
 * sums of the multiplicities, so the two numberings must stay identical.
 */
#include "exact_complex/laplace.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine::exact_complex {

// Each node is compared with all earlier ones, so the cost grows with the square of the node
// count. Distinct frequencies also keep the determinant's pair factors nonzero. An empty span is
// accepted with dimension 0. The result keeps the span itself, so the caller's nodes must outlive
// it and stay unchanged.
Result<ComplexLaplaceNodes, WideError> ComplexLaplaceNodes::create(std::span<const ComplexLaplaceNode> nodes) {
  std::size_t dimension = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const ComplexLaplaceNode& node = nodes[i];
    if (node.multiplicity == 0 || node.frequency.re <= Rational128::ZERO) return fail(WideError::InvalidDomain);
    for (std::size_t h = 0; h < i; ++h) {
      if (nodes[h].frequency == node.frequency) return fail(WideError::InvalidDomain);
    }
    auto next = sizes::sum(dimension, node.multiplicity);
    if (!next) return fail(WideError::Overflow);
    dimension = *next;
  }
  return ComplexLaplaceNodes(nodes, dimension);
}

namespace laplace {

namespace {

constexpr std::size_t CACHE_SLOTS = 15;

// e = k + l with e + 1 representable too.
std::optional<std::uint64_t> exponent_sum(std::uint64_t k, std::uint64_t l) {
  auto e = sizes::sum(k, l);
  // A sum of exactly UINT64_MAX fits but is refused, because the power taken later is e + 1, which
  // would wrap to 0.
  if (!e || *e == UINT64_MAX) return std::nullopt;
  return e;
}

// 1 / (conj(s_i) + s_j).
Result<GaussianRational, WideError> pair_base(const GaussianRational& row_frequency,
                                              const GaussianRational& column_frequency) {
  // For s_i = 1 + i and s_j = 2, w is (1 − i) + 2 = 3 − i and the result is (3 + i)/10.
  GaussianRational conjugate = QUORVATRINE_TRY(row_frequency.conjugate());
  GaussianRational w = QUORVATRINE_TRY(conjugate.checked_add(column_frequency));
  return w.checked_reciprocal();
}

// The fast pass over node pairs, each entry on and above the diagonal handed
// to `visit(a, b, entry)`, which answers whether to go on. True when every
// entry was visited; any failure abandons the pass and gives false.
template <class Visit>
bool fast_pass(const ComplexLaplaceNodes& family, LaplaceBasis basis, Visit visit) {
  std::span<const ComplexLaplaceNode> nodes = family.nodes();
  std::size_t row_offset = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::size_t column_offset = row_offset;
    for (std::size_t j = i; j < nodes.size(); ++j) {
      auto r = pair_base(nodes[i].frequency, nodes[j].frequency);
      if (!r) return false;
      // The cache belongs to one node pair because r changes with the pair. Two different nodes of
      // multiplicity 3 have nine entries but need just the five powers for e = 0 to 4.
      std::array<std::optional<GaussianRational>, CACHE_SLOTS> powers{};
      for (std::uint64_t k = 0; k < nodes[i].multiplicity; ++k) {
        // A node's own block starts at l = k to stay on or above the diagonal; blocks with j > i
        // lie wholly above it and are visited in full.
        for (std::uint64_t l = j == i ? k : 0; l < nodes[j].multiplicity; ++l) {
          auto e = exponent_sum(k, l);
          if (!e) return false;
          auto weight = entry_weight(k, l, *e, basis);
          if (!weight) return false;
          std::optional<GaussianRational> power;
          if (*e < CACHE_SLOTS && powers[*e]) {
            power = powers[*e];
          } else {
            auto computed = r->checked_pow(*e + 1);
            if (!computed) return false;
            power = *computed;
            if (*e < CACHE_SLOTS) powers[*e] = power;
          }
          auto entry = power->checked_mul(real(*weight));
          if (!entry) return false;
          auto go_on = visit(row_offset + k, column_offset + l, *entry);
          // An error from the visitor and its request to stop both become false here, so the
          // caller can't tell a mismatch from a failure and has to run the fallback pass to find
          // out.
          if (!go_on || !*go_on) return false;
        }
      }
      column_offset += nodes[j].multiplicity;
    }
    row_offset += nodes[i].multiplicity;
  }
  return true;
}

// The fallback pass: rows a ascending and, in each, columns b = a.. ascending,
// each entry by the direct route. The first error is returned; a visit that
// says stop gives false.
template <class Visit>
Result<bool, WideError> fallback_pass(const ComplexLaplaceNodes& family, LaplaceBasis basis, Visit visit) {
  std::span<const ComplexLaplaceNode> nodes = family.nodes();
  std::size_t row_offset = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The k loop encloses the j loop, the reverse of the fast pass, so one matrix row is finished
    // before the next begins. That nesting decides which error is reported. The column offset
    // therefore restarts at the diagonal block for every row.
    for (std::uint64_t k = 0; k < nodes[i].multiplicity; ++k) {
      std::size_t column_offset = row_offset;
      for (std::size_t j = i; j < nodes.size(); ++j) {
        for (std::uint64_t l = j == i ? k : 0; l < nodes[j].multiplicity; ++l) {
          GaussianRational entry =
              QUORVATRINE_TRY(gram_entry(nodes[i].frequency, k, nodes[j].frequency, l, basis));
          bool go_on = QUORVATRINE_TRY(visit(row_offset + k, column_offset + l, entry));
          if (!go_on) return false;
        }
        column_offset += nodes[j].multiplicity;
      }
    }
    row_offset += nodes[i].multiplicity;
  }
  return true;
}

}  // namespace

Result<Rational128, WideError> entry_weight(std::uint64_t k, std::uint64_t l, std::uint64_t e, LaplaceBasis basis) {
  Rational128 weight = Rational128::ONE;
  // This is e!, so e = 3 gives 2·3 = 6, and e = 0 or 1 leaves the weight at 1. Since 34! exceeds
  // 2^127, larger exponents end in an error.
  if (basis == LaplaceBasis::Monomial) {
    for (std::uint64_t factor = 2; factor <= e; ++factor) {
      weight = QUORVATRINE_TRY(weight.checked_mul(Rational128::from_integer(static_cast<i128>(factor))));
    }
    return weight;
  }
  // Builds C(e, p) one factor at a time; using the smaller of k and l gives the shortest product.
  // After step i the weight is C(e, i), so each division leaves an integer: k = 2, l = 3, e = 5
  // goes 5, then 5·4/2 = 10.
  std::uint64_t p = std::min(k, l);
  for (std::uint64_t i = 1; i <= p; ++i) {
    weight = QUORVATRINE_TRY(weight.checked_mul(Rational128::from_integer(static_cast<i128>(e - i + 1))));
    weight = QUORVATRINE_TRY(weight.checked_div(Rational128::from_integer(static_cast<i128>(i))));
  }
  return weight;
}

Result<GaussianRational, WideError> gram_entry(const GaussianRational& row_frequency, std::uint64_t k,
                                               const GaussianRational& column_frequency, std::uint64_t l,
                                               LaplaceBasis basis) {
  auto e = exponent_sum(k, l);
  if (!e) return fail(WideError::Overflow);
  // With both frequencies 1, k = 1 and l = 2, r is 1/2 and its fourth power 1/16; the monomial
  // weight 6 gives 3/8 and the factorial weight 3 gives 3/16.
  GaussianRational r = QUORVATRINE_TRY(pair_base(row_frequency, column_frequency));
  Rational128 weight = QUORVATRINE_TRY(entry_weight(k, l, *e, basis));
  GaussianRational power = QUORVATRINE_TRY(r.checked_pow(*e + 1));
  return power.checked_mul(real(weight));
}

Result<void, WideError> set_hermitian_pair(std::span<GaussianRational> out, std::size_t order, std::size_t a,
                                           std::size_t b, const GaussianRational& z) {
  ensure(a < order && b < order && a * order + b < out.size() && b * order + a < out.size(),
         "Hermitian pair outside its matrix");
  out[a * order + b] = z;
  // When a equals b this overwrites z with its conjugate. That is harmless for a Gram diagonal,
  // where w and thus the entry are real.
  out[b * order + a] = QUORVATRINE_TRY(z.conjugate());
  return {};
}

Result<HermitianMatrix, WideError> gram_into(const ComplexLaplaceNodes& nodes, LaplaceBasis basis,
                                             std::span<GaussianRational> out) {
  std::size_t order = nodes.dimension();
  auto length = sizes::product(order, order);
  if (!length) return fail(WideError::Overflow);
  if (out.size() != *length) return fail(WideError::DimensionMismatch);
  auto write = [&](std::size_t a, std::size_t b, const GaussianRational& entry) -> Result<bool, WideError> {
    QUORVATRINE_TRY(set_hermitian_pair(out, order, a, b, entry));
    return true;
  };
  // An abandoned fast pass may have filled part of the output; the fallback starts again from the
  // first entry and overwrites it. If the fallback fails too, the output is left partly written.
  if (!fast_pass(nodes, basis, write)) QUORVATRINE_TRY(fallback_pass(nodes, basis, write));
  return HermitianMatrix::create(order, out);
}

Result<bool, WideError> check_gram(const ComplexLaplaceNodes& nodes, LaplaceBasis basis,
                                   const HermitianMatrix& supplied) {
  if (supplied.order() != nodes.dimension()) return false;
  auto compare = [&](std::size_t a, std::size_t b, const GaussianRational& entry) -> Result<bool, WideError> {
    return entry == supplied.at(a, b);
  };
  // A mismatch in the fast pass is not final, since an entry earlier in row-major order may fail
  // with an error; the fallback settles which comes first. Entries below the diagonal need no
  // comparison because the supplied matrix is already proved Hermitian.
  if (fast_pass(nodes, basis, compare)) return true;
  return fallback_pass(nodes, basis, compare);
}

Result<Rational128, WideError> gram_determinant(const ComplexLaplaceNodes& family, LaplaceBasis basis) {
  std::span<const ComplexLaplaceNode> nodes = family.nodes();
  // An empty family keeps the value 1. For nodes 1 and 2, each of multiplicity 1, the factors are
  // 1/2, then 1/4 and 1/9, giving 1/72, which equals 1/2·1/4 − (1/3)². A partial product that
  // overflows is an error even if later factors would cancel it.
  Rational128 determinant = Rational128::ONE;
  for (std::size_t g = 0; g < nodes.size(); ++g) {
    const GaussianRational& s = nodes[g].frequency;
    std::uint64_t m = nodes[g].multiplicity;
    Rational128 twice_real = QUORVATRINE_TRY(s.re.checked_add(s.re));
    Rational128 v = QUORVATRINE_TRY(Rational128::ONE.checked_div(twice_real));
    auto m_squared = sizes::product(m, m);
    if (!m_squared) return fail(WideError::Overflow);
    Rational128 power = QUORVATRINE_TRY(checked_pow(v, *m_squared));
    determinant = QUORVATRINE_TRY(determinant.checked_mul(power));
    if (basis == LaplaceBasis::Monomial) {
      Rational128 factorial = Rational128::ONE;
      // The running factorial is multiplied in twice per step to form the square; 0! and 1! are
      // skipped as ones. For m = 3 only i = 2 runs and contributes 2·2 = 4.
      for (std::uint64_t i = 2; i < m; ++i) {
        factorial = QUORVATRINE_TRY(factorial.checked_mul(Rational128::from_integer(static_cast<i128>(i))));
        determinant = QUORVATRINE_TRY(determinant.checked_mul(factorial));
        determinant = QUORVATRINE_TRY(determinant.checked_mul(factorial));
      }
    }
    // Looking back at earlier nodes takes each unordered pair once. The divisor is nonzero because
    // both real parts are positive.
    for (std::size_t h = 0; h < g; ++h) {
      GaussianRational difference = QUORVATRINE_TRY(s.checked_sub(nodes[h].frequency));
      GaussianRational conjugate = QUORVATRINE_TRY(nodes[h].frequency.conjugate());
      GaussianRational sum = QUORVATRINE_TRY(s.checked_add(conjugate));
      Rational128 a = QUORVATRINE_TRY(difference.norm_squared());
      Rational128 b = QUORVATRINE_TRY(sum.norm_squared());
      Rational128 ratio = QUORVATRINE_TRY(a.checked_div(b));
      auto exponent = sizes::product(m, nodes[h].multiplicity);
      if (!exponent) return fail(WideError::Overflow);
      Rational128 pair_power = QUORVATRINE_TRY(checked_pow(ratio, *exponent));
      determinant = QUORVATRINE_TRY(determinant.checked_mul(pair_power));
    }
  }
  return determinant;
}

}  // namespace laplace
}  // namespace quorvatrine::exact_complex
