// The Bernstein boundary proof: the witness checks in order with their
// ticks, the tree limits, and random factorisations built with GMP, whose
// proofs must pass with exactly the ticks of the closed formula.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "filter_builders.hpp"
#include "lib.hpp"

namespace quorvatrine::verifier::bernstein {
namespace {

using namespace testing;

// Witness objects are built as JSON values and handed to the boundary check, and each answer is
// compared together with the ticks it cost. A table pins the order in which malformed and wrong
// witnesses are refused, because the tick count shows how far the check came. The GMP part works
// backwards: it picks the factors and positive control values first, multiplies them out, converts
// the product to Chebyshev coefficients and expects the check to accept them. Both parts share
// this builder and the runner below it, and the GMP part also calls the two basis changes directly
// with known answers.
Value proof(Value square, Value residual, std::string tree, std::size_t left = 0, std::size_t right = 0) {
  return wire::Object{
      {"kind", "bernsteinV1"},           {"left", left},           {"right", right}, {"square", std::move(square)},
      {"residual", std::move(residual)}, {"tree", std::move(tree)}};
}

// Reads the Chebyshev coefficients with a meter of their own, so the ticks in the Outcome are
// those of the check alone. The coefficients must be well formed, as a failed parse has no value
// to dereference; the witness goes in raw because its parsing is under test.
Outcome run(const Value& a_texts, const Value& witness) {
  arithmetic::Arithmetic reader(wire::Limits::DEFAULT);
  const arithmetic::Vector a = *arithmetic::parse_entries(reader, *a_texts.as_array());
  arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
  return outcome(check(a, witness, meter), meter);
}

TEST(Bernstein, ChecksInOrder) {
  const Value one = texts({"1"});
  const Value base = proof(one, one, "0");
  // 2x^2 = T_0 + T_2 and 1 + x = T_0 + T_1.
  const Value square_poly = texts({"1", "0", "1"});
  // The trailing zero keeps three coefficients, so the degree bound d is 3 although 1 + x has
  // degree one. One linear factor then leaves a residual of two entries.
  const Value line = texts({"1", "1", "0"});
  // Thirty splits at depths 0 to 29 and then 31 leaves: a complete tree has one leaf more than it
  // has splits. One more split in front would sit at depth 30, which the last case shows being
  // refused.
  const std::string deepest = std::string(30, '1') + std::string(31, '0');
  // Traced for 2x^2 with tree "0": square 1, residual 3, power basis 3 * 4 = 12, products 2 + 6,
  // Bernstein basis 12 + 3 + 18 and one tree character give 58. A wrong residual stops after the
  // products, at 24. Tree "100" has two characters more and one split of 3 * 2 ticks, hence 66.
  const std::tuple<const char*, Value, Value, Outcome> cases[] = {
      // square 1, residual 1, power basis 2, products 2 + 2, Bernstein basis 6, cover 1.
      {"constant", one, base, {"ok", 15}},
      {"controls 2, -2, 2",
       square_poly,
       proof(one, texts({"0", "0", "2"}), "0"),
       {"rejected: negative Bernstein control", 58}},
      {"halves 2, 0, 0 and 0, 0, 2", square_poly, proof(one, texts({"0", "0", "2"}), "100"), {"ok", 66}},
      {"x as the square", square_poly, proof(texts({"0", "1"}), texts({"2"}), "0"), {"ok", 36}},
      {"wrong residual",
       square_poly,
       proof(one, texts({"0", "0", "1"}), "0"),
       {"rejected: incorrect boundary factorization", 24}},
      {"a factor 1 + x", line, proof(one, texts({"1", "0"}), "0", 1, 0), {"ok", 47}},
      {"a factor 1 - x", texts({"1", "-1", "0"}), proof(one, texts({"1", "0"}), "0", 0, 1), {"ok", 47}},
      {"constant coefficient before the witness",
       texts({"1/2"}),
       Value(7),
       {"rejected: constant coefficient must equal one", 0}},
      {"not an object", one, Value("0"), {"invalid_input: unexpected object fields", 0}},
      {"a seventh key", one, with(base, "depth", Value(1)), {"invalid_input: unexpected object fields", 0}},
      {"kind not a string", one, with(base, "kind", Value(1)), {"invalid_input: expected a string", 0}},
      {"another kind", one, with(base, "kind", Value("l1")), {"unsupported: unknown boundary proof", 0}},
      {"left negative", one, with(base, "left", Value(-1)), {"invalid_input: expected a nonnegative index", 0}},
      {"right of 33 bits",
       one,
       with(base, "right", Value(std::int64_t{1} << 32)),
       {"invalid_input: index exceeds 32 bits", 0}},
      {"square not an array", one, with(base, "square", Value("1")), {"invalid_input: expected an array", 0}},
      {"empty square",
       square_poly,
       with(base, "square", Value::Array{}),
       {"invalid_input: invalid boundary factor shape", 0}},
      {"left not below the degree",
       square_poly,
       proof(one, one, "0", 3, 0),
       {"invalid_input: invalid boundary factor shape", 0}},
      {"square longer than the degree",
       square_poly,
       proof(texts({"1", "1", "1", "1"}), one, "0"),
       {"invalid_input: invalid boundary factor shape", 0}},
      {"factors above the degree",
       square_poly,
       proof(one, one, "0", 2, 2),
       {"invalid_input: boundary factors exceed degree", 0}},
      {"square leaves no residual",
       square_poly,
       proof(texts({"1", "1"}), one, "0", 1, 0),
       {"invalid_input: boundary factors exceed degree", 0}},
      {"square with a trailing zero",
       square_poly,
       proof(texts({"1", "0"}), one, "0"),
       {"invalid_input: square factor has trailing zero", 2}},
      {"residual too long",
       square_poly,
       proof(one, texts({"0", "0", "2", "0"}), "0"),
       {"invalid_input: vector dimension mismatch", 1}},
      {"residual not an array", one, with(base, "residual", Value("1")), {"invalid_input: expected an array", 1}},
      {"tree not a string", one, with(base, "tree", Value(0)), {"invalid_input: expected a string", 2}},
      {"empty tree", one, proof(one, one, ""), {"invalid_input: expected a binary subdivision tree", 2}},
      {"tree of other characters",
       one,
       proof(one, one, "102"),
       {"invalid_input: expected a binary subdivision tree", 2}},
      {"tree of 4096 characters",
       one,
       proof(one, one, std::string(4096, '0')),
       {"resource_limit: Bernstein tree length exceeded", 2}},
      {"length tested before the characters",
       one,
       proof(one, one, std::string(4096, 'x')),
       {"resource_limit: Bernstein tree length exceeded", 2}},
      {"tree of 4095 characters",
       one,
       proof(one, one, std::string(4095, '0')),
       {"invalid_input: trailing Bernstein subtree", 16}},
      {"trailing subtree", one, proof(one, one, "00"), {"invalid_input: trailing Bernstein subtree", 16}},
      {"one split, no leaves", one, proof(one, one, "1"), {"invalid_input: incomplete Bernstein cover", 15}},
      {"one split, one leaf", one, proof(one, one, "10"), {"invalid_input: incomplete Bernstein cover", 16}},
      {"leaves at depth 30", one, proof(one, one, deepest), {"ok", 75}},
      {"a split at depth 30",
       one,
       proof(one, one, std::string(31, '1')),
       {"resource_limit: Bernstein subdivision depth exceeded", 45}},
  };
  for (const auto& [name, a, witness, expected] : cases) EXPECT_EQ(run(a, witness), expected) << name;
}

// Leaves at depth 30 of the residual R = 1 + x/2 (controls 1/2 and 3/2), each
// recomputed by thirty halvings; the bit budget bounds the halving.
TEST(Bernstein, DeepHalvingWithinTheBitBudget) {
  const Value a = texts({"1", "1/2"});
  const Value witness = proof(texts({"1"}), texts({"1", "1/2"}), std::string(30, '1') + std::string(31, '0'));
  // 3 parses, power basis 6, products 2 + 4, Bernstein basis 8 + 9, 61
  // characters and 30 splits of 2 ticks.
  EXPECT_EQ(run(a, witness), (Outcome{"ok", 3 + 6 + 6 + 17 + 61 + 60}));
  // Each halving of 1/2 and 3/2 can double a denominator: the lower half runs 1/2 and 1, then 1/2
  // and 3/4, then 1/2 and 5/8. Twenty bits hold the inputs but not the values near depth 30, so
  // the failure comes from the subdivision.
  wire::Limits narrow = wire::Limits::DEFAULT;
  narrow.bits = 20;
  arithmetic::Arithmetic reader(narrow);
  const arithmetic::Vector coefficients = *arithmetic::parse_entries(reader, *a.as_array());
  arithmetic::Arithmetic meter(narrow);
  EXPECT_EQ(status_and_message(check(coefficients, witness, meter)),
            "resource_limit: exact component bit budget exceeded");
}

// ---- random factorisations against GMP ----

using Poly = std::vector<mpq_class>;

Poly multiply(const Poly& x, const Poly& y) {
  // Entries start at zero, so the loops can accumulate. Both factors need at least one
  // coefficient, or the size would be wrong.
  Poly out(x.size() + y.size() - 1);
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = 0; j < y.size(); ++j) out[i + j] += x[i] * y[j];
  return out;
}

// The power-basis coefficients of T_0, ..., T_(count-1).
std::vector<Poly> chebyshev_polynomials(std::size_t count) {
  std::vector<Poly> rows{Poly{1}, Poly{0, 1}};
  while (rows.size() < count) {
    // This reference points into rows, so it may be used only before the push_back below, which
    // can move the elements.
    const Poly& previous = rows[rows.size() - 2];
    // The recurrence T_(k+1) = 2x T_k - T_(k-1), with Poly{0, 2} standing for 2x. For example, 2x
    // * x - 1 gives T_2 = 2x^2 - 1.
    Poly next = multiply(rows.back(), Poly{0, 2});
    for (std::size_t k = 0; k < previous.size(); ++k) next[k] -= previous[k];
    rows.push_back(next);
  }
  // Two rows are there from the start, so a count of one has to drop T_1.
  rows.resize(count);
  return rows;
}

// The Chebyshev coefficients of a power-basis polynomial, highest first.
Poly to_chebyshev(Poly power) {
  const std::vector<Poly> t = chebyshev_polynomials(power.size());
  Poly out(power.size());
  // Going down from the top degree works because T_k is the last remaining polynomial with a term
  // in x^k. For 2x^2, out[2] = 2 / 2 = 1, subtracting T_2 leaves the constant 1, and the result is
  // 1, 0, 1.
  for (std::size_t k = power.size(); k-- > 0;) {
    out[k] = power[k] / t[k][k];
    for (std::size_t i = 0; i <= k; ++i) power[i] -= out[k] * t[k][i];
  }
  return out;
}

mpq_class binomial(std::size_t n, std::size_t k) {
  mpz_class value;
  mpz_bin_uiui(value.get_mpz_t(), n, k);
  return mpq_class(value);
}

// The power-basis polynomial of the control values b: the sum over i of
// b_i binomial(n, i) t^i (1 - t)^(n - i), where t = (1 + x) / 2.
Poly from_controls(const Poly& controls) {
  // The degree is one less than the number of controls, so there must be at least one control.
  const std::size_t n = controls.size() - 1;
  Poly out(controls.size());
  for (std::size_t i = 0; i <= n; ++i) {
    Poly term{controls[i] * binomial(n, i)};
    // Together the two loops multiply in n linear factors, so each term has n + 1 coefficients and
    // fits out. Controls 2, -2, 2 give ((1 - x)^2 + (1 + x)^2) / 2 - (1 - x^2) = 2x^2, the case
    // rejected for a negative control in the table above.
    for (std::size_t k = 0; k < i; ++k) term = multiply(term, Poly{mpq_class(1, 2), mpq_class(1, 2)});
    for (std::size_t k = i; k < n; ++k) term = multiply(term, Poly{mpq_class(1, 2), mpq_class(-1, 2)});
    for (std::size_t k = 0; k < term.size(); ++k) out[k] += term[k];
  }
  return out;
}

Value write(const Poly& poly) {
  Value::Array out;
  // The text is in lowest terms only if the entry is canonical, which GMP arithmetic keeps as long
  // as its inputs are canonical.
  for (const mpq_class& entry : poly) out.emplace_back(entry.get_str());
  return out;
}

// A random complete tree in preorder, no deeper than `depth` below its root.
void random_tree(std::mt19937& random, std::size_t depth, std::string& out) {
  // At depth zero the node is forced to be a leaf and no random number is drawn; above that, two
  // draws in three split. The left subtree is written in full before the right one.
  if (depth > 0 && random() % 3 != 0) {
    out += '1';
    random_tree(random, depth - 1, out);
    random_tree(random, depth - 1, out);
  } else {
    out += '0';
  }
}

TEST(Bernstein, RandomFactorisationsPassWithTheFormulaTicks) {
  // A fixed seed makes each run test the same 150 cases, so a failing round can be reproduced.
  std::mt19937 random(1104);
  for (int round = 0; round < 150; ++round) {
    // Between 1 and 10 coefficients, so the constant polynomial is covered too.
    const std::size_t d = random() % 10 + 1;
    std::size_t left = 0, right = 0, square_length = 1;
    // Shapes with removed = left + right + 2 (square_length - 1) below d.
    for (std::size_t budget = d - 1; budget > 0;) {
      const unsigned choice = random() % 4;
      if (choice == 0) {
        ++left;
        --budget;
      } else if (choice == 1) {
        ++right;
        --budget;
      } else if (choice == 2 && budget >= 2) {
        ++square_length;
        budget -= 2;
      } else {
        break;
      }
    }
    // The budget began at d - 1, so at least one residual coefficient is left. With d = 6, one
    // factor 1 + x and a square of length 2, three are removed and m is 3.
    const std::size_t m = d - left - right - 2 * (square_length - 1);

    Poly square(square_length);
    for (mpq_class& entry : square) entry = mpq_class(static_cast<long>(random() % 7) - 3);
    // The check refuses a square with a trailing zero, so the leading coefficient must not vanish.
    if (square.back() == 0) square.back() = 1;
    Poly controls(m);
    for (mpq_class& entry : controls) {
      entry = mpq_class(static_cast<unsigned long>(random() % 5 + 1), static_cast<unsigned long>(random() % 3 + 1));
      // The constructor does not reduce fractions such as 2/2 or 3/3, and GMP arithmetic and
      // comparison expect reduced operands. All controls are positive, so the averages formed by
      // subdivision stay positive and any complete tree is accepted.
      entry.canonicalize();
    }
    Poly residual = from_controls(controls);
    Poly product = multiply(multiply(square, square), residual);
    for (std::size_t i = 0; i < left; ++i) product = multiply(product, Poly{1, 1});
    for (std::size_t i = 0; i < right; ++i) product = multiply(product, Poly{1, -1});
    ASSERT_EQ(product.size(), d);
    Poly a = to_chebyshev(product);
    // P >= 0 and not zero, so its mean a_0 is positive; scale it to one.
    const mpq_class scale = a[0];
    ASSERT_TRUE(scale > 0) << scale.get_str();
    for (mpq_class& entry : a) entry /= scale;
    // The scale goes into the residual and not the square, whose entries count twice in the
    // product. The controls depend linearly on the residual, so they take the same factor.
    for (mpq_class& entry : residual) entry /= scale;
    for (mpq_class& entry : controls) entry /= scale;
    for (mpq_class& entry : product) entry /= scale;

    std::string tree;
    random_tree(random, 4, tree);
    const std::size_t splits = static_cast<std::size_t>(std::count(tree.begin(), tree.end(), '1'));
    std::size_t linear = 0;
    // Each linear factor costs four ticks per coefficient of the product so far, which grows by
    // one each time. With d = 3 and one factor this is 4 * 2 = 8.
    for (std::size_t f = 0; f < left + right; ++f) linear += 4 * (d - left - right + f);
    const std::size_t n_s = square_length;
    // In order: parsing, power basis, squaring, times the residual, linear factors, Bernstein
    // basis, tree characters and splits. For d = 3, m = 2, one linear factor and tree "0" it gives
    // 1 + 2 + 12 + 2 + 4 + 8 + 6 + 2 + 9 + 1 = 47, as in the table. The halved term is exact
    // because m (m + 1) is even.
    const std::size_t ticks = n_s + m + d * (d + 1) + 2 * n_s * n_s + 2 * (2 * n_s - 1) * m + linear + m * (m + 1) + m +
                              3 * m * (m + 1) / 2 + tree.size() + splits * m * (m - 1);

    const Value a_texts = write(a);
    const Value witness = proof(write(square), write(residual), tree, left, right);
    EXPECT_EQ(run(a_texts, witness), (Outcome{"ok", ticks})) << round << " d " << d << " tree " << tree;

    // The control values are the ones the residual was built from.
    arithmetic::Arithmetic meter(wire::Limits::DEFAULT);
    const Value residual_texts = write(residual);
    const arithmetic::Vector parsed = *arithmetic::parse_entries(meter, *residual_texts.as_array());
    EXPECT_EQ(arithmetic::write_vector(*bernstein_basis(parsed, meter)), write(controls)) << round;
    const Value chebyshev_texts = write(a);
    const arithmetic::Vector chebyshev = *arithmetic::parse_entries(meter, *chebyshev_texts.as_array());
    // The power basis has to return the expanded product, which was scaled along with the
    // coefficients for this comparison.
    EXPECT_EQ(arithmetic::write_vector(*power_basis(chebyshev, meter)), write(product)) << round;

    // Any change of one residual coefficient breaks the factorisation.
    Poly changed = residual;
    // The other factors are not zero, so adding 1/7 to any residual coefficient changes the
    // product whichever index is drawn.
    changed[random() % m] += mpq_class(1, 7);
    EXPECT_EQ(run(a_texts, proof(write(square), write(changed), tree, left, right)).text,
              "rejected: incorrect boundary factorization")
        << round;
  }
}

}  // namespace
}  // namespace quorvatrine::verifier::bernstein
