// The library's kernels against FLINT on the same fixtures: certified rank
// with its check against FLINT's rank alone, the determinant against FLINT's
// rational determinant, and the self-checked symmetric congruence against
// FLINT's fraction-free LU and determinant of the same form; the checked
// characteristic polynomial against FLINT's; the dense product of two
// polynomials of 64-bit rationals against FLINT's fmpq_poly_mul; the Moebius
// table up to its limit against FLINT's Moebius sieve and its one-at-a-time
// Moebius function; the Smith and Hermite certificates of an integer matrix,
// constructed and replayed, against FLINT's fmpz_mat_snf and fmpz_mat_hnf;
// checked addition and multiplication of Rational128 and of the 64-bit
// Rational against fmpq_add and fmpq_mul on small and on large parts.
#include <array>

#include "ratio_report.hpp"

namespace {

using quorvatrine::bench::Comparison;

constexpr std::array COMPARISONS{
    Comparison{"rank+check / FLINT rref rank, full rank", "certified_rank/full_rank", "flint_rref_rank/full_rank", 2},
    Comparison{"rank+check / FLINT integer rank, full rank", "certified_rank/full_rank",
               "flint_integer_rank/full_rank", 2},
    Comparison{"rank+check / FLINT rref rank, rank 12", "certified_rank/rank_12", "flint_rref_rank/rank_12", 2},
    Comparison{"rank+check / FLINT integer rank, rank 12", "certified_rank/rank_12", "flint_integer_rank/rank_12", 2},
    Comparison{"rank+check / FLINT rref rank, symmetric", "certified_rank/symmetric_indefinite",
               "flint_rref_rank/symmetric_indefinite", 2},
    Comparison{"rank+check / FLINT integer rank, symmetric", "certified_rank/symmetric_indefinite",
               "flint_integer_rank/symmetric_indefinite", 2},
    Comparison{"rank check alone / FLINT integer rank, full", "rank_check/full_rank", "flint_integer_rank/full_rank", 0},
    Comparison{"rank check alone / FLINT integer rank, rank 12", "rank_check/rank_12", "flint_integer_rank/rank_12",
               0},
    Comparison{"determinant / FLINT det, full rank", "determinant/full_rank", "flint_determinant/full_rank", 1.5},
    Comparison{"determinant / FLINT det, rank 12", "determinant/rank_12", "flint_determinant/rank_12", 1.5},
    Comparison{"determinant / FLINT det, symmetric", "determinant/symmetric_indefinite",
               "flint_determinant/symmetric_indefinite", 1.5},
    Comparison{"congruence+check / FLINT fflu, symmetric", "congruence/symmetric_indefinite",
               "flint_fflu/symmetric_indefinite", 0},
    Comparison{"congruence+check / FLINT det, symmetric", "congruence/symmetric_indefinite",
               "flint_determinant/symmetric_indefinite", 0},
    Comparison{"congruence+check / FLINT fflu, zero diagonal", "congruence/zero_diagonal", "flint_fflu/zero_diagonal",
               0},
    Comparison{"congruence+check / FLINT det, zero diagonal", "congruence/zero_diagonal",
               "flint_determinant/zero_diagonal", 0},
    Comparison{"charpoly+check / FLINT charpoly, sparse", "characteristic_polynomial/sparse_symmetric",
               "flint_charpoly/sparse_symmetric", 0},
    Comparison{"poly product / FLINT fmpq_poly_mul, degree 23", "polynomial_product/degree_23",
               "flint_polynomial_product/degree_23", 0},
    Comparison{"Moebius table / FLINT n_moebius_mu_vec, 1..256", "moebius_table/up_to_256",
               "flint_moebius_vector/up_to_256", 0},
    Comparison{"Moebius table / FLINT n_moebius_mu each, 1..256", "moebius_table/up_to_256",
               "flint_moebius_each/up_to_256", 0},
    Comparison{"Smith cert+replay / FLINT snf, sparse unit", "smith_certificate/sparse_unit", "flint_snf/sparse_unit",
               0},
    Comparison{"Hermite cert+replay / FLINT hnf, sparse unit", "hermite_certificate/sparse_unit",
               "flint_hnf/sparse_unit", 0},
    Comparison{"Rational128 add / fmpq_add, small", "rational128_add/small", "flint_fmpq_add/small", 0.4},
    Comparison{"Rational128 mul / fmpq_mul, small", "rational128_mul/small", "flint_fmpq_mul/small", 0.4},
    Comparison{"Rational add / fmpq_add, small", "rational64_add/small", "flint_fmpq_add/small", 0.3},
    Comparison{"Rational mul / fmpq_mul, small", "rational64_mul/small", "flint_fmpq_mul/small", 0.3},
    Comparison{"Rational128 add / fmpq_add, 62 bits", "rational128_add/bits_62", "flint_fmpq_add/bits_62", 0},
    Comparison{"Rational128 mul / fmpq_mul, 62 bits", "rational128_mul/bits_62", "flint_fmpq_mul/bits_62", 0},
    Comparison{"Rational add / fmpq_add, 62 bits", "rational64_add/bits_62", "flint_fmpq_add/bits_62", 0},
    Comparison{"Rational mul / fmpq_mul, 62 bits", "rational64_mul/bits_62", "flint_fmpq_mul/bits_62", 0},
    Comparison{"Rational128 add / fmpq_add, 126 bits", "rational128_add/bits_126", "flint_fmpq_add/bits_126", 0},
    Comparison{"Rational128 mul / fmpq_mul, 126 bits", "rational128_mul/bits_126", "flint_fmpq_mul/bits_126", 0},
};

}  // namespace

int main(int argc, char** argv) { return quorvatrine::bench::run_with_ratios(argc, argv, COMPARISONS); }
