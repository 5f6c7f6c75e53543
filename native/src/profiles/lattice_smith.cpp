// "lattice_hermite" and "lattice_smith": a certificate constructed under the
// work limit or supplied by the caller, always replayed before it is used.
// A supplied certificate that does not replay is the answer
// {"verified": false}; a constructed one that does not is a failure.
#include <algorithm>
#include <optional>
#include <vector>

#include "integer_lattice/construct.hpp"
#include "integer_lattice/lattice.hpp"
#include "profiles/lattice_certificates.hpp"
#include "profiles/lattice_ops.hpp"

namespace quorvatrine::profiles {
namespace {

using integer_lattice::IntegerMatrix;
using integer_lattice::SmithCertificate;
using integer_lattice::VerifiedSmith;

// A successful answer rather than a failure, with no rank, certificate or solution beside the
// flag.
json::Value rejected() {
  json::Object object;
  object.set("verified", false);
  return json::Value(std::move(object));
}

// A null "certificate" selects construction and anything else is read as a supplied one. Both
// paths fill the same three vectors, so the replay and the writing below do not depend on where
// the data came from.
Read<json::Value> hermite_operation(const json::Object& arguments) {
  ProfileMatrix<i128> a = QUORVATRINE_TRY(read_integer_matrix(arguments["matrix"]));
  const IntegerMatrix matrix = QUORVATRINE_TRY(integer_view(a));
  const std::size_t m = a.rows, n = a.cols;

  // The constructor writes into these and needs them at full size. On the supplied path they are
  // replaced by the matrices that were read.
  std::vector<i128> left(m * m), left_inverse(m * m), form(m * n);
  const json::Value& certificate = arguments["certificate"];
  const bool supplied = !certificate.is_null();
  if (supplied) {
    left = QUORVATRINE_TRY(read_certificate_matrix(certificate["left"], m, m));
    left_inverse = QUORVATRINE_TRY(read_certificate_matrix(certificate["left_inverse"], m, m));
    form = QUORVATRINE_TRY(read_certificate_matrix(certificate["form"], m, n));
  } else {
    QUORVATRINE_TRY(lattice_library(integer_lattice::construct::hermite_certificate(
        matrix, integer_lattice::HermiteScratch{left, left_inverse}, form, LATTICE_WORK_LIMIT)));
  }

  // Built only now because assigning a supplied matrix above can replace a vector's storage, which
  // would leave an earlier view pointing at freed memory.
  const integer_lattice::HermiteCertificate view{
      QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(left, m, m))),
      QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(left_inverse, m, m))),
      QUORVATRINE_TRY(lattice_library(IntegerMatrix::create(form, m, n)))};
  // Three outcomes are kept apart: a library error returns at once with its text, an empty
  // optional means the certificate does not hold, and a value is the rank.
  std::optional<std::size_t> rank = QUORVATRINE_TRY(lattice_library(view.verify(matrix)));
  if (!rank) {
    if (supplied) return rejected();
    return fail(std::string("Hermite replay failed"));
  }

  json::Object written;
  written.set("left", write_integer_matrix(left, m, m));
  written.set("left_inverse", write_integer_matrix(left_inverse, m, m));
  written.set("form", write_integer_matrix(form, m, n));
  json::Object answer;
  answer.set("verified", true);
  // The rank is the one found by the replay. A rank inside a supplied certificate is never read.
  answer.set("rank", *rank);
  answer.set("certificate", json::Value(std::move(written)));
  return json::Value(std::move(answer));
}

// The witness row `row` of U, checked by `check`.
template <class Check>
Read<std::span<const i128>> checked_witness(const VerifiedSmith& verified, std::size_t row, Check check) {
  // A row number outside U gives no witness and fails before `check` runs. The span returned
  // points into the matrix behind `verified`, so it must be written out while the certificate
  // buffers are alive.
  auto witness = verified.left.row(row);
  if (!witness) return fail(std::string("missing witness"));
  bool holds = QUORVATRINE_TRY(lattice_library(check(*witness)));
  QUORVATRINE_TRY(require_replay(holds));
  return *witness;
}

// The two numbers arrive already written, since the integer solve has signed values and the
// modular solve unsigned ones.
json::Value incompatible(std::size_t row, json::Value transformed_rhs, json::Value divisor,
                         std::span<const i128> witness) {
  json::Object solve;
  solve.set("status", "incompatible");
  solve.set("row", row);
  solve.set("transformed_rhs", std::move(transformed_rhs));
  solve.set("divisor", std::move(divisor));
  solve.set("witness", write_integer_list(witness));
  solve.set("verified", true);
  return json::Value(std::move(solve));
}

// Solves over the integers from a replayed certificate. For the matrix (2), b = (4) has the
// solution (2), while b = (3) has none, because 2x = 3 holds for no integer, and is answered with
// a witness instead.
Read<json::Value> integer_solve(const IntegerMatrix& matrix, const VerifiedSmith& verified,
                                std::span<const i128> b) {
  // The solution has one entry per column of the original matrix, as the right factor is n x n.
  // The coordinates are needed only up to the rank.
  std::vector<i128> solution(verified.right.rows), coordinates(verified.rank);
  auto outcome =
      QUORVATRINE_TRY(lattice_library(SmithCertificate::solve_into(verified, b, solution, coordinates)));
  if (outcome.kind() == integer_lattice::SmithSolution::Kind::Incompatible) {
    const auto& failed = outcome.get<integer_lattice::SmithSolution::Kind::Incompatible>();
    // The witness is checked against the original matrix and b, not against the transformed system
    // it was found in.
    auto witness = QUORVATRINE_TRY(checked_witness(verified, failed.row, [&](std::span<const i128> u) {
      return integer_lattice::verify_incompatibility(matrix, b, u, failed.divisor);
    }));
    return incompatible(failed.row, write_integer(failed.transformed_rhs), write_integer(failed.divisor), witness);
  }
  json::Object solve;
  solve.set("status", "solved");
  solve.set("solution", write_integer_list(solution));
  return json::Value(std::move(solve));
}

// Returns one solution together with the residue class of each Smith coordinate. For the matrix
// (2), b = (4) and modulus 6, both 2 and 5 solve the system, but "solution" holds a single one.
Read<json::Value> modular_solve(const IntegerMatrix& matrix, const VerifiedSmith& verified, std::span<const i128> b,
                                u128 modulus) {
  // One class per column, n in all, and not just one per unit of rank as in the integer solve.
  std::vector<integer_lattice::ResidueClass> classes(verified.right.cols);
  auto outcome =
      QUORVATRINE_TRY(lattice_library(SmithCertificate::solve_modulo_into(verified, b, modulus, classes)));
  if (outcome.kind() == integer_lattice::ModularSolution::Kind::Incompatible) {
    const auto& failed = outcome.get<integer_lattice::ModularSolution::Kind::Incompatible>();
    auto witness = QUORVATRINE_TRY(checked_witness(verified, failed.row, [&](std::span<const i128> u) {
      return integer_lattice::verify_modular_incompatibility(matrix, b, modulus, u, failed.divisor);
    }));
    return incompatible(failed.row, write_unsigned(failed.transformed_rhs), write_unsigned(failed.divisor), witness);
  }
  std::vector<u128> residues, solution(verified.right.rows);
  json::Array coordinates;
  for (const auto& c : classes) {
    // The residues are the representatives handed to the check below, so they must keep the order
    // of the classes.
    residues.push_back(c.residue);
    json::Object row;
    row.set("residue", write_unsigned(c.residue));
    row.set("step", write_unsigned(c.step));
    row.set("count", write_unsigned(c.count));
    coordinates.emplace_back(std::move(row));
  }
  // This call also fills `solution`: the residues are Smith coordinates, and it is here that they
  // become a solution of the original system. Writing the solution before this step would give
  // zeros.
  bool below = QUORVATRINE_TRY(
      lattice_library(integer_lattice::verify_modular_solution(verified, residues, modulus, solution)));
  QUORVATRINE_TRY(require_replay(below));
  json::Array written;
  for (u128 x : solution) written.push_back(write_unsigned(x));
  json::Object solve;
  solve.set("status", "solved");
  solve.set("solution", json::Value(std::move(written)));
  solve.set("smith_coordinates", json::Value(std::move(coordinates)));
  return json::Value(std::move(solve));
}

// The certificate is settled first, and "rhs" and "modulus" are looked at only after it has
// replayed. A supplied certificate that is rejected is therefore answered as such even when those
// two are malformed.
Read<json::Value> smith_operation(const json::Object& arguments) {
  ProfileMatrix<i128> a = QUORVATRINE_TRY(read_integer_matrix(arguments["matrix"]));
  const IntegerMatrix matrix = QUORVATRINE_TRY(integer_view(a));
  const std::size_t m = a.rows, n = a.cols;
  // Scratch of the matrix's own size, used by the constructor when it runs and again by the
  // replay.
  std::vector<i128> work(m * n);

  const json::Value& certificate = arguments["certificate"];
  const bool supplied = !certificate.is_null();
  SmithBuffers buffers;
  if (supplied) {
    buffers = QUORVATRINE_TRY(read_smith_certificate(certificate, m, n));
  } else {
    // The default SmithBuffers has empty vectors, so the constructor needs this sizing before
    // scratch() is taken.
    buffers = SmithBuffers::zeroed(m, n);
    QUORVATRINE_TRY(lattice_library(
        integer_lattice::construct::smith_certificate(matrix, buffers.scratch(), work, LATTICE_WORK_LIMIT)));
  }

  const SmithCertificate view = QUORVATRINE_TRY(buffers.view());
  std::optional<VerifiedSmith> replayed = QUORVATRINE_TRY(lattice_library(view.verify(matrix, work)));
  if (!replayed) {
    if (supplied) return rejected();
    return fail(std::string("Smith replay failed"));
  }
  const VerifiedSmith& verified = *replayed;
  // The kernel has n - rank basis vectors, written as the columns of an n x free matrix. A 2 x 3
  // matrix of rank 2 gives free = 1 and three rows of one entry. When the rank equals n, the
  // kernel is empty and n empty rows are written.
  const std::size_t free = n - verified.rank;
  std::vector<i128> kernel(n * free);
  QUORVATRINE_TRY(lattice_library(SmithCertificate::kernel_basis_into(verified, kernel)));

  json::Object answer;
  answer.set("certificate", write_smith_certificate(buffers));
  answer.set("rank", verified.rank);
  answer.set("kernel_basis", write_integer_matrix(kernel, n, free));
  answer.set("verified", true);

  const json::Value& rhs = arguments["rhs"];
  const json::Value& modulus = arguments["modulus"];
  // Without a right-hand side the answer ends here and has no "solve" key. A modulus on its own is
  // refused rather than ignored.
  if (rhs.is_null()) {
    if (!modulus.is_null()) return fail(std::string("modulus requires a right-hand side"));
    return json::Value(std::move(answer));
  }
  std::vector<i128> b = QUORVATRINE_TRY(read_integer_list(rhs, m, m));
  json::Value solve;
  if (modulus.is_null()) {
    solve = QUORVATRINE_TRY(integer_solve(matrix, verified, b));
  } else {
    u128 mu = QUORVATRINE_TRY(read_u128(modulus));
    solve = QUORVATRINE_TRY(modular_solve(matrix, verified, b, mu));
  }
  // An incompatible system still lands here as a normal answer: the outer "verified" speaks for
  // the certificate, and "solve" carries its own status.
  answer.set("solve", std::move(solve));
  return json::Value(std::move(answer));
}

}  // namespace

ModuleAnswer lattice_hermite(const json::Object& arguments) { return module_answer(hermite_operation(arguments)); }

ModuleAnswer lattice_smith(const json::Object& arguments) { return module_answer(smith_operation(arguments)); }

}  // namespace quorvatrine::profiles
