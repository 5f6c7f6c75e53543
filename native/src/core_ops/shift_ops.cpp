/*
 * Tests a form, basis and coordinates against a leakage bound and a shift, and answers with either
 * the evidence or the reason for rejection. The three matrices are read first, the workspace is
 * sized from the form's rows and the basis's columns, and only then are the two scalars read. A
 * rejection is an ordinary answer with "verified" false, whereas bad input or a failed computation
 * is returned as an error.
 */
#include "core_ops/shift_ops.hpp"

#include <vector>

#include "core_certificate.hpp"
#include "core_ops/buffers.hpp"
#include "core_ops/readers.hpp"
#include "inertia.hpp"
#include "support/debug.hpp"

namespace quorvatrine::core_ops {
namespace {

json::Value inertia_object(const Inertia& inertia) {
  return json::Value(json::Object{
      {"negative", inertia.negative},
      {"positive", inertia.positive},
      {"zero", inertia.zero},
  });
}

// The two reasons that carry their own keys are named bare; the others are
// shown by their debug text.
json::Value rejected_answer(const CoreShiftRejection& reason) {
  using Reason = CoreShiftRejection::Kind;
  // The inertia and the squared leakage are each read only under the kind that carries them, so
  // the kind must be tested first.
  switch (reason.kind()) {
    case Reason::NegativeCore:
      return json::Value(json::Object{
          {"core_inertia", inertia_object(reason.inertia())},
          {"reason", std::string(variant_name(reason.kind()))},
          {"verified", false},
      });
    case Reason::LeakageExceeded:
      return json::Value(json::Object{
          {"leakage_squared", rational_text(reason.squared())},
          {"reason", std::string(variant_name(reason.kind()))},
          {"verified", false},
      });
    // A kind added later also lands here and is shown by its debug text until it gets a case of
    // its own.
    default:
      return json::Value(json::Object{
          {"reason", debug_text(reason)},
          {"verified", false},
      });
  }
}

}  // namespace

OperationResult shift(const json::Object& arguments) {
  ParsedMatrix form = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("form")));
  ParsedMatrix basis = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("basis")));
  ParsedMatrix coordinates = QUORVATRINE_TRY(parse_rational_matrix(arguments.get("coordinates")));

  // Sized before the rationals are read, so a wide basis fails first.
  CoreShiftWorkspaceSize size = QUORVATRINE_TRY(core_certificate::core_shift_workspace_size(form.rows, basis.cols));
  RankBuffers rank = RankBuffers::allocate(size.integers, size.indices, size.rationals);
  CongruenceBuffers factors = CongruenceBuffers::allocate(size.permutation, size.lower, size.pivots);

  // The views are made after sizing, so an error in sizing is reported ahead of an error in
  // creating them.
  Rational128Matrix form_view = QUORVATRINE_TRY(Rational128Matrix::create(form.rows, form.cols, form.entries));
  Rational128Matrix basis_view = QUORVATRINE_TRY(Rational128Matrix::create(basis.rows, basis.cols, basis.entries));
  Rational128Matrix coordinates_view = QUORVATRINE_TRY(matrix_view(coordinates));

  Rational128 leakage_bound = QUORVATRINE_TRY(parse_exact_rational(arguments.get("leakage_bound")));
  Rational128 shift_value = QUORVATRINE_TRY(parse_exact_rational(arguments.get("shift")));

  std::vector<Rational128> core(size.core);
  std::vector<Rational128> products(size.products);
  // All buffers passed here are locals that live until the function returns, so the verdict can be
  // read safely below.
  CoreShiftVerdict verdict = QUORVATRINE_TRY(core_certificate::core_shift_certificate(
      CoreShiftInput{form_view, basis_view, coordinates_view, leakage_bound, shift_value},
      CoreShiftWorkspace{core, products, factors.output(), rank.workspace()}));

  // The verdict holds either a rejection or evidence, so this test must come before either is
  // read.
  if (!verdict.is_verified()) return rejected_answer(verdict.rejection());
  const CoreShiftEvidence& evidence = verdict.evidence();
  return json::Value(json::Object{
      {"core_inertia", inertia_object(evidence.core_inertia())},
      {"leakage_squared", rational_text(evidence.leakage_squared())},
      {"verified", true},
  });
}

}  // namespace quorvatrine::core_ops
