#include "schur_classify.hpp"

#include "support/fault.hpp"

namespace quorvatrine {
namespace {

// Variant names in declared order.
constexpr const char* ERROR_NAMES[] = {"DimensionMismatch", "NotSymmetric", "NegativePredecessor", "SingularPrefix",
                                       "Inertia",           "Solve",        "Arithmetic"};

const char* variant_name(ShellError::Kind kind) {
  auto index = static_cast<std::size_t>(kind);
  ensure(index < std::size(ERROR_NAMES), "unknown ShellError");
  return ERROR_NAMES[index];
}

}  // namespace

ShellError ShellError::singular_prefix(std::size_t order) {
  ShellError error(Kind::SingularPrefix);
  error.order_ = order;
  return error;
}
ShellError ShellError::inertia(InertiaError inner) {
  ShellError error(Kind::Inertia);
  error.inertia_ = inner;
  return error;
}
ShellError ShellError::solve(SolveError inner) {
  ShellError error(Kind::Solve);
  error.solve_ = inner;
  return error;
}
ShellError ShellError::arithmetic(WideError inner) {
  ShellError error(Kind::Arithmetic);
  error.arithmetic_ = inner;
  return error;
}

std::size_t ShellError::order() const {
  ensure(kind_ == Kind::SingularPrefix, "order of a ShellError without one");
  return order_;
}
const InertiaError& ShellError::inertia_error() const {
  ensure(kind_ == Kind::Inertia, "InertiaError of a ShellError without one");
  return inertia_;
}
const SolveError& ShellError::solve_error() const {
  ensure(kind_ == Kind::Solve, "SolveError of a ShellError without one");
  return solve_;
}
WideError ShellError::arithmetic_error() const {
  ensure(kind_ == Kind::Arithmetic, "WideError of a ShellError without one");
  return arithmetic_;
}

std::string ShellError::message() const {
  switch (kind_) {
    case Kind::DimensionMismatch:
      return "shell dimensions or workspace do not agree";
    case Kind::NotSymmetric:
      return "nested shell matrix must be symmetric";
    case Kind::NegativePredecessor:
      return "verified predecessor has negative inertia";
    case Kind::SingularPrefix:
      return "leading prefix of order " + int128::to_decimal(u128{order_}) + " is singular";
    case Kind::Inertia:
      return inertia_.message();
    case Kind::Solve:
      return solve_.message();
    case Kind::Arithmetic:
      return arithmetic_.message();
  }
  throw InternalFault("unknown ShellError");
}

void debug_write(debug::Writer& out, const ShellError& error) {
  const char* name = variant_name(error.kind());
  switch (error.kind()) {
    case ShellError::Kind::SingularPrefix:
      out.tuple(name, error.order());
      return;
    case ShellError::Kind::Inertia:
      out.tuple(name, error.inertia_error());
      return;
    case ShellError::Kind::Solve:
      out.tuple(name, error.solve_error());
      return;
    case ShellError::Kind::Arithmetic:
      out.tuple(name, error.arithmetic_error());
      return;
    default:
      out.unit(name);
  }
}

namespace schur_classify {
namespace {

Failure<ShellError> arithmetic(WideError error) { return fail(ShellError::arithmetic(error)); }

// L D Lᵀ of the matrix without exchanges into the scratch: row-major n x n
// with the multipliers L[k][j] below the diagonal and d_k on it (nothing
// above it is touched), then det_0 ... det_{n−1}. Answers n.
Result<std::size_t, ShellError> factor_prefixes(const Rational128Matrix& matrix, std::span<Rational128> scratch) {
  if (matrix.stored_rows() != matrix.stored_cols()) return fail(ShellError::dimension_mismatch());
  if (!matrix.is_symmetric()) return fail(ShellError::not_symmetric());
  std::size_t n = matrix.rows();
  std::size_t square, total;
  if (__builtin_mul_overflow(n, n, &square) || __builtin_add_overflow(n, square, &total)) {
    return arithmetic(WideError::Overflow);
  }
  if (scratch.size() < total) return fail(ShellError::dimension_mismatch());

  auto factor = [&](std::size_t row, std::size_t col) -> Rational128& { return scratch[row * n + col]; };
  Rational128 determinant = Rational128::ONE;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j <= k; ++j) {
      Rational128 v = matrix.at(k, j);
      for (std::size_t i = 0; i < j; ++i) {
        auto scaled = factor(k, i).checked_mul(factor(i, i));
        if (!scaled) return arithmetic(scaled.error());
        auto product = scaled->checked_mul(factor(j, i));
        if (!product) return arithmetic(product.error());
        auto next = v.checked_sub(*product);
        if (!next) return arithmetic(next.error());
        v = *next;
      }
      if (j < k) {
        auto multiplier = v.checked_div(factor(j, j));
        if (!multiplier) return arithmetic(multiplier.error());
        factor(k, j) = *multiplier;
        continue;
      }
      if (v.is_zero()) return fail(ShellError::singular_prefix(k + 1));
      factor(k, k) = v;
      auto next = determinant.checked_mul(v);
      if (!next) return arithmetic(next.error());
      determinant = *next;
      scratch[square + k] = determinant;
    }
  }
  return n;
}

// The ledger rows from a completed factorisation, one at a time.
class LedgerRows {
 public:
  LedgerRows(std::span<const Rational128> scratch, std::size_t n) : scratch_(scratch), n_(n) {}

  RegularShellEntry row(std::size_t k) {
    const Rational128& pivot = scratch_[k * n_ + k];
    if (pivot < Rational128::ZERO) ++negative_;
    return RegularShellEntry{pivot, scratch_[n_ * n_ + k], Inertia{k + 1 - negative_, negative_, 0}};
  }

 private:
  std::span<const Rational128> scratch_;
  std::size_t n_;
  std::size_t negative_ = 0;
};

}  // namespace

Result<void, ShellError> regular_shell_ledger(const Rational128Matrix& matrix, std::span<RegularShellEntry> ledger,
                                              std::span<Rational128> scratch) {
  if (ledger.size() != matrix.rows()) return fail(ShellError::dimension_mismatch());
  auto n = factor_prefixes(matrix, scratch);
  if (!n) return fail(n.error());
  LedgerRows rows(scratch, *n);
  for (std::size_t k = 0; k < *n; ++k) ledger[k] = rows.row(k);
  return {};
}

Result<bool, ShellError> check_regular_shell_ledger(const Rational128Matrix& matrix,
                                                    std::span<const RegularShellEntry> ledger,
                                                    std::span<Rational128> scratch) {
  auto n = factor_prefixes(matrix, scratch);
  if (!n) return fail(n.error());
  if (ledger.size() != *n) return false;
  LedgerRows rows(scratch, *n);
  for (std::size_t k = 0; k < *n; ++k) {
    if (rows.row(k) != ledger[k]) return false;
  }
  return true;
}

}  // namespace schur_classify
}  // namespace quorvatrine
