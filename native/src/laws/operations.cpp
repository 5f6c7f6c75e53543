/*
 * Proposes, checks and combines integer laws, and certifies a law for a whole linear system. Each
 * operation reads its arguments in turn, hands them to the discovery, accumulation or theorems
 * functions, and builds a JSON answer. The first failure ends the operation, and the partly built
 * answer is dropped. A law that does not hold is an ordinary answer with status "rejected", not a
 * failure. No state is kept between calls.
 */
#include "laws/operations.hpp"

#include <optional>

#include "accumulation.hpp"
#include "discovery.hpp"
#include "theorems.hpp"

namespace quorvatrine::laws {
namespace {

json::Value row_texts(std::span<const discovery::Row> rows) {
  json::Array out;
  out.reserve(rows.size());
  for (const discovery::Row& row : rows) out.push_back(integer_texts(row));
  return out;
}

// Powers go out as JSON numbers, the form read_powers takes them in, while law entries and terms
// go out as decimal strings.
json::Value power_numbers(std::span<const std::uint64_t> powers) {
  json::Array out;
  out.reserve(powers.size());
  for (std::uint64_t power : powers) out.emplace_back(power);
  return out;
}

}  // namespace

// The caller must rule out NoLaw first, as fit_law does: that kind leaves the switch and reaches
// the throw. The law is returned by value, so it does not depend on the outcome's lifetime.
theorems::Law write_fit_route(json::Object& answer, const theorems::ScreenOutcome& outcome) {
  using Kind = theorems::ScreenOutcome::Kind;
  switch (outcome.kind()) {
    case Kind::Stored:
      answer.set("route", "stored");
      answer.set("stored_index", outcome.get<Kind::Stored>().index);
      return outcome.get<Kind::Stored>().law;
    case Kind::Bounded: answer.set("route", "bounded"); return outcome.inner<Kind::Bounded>();
    case Kind::Fallback: answer.set("route", "fallback"); return outcome.inner<Kind::Fallback>();
    case Kind::NoLaw: break;
  }
  throw InternalFault("fit route of an outcome without a law");
}

// Picks one of three searches from the keys given. "powers" wins over the rest, and "max_order",
// "bounded_order" and "saved" are then not even read. Otherwise "bounded_order" or "saved" selects
// the screening, and with neither the plain minimal search runs. The answer starts as "open" and
// stays so when no law is found.
LawResult<json::Value> fit_law(const json::Object& arguments) {
  IntegerList terms = QUORVATRINE_TRY(read_integer_list(arguments["terms"]));
  json::Object answer{{"status", "open"}, {"scope", "samples"}};
  std::optional<theorems::Law> law;
  if (given(arguments, "powers")) {
    std::vector<std::uint64_t> powers = QUORVATRINE_TRY(read_powers(arguments["powers"]));
    answer.set("route", "support");
    law = QUORVATRINE_TRY(theorems::solve_law_for_taps(terms, powers));
  } else {
    std::uint64_t max_order = QUORVATRINE_TRY(read_nonnegative(arguments["max_order"]));
    if (given(arguments, "bounded_order") || given(arguments, "saved")) {
      // Either key alone is enough: without "bounded_order" the bound equals max_order, and
      // without "saved" the list of saved laws stays empty.
      std::uint64_t bounded = max_order;
      if (given(arguments, "bounded_order")) bounded = QUORVATRINE_TRY(read_nonnegative(arguments["bounded_order"]));
      IntegerRows saved;
      if (given(arguments, "saved")) saved = QUORVATRINE_TRY(read_integer_rows(arguments["saved"]));
      auto outcome = QUORVATRINE_TRY(theorems::screen_saved_laws(terms, saved, bounded, max_order));
      // An outcome without a law writes no route, whereas the other two searches set theirs before
      // they run and so show it in an "open" answer too.
      if (outcome.kind() != theorems::ScreenOutcome::Kind::NoLaw) law = write_fit_route(answer, outcome);
    } else {
      answer.set("route", "hankel");
      law = QUORVATRINE_TRY(theorems::find_minimal_law(terms, max_order));
    }
  }
  if (law) {
    // Only the given terms back this law, hence "proposed"; "verified" is kept for laws checked
    // against a model or system.
    answer.set("status", "proposed");
    answer.set("taps", integer_texts(*law));
  }
  return json::Value(std::move(answer));
}

LawResult<json::Object> orbit_verdict(const LawModel& model, std::span<const i128> taps) {
  bool holds = QUORVATRINE_TRY(theorems::check_orbit_law(model.matrix, model.output, model.initial, taps));
  json::Object verdict{{"status", holds ? "verified" : "rejected"},
                       {"scope", "given_initial_state"},
                       {"taps", integer_texts(taps)}};
  bool minimal = false;
  // Minimality is asked only of a law that holds, so a rejected law reports minimal as false
  // without a second check.
  if (holds) minimal = QUORVATRINE_TRY(theorems::check_minimal_orbit_law(model.matrix, model.output, model.initial, taps));
  verdict.set("minimal", minimal);
  return verdict;
}

LawResult<json::Value> check_orbit(const json::Object& arguments) {
  LawModel model = QUORVATRINE_TRY(read_model(arguments["model"]));
  IntegerList taps = QUORVATRINE_TRY(read_integer_list(arguments["taps"]));
  return json::Value(QUORVATRINE_TRY(orbit_verdict(model, taps)));
}

// The powers are always answered; "terms" and "factor" each add their own result and do not depend
// on one another.
LawResult<json::Value> filter_law(const json::Object& arguments) {
  IntegerList taps = QUORVATRINE_TRY(read_integer_list(arguments["taps"]));
  json::Object answer{{"powers", power_numbers(QUORVATRINE_TRY(accumulation::recurrence_powers(taps)))}};
  if (given(arguments, "terms")) {
    IntegerList terms = QUORVATRINE_TRY(read_integer_list(arguments["terms"]));
    answer.set("residual", integer_texts(QUORVATRINE_TRY(accumulation::filter_residuals(terms, taps))));
  }
  if (given(arguments, "factor")) {
    IntegerList factor = QUORVATRINE_TRY(read_integer_list(arguments["factor"]));
    answer.set("product", integer_texts(QUORVATRINE_TRY(accumulation::multiply_recurrences(taps, factor))));
  }
  return json::Value(std::move(answer));
}

LawResult<json::Value> observe_system(const json::Object& arguments) {
  IntegerRows matrix = QUORVATRINE_TRY(read_integer_rows(arguments["matrix"]));
  IntegerList output = QUORVATRINE_TRY(read_integer_list(arguments["output"]));
  // Two failures are kept apart here: the outer result carries unreadable taps, the inner one the
  // discovery error. Inside the lambda, QUORVATRINE_TRY leaves only the lambda, so both meet in
  // the tests below. Without "taps" the minimal law is computed; with them the given law is
  // checked.
  auto built = [&]() -> LawResult<discovery::DiscoveryResult<discovery::ObservableCertificate>> {
    if (!given(arguments, "taps")) return discovery::minimal_observable_certificate(matrix, output);
    IntegerList taps = QUORVATRINE_TRY(read_integer_list(arguments["taps"]));
    return discovery::check_observable_law(matrix, output, taps);
  }();
  if (!built) return fail(std::move(built).error());
  if (!built->ok()) {
    // A law that is not a valid minimal law is an answer, not a failure.
    if (built->error() == discovery::DiscoveryError::InvalidCertificate) {
      return json::Value(json::Object{{"status", "rejected"}, {"scope", "all_initial_states"}});
    }
    return fail(built->error());
  }
  const discovery::ObservableCertificate& certificate = built->value();
  // The certificate is verified against the matrix and output before "verified" is written,
  // whichever way it was obtained.
  QUORVATRINE_TRY(discovery::verify_observable_certificate(certificate, matrix, output));
  json::Object answer{{"status", "verified"},
                      {"scope", "all_initial_states"},
                      {"order", certificate.order()},
                      {"taps", integer_texts(certificate.taps)}};
  const bool* include_basis = arguments["include_basis"].as_boolean();
  if (include_basis && *include_basis) answer.set("basis", row_texts(certificate.basis_rows));
  // The count is read even without "initial", since a positive count with no starting vector must
  // be refused. A count of 0 is then accepted and leaves "terms" out of the answer.
  std::uint64_t count = QUORVATRINE_TRY(read_nonnegative(arguments["count"]));
  if (given(arguments, "initial")) {
    IntegerList initial = QUORVATRINE_TRY(read_integer_list(arguments["initial"]));
    auto reduced = QUORVATRINE_TRY(discovery::reduced_observable_terms(certificate, initial, count));
    auto direct = QUORVATRINE_TRY(discovery::generate_observable_terms(matrix, output, initial, count));
    // The same terms are computed through the certificate and by running the full system; they are
    // answered only if both agree entry for entry.
    if (reduced != direct) return fail(LawFailure("reduction and direct evolution disagree"));
    answer.set("terms", integer_texts(reduced));
  } else if (count > 0) {
    return fail(LawFailure("provide an initial vector to generate terms"));
  }
  return json::Value(std::move(answer));
}

}  // namespace quorvatrine::laws
