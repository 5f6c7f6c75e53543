// The bounds certificate: the witness checks in order with their ticks, the
// contact duals, and the contact moments.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "filter_builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::filter {
namespace {

using namespace testing;

// Runs the bounds check of a parsed problem and the contact moment computation, and compares each
// result text and tick count with expected ones. The builders make witnesses as plain wire values,
// and most failing cases change one key of an accepted witness. bounds() lets the check charge the
// meter that parsed the problem, so a tick count tells how far the check got before it stopped.
// Some cases also spoil a later field, to pin the order of the checks. moments() calls
// contact_moments directly, without a problem or a witness.
Value bernstein(Value residual, const char* tree = "0") {
  return wire::Object{{"kind", "bernsteinV1"},           {"left", 0},   {"right", 0}, {"square", texts({"1"})},
                      {"residual", std::move(residual)}, {"tree", tree}};
}

// One element of the witness's lower array. Its sign must match the problem sign at the same
// position, its box holds [row, coefficient] pairs, and its value is the bound for that sign,
// which may not lie below the value of the whole witness.
Value entry(const char* sign, Value::Array box, const char* bound, Value::Array contacts) {
  return wire::Object{{"sign", sign}, {"box", std::move(box)}, {"value", bound}, {"contacts", std::move(contacts)}};
}

Value contact(const char* point, const char* mass) { return Value::Array{point, mass}; }

// The boundary is passed as a Value because here it is a proof object. The sign defaults to 1, a
// sign that the problems checked with it allow.
Value witness(Value a, Value boundary, const char* value, const char* upper, Value::Array lower,
              const char* sign = "1") {
  return wire::Object{{"sign", sign},   {"a", std::move(a)}, {"boundary", std::move(boundary)},
                      {"value", value}, {"upper", upper},    {"lower", std::move(lower)}};
}

const Value SINGLE = filter_problem(1, 1, texts({"1"}), texts({"1"}));
// The row gives 1 * 1 = 1, which is the upper end. The box weight 1 gives the moment 1, equal to
// the sign bound 1 with no contacts needed, so both ends of the interval meet at 1.
const Value SINGLE_WITNESS =
    witness(texts({"1"}), bernstein(texts({"1"})), "1", "1", {entry("1", {pair(0, "1")}, "1", {})});

const Value WIDE = filter_problem(1, 2, texts({"2", "1/2"}), texts({"1"}));
// With a = (1, 0) the row gives 2 * 1 + 1/2 * 0 = 2, the upper end. The box moments are (2, 1/2).
// The bound 1 and the contact of mass 1 at 1/2 give 1 + 1 = 2 in column 0 and 1 * 1/2 = 1/2 in
// column 1, so they match and the lower end is 1.
const Value WIDE_WITNESS = witness(texts({"1", "0"}), bernstein(texts({"1", "0"})), "1", "2",
                                   {entry("1", {pair(0, "1")}, "1", {contact("1/2", "1")})});

// A rejected witness is an ordinary outcome here, with its message and ticks; a problem that does
// not parse fails the test instead.
Outcome bounds(const Value& problem, const Value& witness) {
  return on_problem(problem, [&](const Problem& parsed, arithmetic::Arithmetic& meter) {
    return parsed.verify_bounds(witness, meter);
  });
}

TEST(FilterBounds, StatementsOfTheWorkedExamples) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  // Parsing charges this same meter, yet the ticks listed below already add up to the total, so
  // the problem itself must cost nothing to parse.
  const Problem single = *Problem::parse(SINGLE, meter);
  const Result<Value> statement = single.verify_bounds(SINGLE_WITNESS, meter);
  ASSERT_TRUE(statement.ok()) << debug_text(statement.error());
  EXPECT_EQ(*statement,
            (Value(wire::Object{{"type", "positiveRealFilterBoundsV1"},
                                {"problemSha256", "f6317252e490d882a8dd43401318dd91eba6e559f07838bb238e57840f6b21b0"},
                                {"lower", "1"},
                                {"upper", "1"}})));
  // Ticks: 2 for the value and the upper end, 1 for a, 15 for the boundary,
  // 2 for the box, 1 for the sign bound and 7 for the row.
  EXPECT_EQ(meter.used(), 28u);

  // A second meter, since ticks accumulate over the life of a meter and the first one already
  // holds those of the single row.
  arithmetic::Arithmetic wide_meter(wire::Limits::DEFAULT);
  const Problem wide = *Problem::parse(WIDE, wide_meter);
  const Value wide_statement = *wide.verify_bounds(WIDE_WITNESS, wide_meter);
  EXPECT_EQ(*wide_statement.as_object()->find("lower"), Value("1"));
  EXPECT_EQ(*wide_statement.as_object()->find("upper"), Value("2"));
  // The digest is compared with the one the parsed problem reports, which ties the statement to
  // this problem without a second literal.
  EXPECT_EQ(*wide_statement.as_object()->find("problemSha256"), Value(*wide.digest()));
  // Ticks: 2 for the value and the upper end, 2 for a, 33 for the boundary,
  // 2 for the box, 1 for the sign bound, 6 for the contact and 12 for the row.
  EXPECT_EQ(wide_meter.used(), 58u);
}

TEST(FilterBounds, ChecksInOrder) {
  // Sign bounds 3 (for -1) and 2 (for 1); the hinge cost under 1 is 2.
  const Value both_signs = filter_problem(2, 1, texts({"-3", "2"}), texts({"-1", "1"}));
  // Row 0 is -3 and takes weight -1 under the sign -1, which gives the bound 3; row 1 gives 2
  // under the sign 1. The smaller bound is 2, so value "2" is attained, while "1" lies below both
  // bounds and equals neither.
  auto both = [](const char* value) {
    return witness(texts({"1"}), bernstein(texts({"1"})), value, "2",
                   {entry("-1", {pair(0, "1")}, "3", {}), entry("1", {pair(1, "1")}, "2", {})});
  };
  auto single = [](const char* key, Value value) { return with(SINGLE_WITNESS, key, std::move(value)); };
  // Replaces the whole lower array by one entry, so the fields read before it stay valid and cost
  // their usual 18 ticks.
  auto single_entry = [&](Value value) { return single("lower", Value::Array{std::move(value)}); };
  // For the single problem the running totals are 2 after the interval, 3 after a, 18 after the
  // boundary, 20 after the box, 21 after the sign bound and 28 after the row. A changed charge in
  // one stage therefore shifts the expected ticks of the cases that stop later.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      {"established", SINGLE, SINGLE_WITNESS, {"ok", 28}},
      {"established with a contact", WIDE, WIDE_WITNESS, {"ok", 58}},
      {"attained by the second sign", both_signs, both("2"), {"ok", 38}},
      {"no sign bound attains the value",
       both_signs,
       both("1"),
       {"rejected: lower endpoint differs from minimum sign bound", 24}},
      {"the optimum witness shape",
       SINGLE,
       with(SINGLE_WITNESS, "upper", std::nullopt),
       {"invalid_input: unexpected object fields", 0}},
      {"global sign not allowed", SINGLE, single("sign", "-1"), {"rejected: infeasible global sign", 0}},
      {"upper not reduced", SINGLE, single("upper", "3/3"), {"invalid_input: rational is not reduced", 2}},
      {"interval reversed, before a",
       SINGLE,
       with(with(single("value", "2"), "upper", "1"), "a", Value(0)),
       {"rejected: invalid claimed interval", 2}},
      {"negative lower end", SINGLE, single("value", "-1"), {"rejected: invalid claimed interval", 2}},
      {"a too short", WIDE, with(WIDE_WITNESS, "a", texts({"1"})), {"invalid_input: vector dimension mismatch", 2}},
      {"constant coefficient not one",
       SINGLE,
       single("a", texts({"1/2"})),
       {"rejected: constant coefficient must equal one", 3}},
      {"boundary given as a method",
       SINGLE,
       single("boundary", "chebyshev"),
       {"invalid_input: unexpected object fields", 3}},
      {"boundary proof before the duals",
       SINGLE,
       with(single("boundary", bernstein(texts({"1"}), "1")), "lower", Value(0)),
       {"invalid_input: incomplete Bernstein cover", 18}},
      {"lower not an array", SINGLE, single("lower", Value(0)), {"invalid_input: expected an array", 18}},
      {"no dual", SINGLE, single("lower", Value::Array{}), {"rejected: one dual per allowed sign required", 18}},
      {"entry without contacts",
       SINGLE,
       single_entry(with(entry("1", {pair(0, "1")}, "1", {}), "contacts", {})),
       {"invalid_input: unexpected object fields", 18}},
      {"entry of the other sign",
       SINGLE,
       single_entry(entry("-1", {pair(0, "1")}, "1", {})),
       {"rejected: dual signs differ from the ordered problem signs", 18}},
      {"box coefficient out of range",
       SINGLE,
       single_entry(entry("1", {pair(0, "2")}, "1", {})),
       {"rejected: sparse box coefficients must be in (0,1]", 20}},
      {"sign bound below the value",
       SINGLE,
       single_entry(entry("1", {pair(0, "1")}, "1/2", {})),
       {"rejected: sign bound below claimed minimum", 21}},
      {"contacts not an array",
       SINGLE,
       single_entry(with(entry("1", {pair(0, "1")}, "1", {}), "contacts", "0")),
       {"invalid_input: expected an array", 21}},
      {"value below the only sign bound",
       SINGLE,
       single("value", "1/2"),
       {"rejected: lower endpoint differs from minimum sign bound", 21}},
      {"upper not the hinge cost", SINGLE, single("upper", "2"), {"rejected: incorrect hinge objective", 28}},
      {"moments differ from the contacts in one entry",
       filter_problem(1, 2, texts({"2", "1"}), texts({"1"})),
       WIDE_WITNESS,
       {"rejected: contact moments do not match signed box", 58}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
  // which one failed.
  for (const auto& [name, problem, given, expected] : cases) EXPECT_EQ(bounds(problem, given), expected) << name;
}

// Returns the outcome of contact_moments for one sign bound. When written is given it receives the
// moments as texts, but on a failure it is left untouched.
Outcome moments(const char* bound, Value::Array contacts, std::size_t columns, Value::Array* written = nullptr) {
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  const arithmetic::Scalar parsed = *meter.parse_scalar(bound);
  // The bound is parsed on the other meter, so the ticks returned belong to the contacts alone.
  arithmetic::Arithmetic contact_meter(wire::Limits::DEFAULT);
  const Result<arithmetic::Vector> result = contact_moments(parsed, contacts, columns, contact_meter);
  if (written != nullptr && result.ok()) {
    const Value vector = arithmetic::write_vector(*result);
    // The span does not own its elements, so the written vector has to stay in a named variable
    // until they are copied.
    const std::span<const Value> elements = *vector.as_array();
    written->assign(elements.begin(), elements.end());
  }
  return outcome(result, contact_meter);
}

TEST(FilterContacts, PointsMassesAndTicks) {
  // A contact costs 2 ticks for reading its point and mass, and the rest depends on the columns: 4
  // in all for one column, 6 for two and 21 for five. A repeated point is found after 6 + 2 = 8
  // ticks, when the second contact has been read but not yet added. More contacts than columns are
  // refused before one is read.
  const std::tuple<const char*, Value::Array, std::size_t, Outcome> cases[] = {
      {"none", {}, 3, {"ok", 0}},
      {"one column", {contact("1", "1")}, 1, {"ok", 4}},
      {"two columns", {contact("1/2", "1")}, 2, {"ok", 6}},
      {"five columns", {contact("1/2", "1")}, 5, {"ok", 21}},
      {"both ends of the interval", {contact("-1", "1"), contact("1", "1/3")}, 2, {"ok", 12}},
      {"too many", {contact("0", "1"), contact("1", "1")}, 1, {"invalid_input: too many contacts", 0}},
      {"not an array", {Value("0")}, 2, {"invalid_input: expected an array", 0}},
      {"one value", {Value(Value::Array{"0"})}, 2, {"invalid_input: expected a contact point and mass", 0}},
      {"three values",
       {Value(Value::Array{"0", "1", "1"})},
       2,
       {"invalid_input: expected a contact point and mass", 0}},
      {"point not reduced", {contact("2/4", "1")}, 2, {"invalid_input: rational is not reduced", 1}},
      {"mass not a string", {Value(Value::Array{"0", 1})}, 2, {"invalid_input: expected a string", 1}},
      {"repeated point",
       {contact("1/2", "1"), contact("1/2", "1")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 8}},
      {"decreasing points",
       {contact("1/2", "1"), contact("0", "1")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 8}},
      {"point outside",
       {contact("2", "1")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 2}},
      {"point below -1",
       {contact("-3/2", "1")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 2}},
      {"zero mass",
       {contact("0", "0")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 2}},
      {"negative mass",
       {contact("0", "-1")},
       2,
       {"rejected: contacts need increasing points in [-1,1] and positive masses", 2}},
  };
  for (const auto& [name, contacts, columns, expected] : cases)
    EXPECT_EQ(moments("1", contacts, columns), expected) << name;
}

TEST(FilterContacts, ChebyshevValuesAtThePoints) {
  Value::Array written;
  // T_0..T_4 at 1/2 are 1, 1/2, -1/2, -1, -1/2; at -1 they alternate.
  ASSERT_EQ(moments("3/2", {contact("-1", "1/3"), contact("1/2", "2")}, 5, &written), (Outcome{"ok", 42}));
  // Column 0 is 3/2 + 1/3 + 2 = 23/6, the one place where the sign bound enters. The other columns
  // hold mass times Chebyshev value: -1/3 + 1 = 2/3, 1/3 - 1 = -2/3, -1/3 - 2 = -7/3 and 1/3 - 1 =
  // -2/3.
  EXPECT_EQ(Value(written), texts({"23/6", "2/3", "-2/3", "-7/3", "-2/3"}));
}

}  // namespace
}  // namespace quorvatrine::verifier::filter
