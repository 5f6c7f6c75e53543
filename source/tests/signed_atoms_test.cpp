/*
 * Exercises the reduction of a list of (coordinate, mass) atoms to its canonical support, where
 * coordinates strictly increase and no mass is zero. canonical_atoms_into writes the support into
 * storage from the caller, which must be as long as the input, and the entries are read back from
 * there. jordan_mass and support_gap_empty then work on that support. check_canonical_atoms
 * instead judges a proposed list against the original input, and can answer with an error, a
 * present value or an absent one.
 */
#include "signed_atoms.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exact.hpp"
#include "printing.hpp"

namespace quorvatrine {
namespace {

using quorvatrine::testing::q;
using signed_atoms::Atom;
using signed_atoms::CanonicalAtoms;
using signed_atoms::Endpoint;
using signed_atoms::JordanMass;

// These two cancel exactly, and one more unit on either overflows or nearly so, which makes the
// order of summation decide whether a run fits.
const Rational128 MAX = Rational128::from_integer(I128_MAX);
const Rational128 MINUS_MAX = Rational128::from_integer(-I128_MAX);

// Order and repeated coordinates are kept as given, because some tests depend on the order in
// which masses are supplied.
std::vector<Atom> atoms_of(std::initializer_list<std::pair<Rational128, Rational128>> pairs) {
  std::vector<Atom> atoms;
  for (const auto& [coordinate, mass] : pairs) atoms.push_back(Atom{coordinate, mass});
  return atoms;
}

// The canonical support of supplied, copied out of the output storage.
std::vector<Atom> canonical(const std::vector<Atom>& supplied) {
  // The copy gives output the same length as supplied; any other length fails with a dimension
  // mismatch.
  std::vector<Atom> output = supplied;
  CanonicalAtoms support = signed_atoms::canonical_atoms_into(supplied, output).value();
  // The entries live in output, which ends with this function, so they are copied into a vector
  // before returning.
  return {support.entries().begin(), support.entries().end()};
}

TEST(SignedAtoms, WorkedExample) {
  // Coordinate 0 carries 1 and −1, which cancel, so only coordinates 1 and 2 stay in the support.
  const auto supplied = atoms_of({{q(0), q(1)}, {q(1), q(3)}, {q(0), q(-1)}, {q(2), q(-4)}});
  std::vector<Atom> output = supplied;
  CanonicalAtoms support = signed_atoms::canonical_atoms_into(supplied, output).value();
  const auto expected = atoms_of({{q(1), q(3)}, {q(2), q(-4)}});
  EXPECT_EQ(std::vector<Atom>(support.entries().begin(), support.entries().end()), expected);
  // The outer result says the check ran without overflow, and the inner optional says the entries
  // are the support, so both are tested.
  EXPECT_TRUE(signed_atoms::check_canonical_atoms(supplied, support.entries()).value().has_value());
  // The positive masses add to 3, the magnitudes of the negative ones to 4, and all magnitudes to
  // 7.
  EXPECT_EQ(signed_atoms::jordan_mass(support).value(), (JordanMass{q(3), q(4), q(7)}));
  // The interval [0, 0] counts as empty although atoms were supplied at 0, because the query sees
  // only what is left after cancellation.
  EXPECT_TRUE(signed_atoms::support_gap_empty(support, q(0), Endpoint::Closed, q(0), Endpoint::Closed).value());
  EXPECT_EQ(
      debug_text(expected[0]),
      "Atom { coordinate: Rational128(Rational128 { n: 1, d: 1 }), mass: Rational128(Rational128 { n: 3, d: 1 }) }");
}

TEST(SignedAtoms, RunsAreSummedInBalancedOrder) {
  EXPECT_EQ(canonical(atoms_of({{q(4), q(1)}, {q(4), q(7)}, {q(4), q(-5)}})), atoms_of({{q(4), q(3)}}));
  // Left to right in sorted order, -MAX + -MAX overflows; balanced, every
  // partial sum stays in range and the run cancels.
  const auto cancelling = atoms_of({{q(0), MAX}, {q(0), MINUS_MAX}, {q(0), MAX}, {q(0), MINUS_MAX}, {q(1), q(2)}});
  EXPECT_EQ(canonical(cancelling), atoms_of({{q(1), q(2)}}));
  // The check sums in supplied order: MAX − MAX + MAX − MAX stays in range.
  const auto support = canonical(cancelling);
  EXPECT_TRUE(signed_atoms::check_canonical_atoms(cancelling, support).value().has_value());
}

TEST(SignedAtoms, CheckMayOverflowWhereTheConstructionDidNot) {
  // Balanced: −1, then MAX, then 1 gives MAX; supplied order MAX + 1 overflows.
  const auto supplied = atoms_of({{q(0), MAX}, {q(0), q(1)}, {q(0), q(-1)}});
  const auto support = canonical(supplied);
  EXPECT_EQ(support, atoms_of({{q(0), MAX}}));
  // The support is right, yet the answer must be Overflow and not an absent value, which would
  // call the support wrong.
  auto checked = signed_atoms::check_canonical_atoms(supplied, support);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), WideError::Overflow);
}

TEST(SignedAtoms, OverflowAndShapeFailures) {
  // No negative mass offsets this run, so no order of adding helps: MAX + 1 does not fit.
  const auto overflowing = atoms_of({{q(0), MAX}, {q(0), q(1)}});
  std::vector<Atom> output = overflowing;
  EXPECT_EQ(signed_atoms::canonical_atoms_into(overflowing, output).error(), WideError::Overflow);

  const auto supplied = atoms_of({{q(1), q(2)}});
  // One input atom meets two output slots. The call must fail and leave the marker atoms as they
  // were.
  std::vector<Atom> longer = atoms_of({{q(7), q(7)}, {q(8), q(8)}});
  const std::vector<Atom> before = longer;
  auto mismatch = signed_atoms::canonical_atoms_into(supplied, longer);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().message(), "dimension mismatch");
  EXPECT_EQ(longer, before);

  // Two positive masses whose total leaves 128 bits.
  const auto big = atoms_of({{q(0), MAX}, {q(1), q(1)}});
  std::vector<Atom> big_output = big;
  // The coordinates differ, so no masses are merged and the support forms normally. The overflow
  // first appears when jordan_mass adds MAX and 1.
  CanonicalAtoms support = signed_atoms::canonical_atoms_into(big, big_output).value();
  EXPECT_EQ(signed_atoms::jordan_mass(support).error(), WideError::Overflow);
}

TEST(SignedAtoms, EmptyList) {
  std::vector<Atom> none;
  std::vector<Atom> output;
  CanonicalAtoms support = signed_atoms::canonical_atoms_into(none, output).value();
  EXPECT_TRUE(support.entries().empty());
  EXPECT_TRUE(signed_atoms::check_canonical_atoms(none, support.entries()).value().has_value());
  EXPECT_EQ(signed_atoms::jordan_mass(support).value(), (JordanMass{q(0), q(0), q(0)}));
  EXPECT_TRUE(signed_atoms::support_gap_empty(support, q(-9), Endpoint::Closed, q(9), Endpoint::Closed).value());
}

TEST(SignedAtoms, CheckRejectsWrongSupports) {
  // Not strictly increasing, so the check sums per coordinate.
  const auto unsorted = atoms_of({{q(2), q(1)}, {q(1), q(3)}, {q(2), q(-1)}, {q(5), q(4)}});
  // Strictly increasing, so the check compares atom for atom.
  const auto sorted = atoms_of({{q(1), q(3)}, {q(2), q(0)}, {q(5), q(4)}});
  struct Case {
    const char* name;
    const std::vector<Atom>* supplied;
    std::vector<Atom> entries;
    bool present;
  };
  // Summing unsorted gives 3 at coordinate 1, 1 − 1 = 0 at 2 and 4 at 5, so its support is (1, 3),
  // (5, 4). The other list has the same support, since its zero mass at 2 drops out. The rows
  // marked false depart from that list by an added, missing, repeated, misplaced or altered atom.
  const std::vector<Case> cases{
      {"unsorted: the support", &unsorted, atoms_of({{q(1), q(3)}, {q(5), q(4)}}), true},
      {"unsorted: a zero mass", &unsorted, atoms_of({{q(1), q(3)}, {q(2), q(0)}, {q(5), q(4)}}), false},
      {"unsorted: a repeated coordinate", &unsorted, atoms_of({{q(1), q(3)}, {q(1), q(3)}, {q(5), q(4)}}), false},
      {"unsorted: out of order", &unsorted, atoms_of({{q(5), q(4)}, {q(1), q(3)}}), false},
      {"unsorted: a missing coordinate", &unsorted, atoms_of({{q(1), q(3)}}), false},
      {"unsorted: a cancelled coordinate listed", &unsorted, atoms_of({{q(1), q(3)}, {q(2), q(1)}, {q(5), q(4)}}),
       false},
      {"unsorted: a wrong mass", &unsorted, atoms_of({{q(1), q(2)}, {q(5), q(4)}}), false},
      {"sorted: zero masses removed", &sorted, atoms_of({{q(1), q(3)}, {q(5), q(4)}}), true},
      {"sorted: an extra entry", &sorted, atoms_of({{q(1), q(3)}, {q(5), q(4)}, {q(6), q(1)}}), false},
      {"sorted: a missing entry", &sorted, atoms_of({{q(1), q(3)}}), false},
      {"sorted: a wrong mass", &sorted, atoms_of({{q(1), q(3)}, {q(5), q(5)}}), false},
  };
  for (const Case& c : cases) {
    auto checked = signed_atoms::check_canonical_atoms(*c.supplied, c.entries);
    // A wrong support is reported as an absent value, not as an error, so the call itself must
    // succeed in every row.
    ASSERT_TRUE(checked.ok()) << c.name;
    EXPECT_EQ(checked->has_value(), c.present) << c.name;
  }
}

TEST(SignedAtoms, SupportGaps) {
  const auto supplied = atoms_of({{q(2), q(1)}});
  std::vector<Atom> output = supplied;
  CanonicalAtoms support = signed_atoms::canonical_atoms_into(supplied, output).value();
  struct Case {
    Rational128 lower;
    Endpoint lower_kind;
    Rational128 upper;
    Endpoint upper_kind;
    bool empty;
  };
  // The only atom lies at 2, so a gap is nonempty exactly when it contains 2 with its endpoints
  // taken into account: [2, 5] does and (2, 5] does not. The interval (1, 1] holds no point, but
  // it is accepted and reported empty.
  for (const Case& c : {Case{q(2), Endpoint::Closed, q(5), Endpoint::Closed, false},
                        Case{q(2), Endpoint::Open, q(5), Endpoint::Closed, true},
                        Case{q(0), Endpoint::Closed, q(2), Endpoint::Open, true},
                        Case{q(0), Endpoint::Closed, q(2), Endpoint::Closed, false},
                        Case{q(0), Endpoint::Open, q(3), Endpoint::Open, false},
                        Case{q(3), Endpoint::Closed, q(4), Endpoint::Closed, true},
                        Case{q(1), Endpoint::Open, q(1), Endpoint::Closed, true},
                        Case{q(2), Endpoint::Closed, q(2), Endpoint::Closed, false}}) {
    EXPECT_EQ(signed_atoms::support_gap_empty(support, c.lower, c.lower_kind, c.upper, c.upper_kind).value(), c.empty)
        << to_string(c.lower) << " " << variant_name(c.lower_kind) << " " << to_string(c.upper) << " "
        << variant_name(c.upper_kind);
  }
  // Reversed bounds are a domain error and not an empty interval, so a caller cannot mistake
  // swapped arguments for a gap.
  auto inverted = signed_atoms::support_gap_empty(support, q(3), Endpoint::Closed, q(1), Endpoint::Closed);
  ASSERT_FALSE(inverted.ok());
  EXPECT_EQ(inverted.error().message(), "invalid mathematical domain");
}

}  // namespace
}  // namespace quorvatrine
