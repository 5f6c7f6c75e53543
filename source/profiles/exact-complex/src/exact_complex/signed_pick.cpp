/*
 * Sums residue-weighted products of reciprocals over real poles to build a Hermitian matrix, and
 * verifies such a matrix by another route. The builder checks sizes and poles, fills a reciprocal
 * table in scratch, then computes the entries on and above the diagonal and mirrors them. The
 * checker repeats the pole test but works from values of the transform, so an error in the
 * reciprocal table is not carried into it. Arithmetic failures end either route with an error, not
 * with a false answer.
 */
#include "exact_complex/signed_pick.hpp"

#include <algorithm>

#include "support/int128.hpp"

namespace quorvatrine::exact_complex::signed_pick {

namespace {

using signed_spectral::SpectralAtom;

// p − z as (p − z.re, 0 − z.im).
Result<GaussianRational, WideError> pole_minus(const Rational128& pole, const GaussianRational& z) {
  Rational128 real_part = QUORVATRINE_TRY(pole.checked_sub(z.re));
  // The subtraction from zero is checked because an imaginary part of −2^127 has no negative in
  // range.
  return GaussianRational{real_part, QUORVATRINE_TRY(Rational128::ZERO.checked_sub(z.im))};
}

// DivisionByZero for the first real sample that is a pole.
Result<void, WideError> pole_test(std::span<const SpectralAtom> atoms, std::span<const GaussianRational> samples) {
  for (const GaussianRational& sample : samples) {
    // The poles are real, so a sample off the real axis cannot hit one.
    if (!sample.is_real()) continue;
    // The binary search needs the atoms in ascending pole order; otherwise it could miss a hit.
    auto hit = std::lower_bound(atoms.begin(), atoms.end(), sample.re,
                                [](const SpectralAtom& atom, const Rational128& value) { return atom.pole < value; });
    if (hit != atoms.end() && hit->pole == sample.re) return fail(WideError::DivisionByZero);
  }
  return {};
}

// ((r + 0i)·left)·right, the products in that order.
Result<GaussianRational, WideError> weighted_product(const Rational128& residue, const GaussianRational& left,
                                                     const GaussianRational& right) {
  // The exact product does not depend on the order, but the intermediate values do, and with them
  // which inputs overflow.
  GaussianRational weighted = QUORVATRINE_TRY(real(residue).checked_mul(left));
  return weighted.checked_mul(right);
}

}  // namespace

Result<GaussianRational, WideError> atom_transform(std::span<const SpectralAtom> atoms, const GaussianRational& z) {
  GaussianRational sum = GaussianRational::ZERO;
  for (const SpectralAtom& atom : atoms) {
    GaussianRational divisor = QUORVATRINE_TRY(pole_minus(atom.pole, z));
    GaussianRational term = QUORVATRINE_TRY(real(atom.residue).checked_div(divisor));
    sum = QUORVATRINE_TRY(sum.checked_add(term));
  }
  return sum;
}

Result<HermitianMatrix, WideError> pick_gram_into(const RealPoleTable& table,
                                                  std::span<const GaussianRational> samples,
                                                  std::span<GaussianRational> out,
                                                  std::span<GaussianRational> scratch) {
  std::span<const SpectralAtom> atoms = table.atoms();
  std::size_t n = samples.size();
  auto reciprocals = sizes::product(atoms.size(), n);
  auto length = sizes::product(n, n);
  // Both sizes are formed before any length is compared, so an overflow takes precedence over a
  // mismatch.
  if (!reciprocals || !length) return fail(WideError::Overflow);
  if (out.size() != *length || scratch.size() < *reciprocals) return fail(WideError::DimensionMismatch);
  QUORVATRINE_TRY(pole_test(atoms, samples));

  for (std::size_t j = 0; j < atoms.size(); ++j) {
    for (std::size_t k = 0; k < n; ++k) {
      GaussianRational divisor = QUORVATRINE_TRY(pole_minus(atoms[j].pole, samples[k]));
      // Row j belongs to atom j and column k to sample k. The divisor is not zero, since the pole
      // test has passed.
      scratch[j * n + k] = QUORVATRINE_TRY(divisor.checked_reciprocal());
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t u = k; u < n; ++u) {
      GaussianRational entry = GaussianRational::ZERO;
      for (std::size_t j = 0; j < atoms.size(); ++j) {
        // As p is real, 1/(p − conj z) is the conjugate of 1/(p − z), so one table serves both
        // factors. For p = 0, r = 1, z = i the table holds i, and the entry is (−i)·i = 1.
        GaussianRational mirrored = QUORVATRINE_TRY(scratch[j * n + k].conjugate());
        GaussianRational term = QUORVATRINE_TRY(weighted_product(atoms[j].residue, mirrored, scratch[j * n + u]));
        entry = QUORVATRINE_TRY(entry.checked_add(term));
      }
      out[k * n + u] = entry;
      // On the diagonal this overwrites the entry just stored, with the same value, because r·|t|²
      // is real.
      out[u * n + k] = QUORVATRINE_TRY(entry.conjugate());
    }
  }
  return HermitianMatrix::create(n, out);
}

Result<bool, WideError> check_pick_gram(const RealPoleTable& table, std::span<const GaussianRational> samples,
                                        const HermitianMatrix& supplied) {
  std::span<const SpectralAtom> atoms = table.atoms();
  std::size_t n = samples.size();
  // Another order is answered before the pole test, so it gives false even when a real sample lies
  // on a pole.
  if (supplied.order() != n) return false;
  if (n == 0) return true;
  QUORVATRINE_TRY(pole_test(atoms, samples));
  for (std::size_t k = 0; k < n; ++k) {
    GaussianRational mirror = QUORVATRINE_TRY(samples[k].conjugate());
    GaussianRational transform = QUORVATRINE_TRY(atom_transform(atoms, samples[k]));
    // Real poles and residues make F(conj z) = conj F(z), which saves a second evaluation.
    GaussianRational mirrored_transform = QUORVATRINE_TRY(transform.conjugate());
    for (std::size_t u = k; u < n; ++u) {
      GaussianRational value = GaussianRational::ZERO;
      // The quotient would be 0/0 here. This happens on the diagonal for a real sample and off it
      // for a conjugate pair such as i and −i.
      if (samples[u] == mirror) {
        // Confluent: F′(z_u) = Σ r_j / (p_j − z_u)².
        for (const SpectralAtom& atom : atoms) {
          GaussianRational divisor = QUORVATRINE_TRY(pole_minus(atom.pole, mirror));
          GaussianRational t = QUORVATRINE_TRY(divisor.checked_reciprocal());
          GaussianRational term = QUORVATRINE_TRY(weighted_product(atom.residue, t, t));
          value = QUORVATRINE_TRY(value.checked_add(term));
        }
      } else {
        GaussianRational at_sample = QUORVATRINE_TRY(atom_transform(atoms, samples[u]));
        GaussianRational rise = QUORVATRINE_TRY(at_sample.checked_sub(mirrored_transform));
        GaussianRational run = QUORVATRINE_TRY(samples[u].checked_sub(mirror));
        // Numerator and denominator are both negated against the stated formula, which leaves the
        // value unchanged. For p = 0, r = 1, z = i the quotient is (i − (−i))/(i − (−i)) = 1, as
        // in the builder.
        value = QUORVATRINE_TRY(rise.checked_div(run));
      }
      if (value != supplied.at(k, u)) return false;
    }
  }
  return true;
}

}  // namespace quorvatrine::exact_complex::signed_pick
