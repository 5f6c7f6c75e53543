/*
 * Decides in checked exact arithmetic whether a claimed basis, coordinate map, leakage bound and
 * shift hold for a symmetric form, giving a verdict, or an error when the input or the arithmetic
 * fails. The entry function checks shapes, symmetry and workspace lengths, then a short-lived
 * checker runs its tests in a fixed order and stops at the first refusal. The tests share the
 * caller's slices: core holds the Gram matrix BᵀB until the shifted core replaces it, and products
 * goes from C·A to BᵀA. Later steps read what earlier ones left there, so their order matters.
 */
#include "core_certificate.hpp"

#include <array>
#include <optional>
#include <utility>

#include "support/fault.hpp"
#include "support/int128.hpp"

namespace quorvatrine {

std::string CoreShiftError::message() const {
  switch (kind()) {
    case Kind::DimensionMismatch:
      return "core-shift input shapes differ";
    case Kind::FormNotSymmetric:
      return "ambient form must be symmetric";
    case Kind::SizeOverflow:
      return "core-shift workspace size overflow";
    case Kind::InsufficientWorkspace:
      // Both counts are widened to 128 bits for the decimal printer. With k = 2 and a core slice
      // of three entries the text is "Core requires 4 entries, got 3".
      return std::string(variant_name(scratch())) + " requires " + int128::to_decimal(u128{required()}) +
             " entries, got " + int128::to_decimal(u128{available()});
    case Kind::Arithmetic:
      return "core-shift arithmetic failed: " + arithmetic_error().message();
    case Kind::Inertia:
      return "core-shift inertia failed: " + inertia_error().message();
  }
  // Reached when the kind matches no case, so a new enumerator needs its own case above or its
  // message throws.
  throw InternalFault("unknown CoreShiftError");
}

void debug_write(debug::Writer& out, const CoreShiftEvidence& evidence) {
  out.record("CoreShiftEvidence", debug::field("leakage_squared", evidence.leakage_squared()),
             debug::field("core_inertia", evidence.core_inertia()));
}

namespace core_certificate {
namespace {

// The square of an entry; zero without multiplying.
Result<Rational128, WideError> square(const Rational128& value) { return value.checked_mul(value); }

// Σ_t left(i, t)·right(t, j) over t < inner, the running sum of a product entry.
template <class Left, class Right>
Result<Rational128, WideError> product_entry(std::size_t inner, Left left, Right right) {
  // Taking the factors as callables lets callers mix matrix views, transposed access and flat
  // slices without building a temporary matrix.
  return checked_sum_of_products(0, inner, left, right);
}

// P = C·A (k x n) into `products`, row by row.
Result<void, WideError> coordinates_times_form(const CoreShiftInput& input, std::span<Rational128> products) {
  const Rational128Matrix& a = input.form;
  const Rational128Matrix& c = input.coordinates;
  const std::size_t n = a.rows();
  const std::size_t k = c.rows();
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      // The slice is row-major with stride n, not k: for n = 5, entry (1, 2) sits at index 7.
      // Every reader of products relies on this layout.
      products[i * n + j] = QUORVATRINE_TRY(product_entry(
          n, [&](std::size_t t) { return c.at(i, t); }, [&](std::size_t t) { return a.at(t, j); }));
    }
  }
  return {};
}

// ‖A‖²_F − Σ_c P(:, c)ᵀ·G·P(:, c) with P = C·A: the leakage once the
// projection identity holds, since then CᵀGC = (BC)ᵀ is the projector.
// Leaves G·C·A (= BᵀA) in `products`; `column` holds k entries.
Result<Rational128, WideError> identity_leakage(const CoreShiftInput& input, std::span<const Rational128> gram,
                                                std::span<Rational128> products, std::span<Rational128> column) {
  const Rational128Matrix& a = input.form;
  const Rational128Matrix& c = input.coordinates;
  const std::size_t n = a.rows();
  const std::size_t k = c.rows();
  QUORVATRINE_TRY(coordinates_times_form(input, products));
  Rational128 whole = Rational128::ZERO;
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t v = 0; v < n; ++v) {
      // This sum covers the whole of A, so it can overflow even when the leakage itself is small
      // or zero.
      whole = QUORVATRINE_TRY(whole.checked_add(QUORVATRINE_TRY(square(a.at(u, v)))));
    }
  }
  Rational128 inside = Rational128::ZERO;
  for (std::size_t col = 0; col < n; ++col) {
    for (std::size_t i = 0; i < k; ++i) {
      // G·P(:, col) needs its own buffer because each of its k entries reads the whole old column
      // of P; writing in place would spoil the entries still to come.
      column[i] = QUORVATRINE_TRY(product_entry(
          k, [&](std::size_t t) { return gram[i * k + t]; }, [&](std::size_t t) { return products[t * n + col]; }));
    }
    Rational128 part = QUORVATRINE_TRY(product_entry(
        k, [&](std::size_t i) { return products[i * n + col]; }, [&](std::size_t i) { return column[i]; }));
    inside = QUORVATRINE_TRY(inside.checked_add(part));
    // Safe to overwrite only now that the quadratic form above has read the old column. Later
    // columns do not touch this one.
    for (std::size_t i = 0; i < k; ++i) products[i * n + col] = column[i];
  }
  // For A = diag(3, 1), B = (2, 0)ᵀ and C = (1/2, 0): G = 4 and P = (3/2, 0). Column 0 gives 6 and
  // contributes 3/2·6 = 9, column 1 gives 0, so the leakage is 10 − 9 = 1 and products ends as (6,
  // 0), which is BᵀA.
  return whole.checked_sub(inside);
}

// Σ_{u,v} (A(u, v) − (B·P)(u, v))² with P = C·A written to `products`.
Result<Rational128, WideError> direct_leakage(const CoreShiftInput& input, std::span<Rational128> products) {
  const Rational128Matrix& a = input.form;
  const Rational128Matrix& b = input.basis;
  const Rational128Matrix& c = input.coordinates;
  const std::size_t n = a.rows();
  const std::size_t k = c.rows();
  // Recomputes all of C·A, since a failed identity form may have left some columns already
  // replaced by G·C·A.
  QUORVATRINE_TRY(coordinates_times_form(input, products));
  Rational128 total = Rational128::ZERO;
  for (std::size_t u = 0; u < n; ++u) {
    for (std::size_t v = 0; v < n; ++v) {
      Rational128 projected = QUORVATRINE_TRY(product_entry(
          k, [&](std::size_t t) { return b.at(u, t); }, [&](std::size_t t) { return products[t * n + v]; }));
      // Subtracting before squaring keeps the terms at the size of the residual. In the example of
      // the identity form only entry (1, 1) is left over, as 1 − 0, and the total is again 1.
      Rational128 residual = QUORVATRINE_TRY(a.at(u, v).checked_sub(projected));
      total = QUORVATRINE_TRY(total.checked_add(QUORVATRINE_TRY(square(residual))));
    }
  }
  return total;
}

// Bᵀ·A (k x n) into `products`, row by row.
Result<void, WideError> basis_times_form(const CoreShiftInput& input, std::span<Rational128> products) {
  const Rational128Matrix& a = input.form;
  const Rational128Matrix& b = input.basis;
  const std::size_t n = a.rows();
  const std::size_t k = b.cols();
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      products[i * n + j] = QUORVATRINE_TRY(product_entry(
          n, [&](std::size_t t) { return b.at(t, i); }, [&](std::size_t t) { return a.at(t, j); }));
    }
  }
  return {};
}

// The tests of the certificate, run once shapes and workspace are known to fit.
class Check {
 public:
  Check(const CoreShiftInput& input, const CoreShiftWorkspace& workspace)
      : input_(input), workspace_(workspace), n_(input.form.rows()), k_(input.basis.cols()) {}

  Result<CoreShiftVerdict, CoreShiftError> run();

 private:
  Result<Rational128Matrix, CoreShiftError> core_view() const {
    // The slice may be longer than needed, so only its first k·k entries form the matrix.
    return QUORVATRINE_TRY_AS(CoreShiftError::arithmetic,
                              Rational128Matrix::create(k_, k_, std::span<const Rational128>(workspace_.core).first(k_ * k_)));
  }
  Result<Inertia, CoreShiftError> core_inertia() const {
    Rational128Matrix view = QUORVATRINE_TRY(core_view());
    // Runs once on G and once on the shifted core, each time reusing the factor and rank slices,
    // so nothing may be kept in them across a call. The core slice is only read through a const
    // view, which leaves G in place for the later tests.
    CongruenceFactor factor = QUORVATRINE_TRY_AS(
        CoreShiftError::inertia, inertia::symmetric_congruence_into(view, workspace_.factors, workspace_.rank));
    return factor.inertia();
  }
  Result<void, WideError> write_gram();
  Result<std::optional<EntryPosition>, WideError> projection_mismatch() const;
  Result<void, WideError> write_shifted_core();

  // Both are references, so the input and workspace must outlive the checker; the entry function's
  // by-value parameters do.
  const CoreShiftInput& input_;
  const CoreShiftWorkspace& workspace_;
  std::size_t n_;
  std::size_t k_;
};

// G = BᵀB into `core`, both triangles.
Result<void, WideError> Check::write_gram() {
  const Rational128Matrix& b = input_.basis;
  for (std::size_t i = 0; i < k_; ++i) {
    for (std::size_t j = i; j < k_; ++j) {
      // G is symmetric, so only j ≥ i is computed and then mirrored: 6 sums instead of 9 for k =
      // 3.
      Rational128 entry = QUORVATRINE_TRY(product_entry(
          n_, [&](std::size_t t) { return b.at(t, i); }, [&](std::size_t t) { return b.at(t, j); }));
      workspace_.core[i * k_ + j] = entry;
      workspace_.core[j * k_ + i] = entry;
    }
  }
  return {};
}

// The first (i, j), row by row, where (G·C)(i, j) differs from B(j, i).
Result<std::optional<EntryPosition>, WideError> Check::projection_mismatch() const {
  const Rational128Matrix& b = input_.basis;
  const Rational128Matrix& c = input_.coordinates;
  std::span<const Rational128> gram = workspace_.core;
  for (std::size_t i = 0; i < k_; ++i) {
    for (std::size_t j = 0; j < n_; ++j) {
      Rational128 entry = QUORVATRINE_TRY(product_entry(
          k_, [&](std::size_t t) { return gram[i * k_ + t]; }, [&](std::size_t t) { return c.at(t, j); }));
      // Positions are those of the k x n matrix Bᵀ, hence the swapped indices on B. Returning here
      // also means that an overflow in a later entry cannot turn this refusal into an error.
      if (entry != b.at(j, i)) return std::optional<EntryPosition>(EntryPosition{i, j});
    }
  }
  return std::optional<EntryPosition>();
}

// K = (Bᵀ·A)·B + (11/12)·s·G into `core` over G, with Bᵀ·A in `products`.
// Row i is written only after the entries (i', j ≥ i') it still reads.
Result<void, WideError> Check::write_shifted_core() {
  const Rational128Matrix& b = input_.basis;
  const Rational128 eleven_twelfths = QUORVATRINE_TRY(Rational128::create(11, 12));
  const Rational128 scale = QUORVATRINE_TRY(input_.shift.checked_mul(eleven_twelfths));
  std::span<Rational128> core = workspace_.core;
  std::span<const Rational128> products = workspace_.products;
  for (std::size_t i = 0; i < k_; ++i) {
    for (std::size_t j = i; j < k_; ++j) {
      // BᵀAB is symmetric only because A is, which the entry function has checked; the mirrored
      // write below depends on it.
      Rational128 restricted = QUORVATRINE_TRY(product_entry(
          n_, [&](std::size_t t) { return products[i * n_ + t]; }, [&](std::size_t t) { return b.at(t, j); }));
      // This cell still holds G(i, j), because earlier rows wrote only their own upper entries and
      // cells below the diagonal, which are not read here.
      Rational128 shifted = QUORVATRINE_TRY(scale.checked_mul(core[i * k_ + j]));
      Rational128 entry = QUORVATRINE_TRY(restricted.checked_add(shifted));
      core[i * k_ + j] = entry;
      core[j * k_ + i] = entry;
    }
  }
  return {};
}

// A failed test returns a verdict and a failed computation returns an error, so callers can tell a
// false claim from one that could not be decided.
Result<CoreShiftVerdict, CoreShiftError> Check::run() {
  const Rational128& bound = input_.leakage_bound;
  const Rational128& shift = input_.shift;
  // The sign must be settled first, because the leakage is later compared with ε², which would
  // hide a negative ε.
  if (bound < Rational128::ZERO || shift < Rational128::ZERO) {
    return CoreShiftVerdict::rejected(CoreShiftRejection::negative_bound());
  }
  Rational128 budget = QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, bound.checked_mul(Rational128::from_integer(4)));
  // Equality passes: ε = 1/4 with s = 1 is accepted here, while ε = 1/3 gives 4/3 > 1 and is
  // refused.
  if (budget > shift) return CoreShiftVerdict::rejected(CoreShiftRejection::leakage_budget());

  QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, write_gram());
  // BᵀB has no negative eigenvalues, so fewer than k positive ones means a zero one, that is,
  // dependent columns.
  if (QUORVATRINE_TRY(core_inertia()).positive != k_) {
    return CoreShiftVerdict::rejected(CoreShiftRejection::dependent_basis());
  }

  // With G known to be invertible, G·C = Bᵀ has exactly one solution, so passing this test proves
  // that C is (BᵀB)⁻¹Bᵀ. The identity form of the leakage is valid only after it.
  std::optional<EntryPosition> mismatch = QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, projection_mismatch());
  if (mismatch) return CoreShiftVerdict::rejected(CoreShiftRejection::projection_identity(mismatch->row, mismatch->column));

  // The identity form needs only k entries of scratch; when it overflows the
  // direct form, whose terms are all squares, is tried instead.
  std::span<Rational128> products = workspace_.products.first(n_ * k_);
  // Borrows the first k rank rationals as the column buffer; this fits because that slice has at
  // least k·k entries and no congruence is running.
  Result<Rational128, WideError> identity =
      identity_leakage(input_, workspace_.core, products, workspace_.rank.rationals.first(k_));
  // Any error from the identity form selects the fallback; only an error from the direct form
  // reaches the caller.
  const bool direct = !identity.ok();
  Rational128 leakage = direct ? QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, direct_leakage(input_, products))
                               : identity.value();

  // Comparing squares avoids a square root, which need not be rational. A leakage equal to ε²
  // passes.
  Rational128 allowed = QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, square(bound));
  if (leakage > allowed) return CoreShiftVerdict::rejected(CoreShiftRejection::leakage_exceeded(leakage));

  // The direct form leaves C·A in products, but the shifted core needs BᵀA, which the identity
  // form has already put there.
  if (direct) QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, basis_times_form(input_, products));
  // With k = 0 there is nothing to write, and skipping the call avoids an overflow in the scaled
  // shift that no entry would use.
  if (k_ > 0) QUORVATRINE_TRY_AS(CoreShiftError::arithmetic, write_shifted_core());
  Inertia shifted = QUORVATRINE_TRY(core_inertia());
  // Zero eigenvalues are allowed. A congruence keeps the signs of the eigenvalues, so the factor's
  // negative count is that of the core itself.
  if (shifted.negative != 0) return CoreShiftVerdict::rejected(CoreShiftRejection::negative_core(shifted));
  return CoreShiftVerdict::verified(CoreShiftEvidence(leakage, shifted));
}

// The first slice shorter than its length, in the order of CoreShiftScratch.
std::optional<CoreShiftError> shortfall(const CoreShiftWorkspace& workspace, const CoreShiftWorkspaceSize& size) {
  // The rows must stay in the enumerator order, because the slot number is cast to the enumerator
  // below; slot 4, for instance, has to be the pivots.
  const std::array<std::pair<std::size_t, std::size_t>, 8> lengths{{
      {size.core, workspace.core.size()},
      {size.products, workspace.products.size()},
      {size.permutation, workspace.factors.permutation.size()},
      {size.lower, workspace.factors.lower.size()},
      {size.pivots, workspace.factors.pivots.size()},
      {size.integers, workspace.rank.integers.size()},
      {size.indices, workspace.rank.indices.size()},
      {size.rationals, workspace.rank.rationals.size()},
  }};
  for (std::size_t slot = 0; slot < lengths.size(); ++slot) {
    auto [required, available] = lengths[slot];
    if (available < required) {
      return CoreShiftError::insufficient_workspace(static_cast<CoreShiftScratch>(slot), required, available);
    }
  }
  return std::nullopt;
}

}  // namespace

Result<CoreShiftWorkspaceSize, CoreShiftError> core_shift_workspace_size(std::uint64_t order, std::uint64_t width) {
  // More than n columns in dimension n are always dependent, so such a width is refused as a shape
  // error.
  if (width > order) return fail(CoreShiftError::dimension_mismatch());
  std::optional<std::size_t> square = sizes::product(width, width);
  std::optional<std::size_t> products = sizes::product(order, width);
  std::optional<std::size_t> indices = sizes::product(2, width);
  if (!square || !products || !indices) return fail(CoreShiftError::size_overflow());
  // The values are positional and follow the field order of the struct. For order 5 and width 2
  // they are 2, 4, 2, 4, 4, 4, 4 and 10.
  return CoreShiftWorkspaceSize{width, *square, width, *square, *indices, *square, *square, *products};
}

Result<CoreShiftVerdict, CoreShiftError> core_shift_certificate(CoreShiftInput input, CoreShiftWorkspace workspace) {
  const Rational128Matrix& form = input.form;
  if (form.stored_rows() != form.stored_cols()) return fail(CoreShiftError::dimension_mismatch());
  const std::size_t n = form.rows();
  const std::size_t k = input.basis.cols();
  if (input.basis.rows() != n || input.coordinates.rows() != k || input.coordinates.cols() != n) {
    return fail(CoreShiftError::dimension_mismatch());
  }
  if (!form.is_symmetric()) return fail(CoreShiftError::form_not_symmetric());
  CoreShiftWorkspaceSize size = QUORVATRINE_TRY(core_shift_workspace_size(n, k));
  // Must come before the checker runs, since its loops index the slices without checking their
  // lengths.
  if (std::optional<CoreShiftError> short_slice = shortfall(workspace, size)) return fail(*short_slice);
  return Check(input, workspace).run();
}

}  // namespace core_certificate
}  // namespace quorvatrine
