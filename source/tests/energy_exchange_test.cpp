/*
 * Checks how two windows W1 and W2 acting on one vector x exchange energy under a metric G. With
 * the images y1 = W1·x and y2 = W2·x, the plus and minus channels are half the G-norm squared of
 * y1 + y2 and y1 - y2; they add up to the concentration and differ by the signed exchange. Calls
 * follow a fixed path: prepare the metric, create the windows from views, then compute into a
 * caller's scratch that receives y1 followed by y2. The tests cover worked values, shape errors
 * that must leave the scratch alone, failed verification, overflow and a comparison with GMP.
 */
#include "energy_exchange.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact.hpp"
#include "gmp_oracle.hpp"
#include "printing.hpp"
#include "spectral_fixtures.hpp"

namespace quorvatrine {
namespace {

using namespace fixtures;
using energy_exchange::ExchangeWindows;


// Runs the whole path for inputs whose metric and shapes are known to be valid. Preparation and
// window creation are unwrapped on the spot, so only an error of the computation itself reaches
// the caller. Tests that expect a shape error from creation call it directly.
Result<ExchangeComponents, ExchangeError> exchange(const Owned& first, const Owned& second, OwnedMetric& metric,
                                                   const Vector& x, Vector& scratch) {
  ExchangeWindows windows = ExchangeWindows::create(first.view(), second.view(), metric.prepare().value()).value();
  return energy_exchange::exchange_components(windows, x, scratch);
}

TEST(ExchangeError, MessagesAndDebugTexts) {
  // Ties an error to its user message and its debug text. Wrapping variants pass on the message of
  // the inner error, while the debug text shows the nesting.
  struct Case {
    ExchangeError error;
    const char* message;
    const char* debug;
  };
  const Case cases[] = {
      {ExchangeError::arithmetic(WideError::DimensionMismatch), "dimension mismatch", "Arithmetic(DimensionMismatch)"},
      {ExchangeError::inertia(InertiaError::not_square()), "matrix must be square", "Inertia(NotSquare)"},
      {ExchangeError::metric(MetricError::not_positive_definite()), "the supplied metric must be positive definite",
       "Metric(NotPositiveDefinite)"},
      {ExchangeError::concentration_bound(), "the whole-operator concentration bound failed", "ConcentrationBound"},
      {ExchangeError::metric_mismatch(), "exchange terms must use the same original metrics", "MetricMismatch"},
      {ExchangeError::inventory_mismatch(), "exchange inventory or regime does not match", "InventoryMismatch"},
      {ExchangeError::verification_failed(), "the exchange equation or bound failed exact verification",
       "VerificationFailed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // WideError and MetricError convert into the variants that wrap them.
  ExchangeError wide = WideError::Overflow;
  // Copy initialization compiles only if the conversion is implicit, which lets code return the
  // inner error directly.
  ExchangeError metric = MetricError::inertia(InertiaError::not_symmetric());
  EXPECT_EQ(wide, ExchangeError::arithmetic(WideError::Overflow));
  EXPECT_EQ(metric, ExchangeError::metric(MetricError::inertia(InertiaError::not_symmetric())));
  EXPECT_EQ(debug_text(metric), "Metric(Inertia(NotSymmetric))");
  // The message comes through two layers, from the inertia error inside the metric error.
  EXPECT_EQ(metric.message(), "matrix must be symmetric");
}

TEST(ExchangeComponents, Examples) {
  struct Case {
    const char* what;
    Owned metric, first, second;
    Vector x;
    ExchangeComponents want;
    Vector images;  // y1 then y2, as left in the scratch
  };
  // The symmetric metric [[2, 1], [1, 1]] has off-diagonal entries, so a computation that used
  // only the diagonal would give 3 instead of 5 for y = (-1, -1).
  const Owned coupled = integers(2, 2, {2, 1, 1, 1});
  const Owned window = integers(2, 2, {1, 2, 0, 1});
  const Owned negated = integers(2, 2, {-1, -2, 0, -1});
  // For window and x = (1, -1): y = (-1, -1) and ‖y‖²_G = 5.
  const Case cases[] = {
      {"scalar windows", integers(1, 1, {1}), integers(1, 1, {1}), integers(1, 1, {2}), {q(1)},
       {q(9, 2), q(1, 2), q(5), q(4)}, {q(1), q(2)}},
      {"equal windows", coupled, window, window, {q(1), q(-1)},
       {q(10), q(0), q(10), q(10)}, {q(-1), q(-1), q(-1), q(-1)}},
      {"opposite windows", coupled, window, negated, {q(1), q(-1)},
       {q(0), q(10), q(10), q(-10)}, {q(-1), q(-1), q(1), q(1)}},
      // Zero components are computed: the images are written.
      {"zero vector", coupled, window, negated, {q(0), q(0)}, {}, {q(0), q(0), q(0), q(0)}},
      {"rectangular windows", integers(1, 1, {3}), integers(1, 2, {1, 1}), integers(1, 2, {1, -1}), {q(1, 2), q(1, 3)},
       {q(3, 2), q(2, 3), q(13, 6), q(5, 6)}, {q(5, 6), q(1, 6)}},
  };
  for (const Case& c : cases) {
    OwnedMetric metric(c.metric);
    // The scratch has exactly 2m entries and starts with a marker value, so an entry that is never
    // written shows up in the comparison.
    Vector scratch(c.images.size(), untouched);
    auto answer = exchange(c.first, c.second, metric, c.x, scratch);
    ASSERT_TRUE(answer.ok()) << c.what << ": " << debug_text(answer.error());
    EXPECT_EQ(answer->plus, c.want.plus) << c.what;
    EXPECT_EQ(answer->minus, c.want.minus) << c.what;
    EXPECT_EQ(answer->concentration, c.want.concentration) << c.what;
    EXPECT_EQ(answer->signed_exchange, c.want.signed_exchange) << c.what;
    EXPECT_EQ(scratch, c.images) << c.what;
  }

  // Windows without columns (and an empty x), or without rows: all zero,
  // the scratch untouched and allowed to be empty.
  struct Empty {
    const char* what;
    Owned metric, window;
    Vector x;
  };
  const Empty empties[] = {
      {"no columns", integers(1, 1, {1}), Owned{1, 0, {}}, {}},
      {"no rows", Owned{0, 0, {}}, Owned{0, 2, {}}, {q(1), q(2)}},
  };
  for (const Empty& c : empties) {
    OwnedMetric metric(c.metric);
    // In the case without columns m is 1, so both lengths are below the 2m = 2 that a nonempty
    // window needs.
    for (std::size_t length : {0u, 1u}) {
      Vector scratch(length, untouched);
      auto answer = exchange(c.window, c.window, metric, c.x, scratch);
      ASSERT_TRUE(answer.ok()) << c.what << ": " << debug_text(answer.error());
      EXPECT_EQ(*answer, ExchangeComponents{}) << c.what;
      EXPECT_EQ(scratch, Vector(length, untouched)) << c.what;
    }
  }

  // Windows are read by logical shape: the transpose of a 2 x 1 storage is 1 x 2.
  OwnedMetric three(integers(1, 1, {3}));
  // Same numbers as the rectangular row above, but stored as columns. Reading the storage shape
  // instead of the view's shape would fail on dimensions.
  Owned first = integers(2, 1, {1, 1}), second = integers(2, 1, {1, -1});
  ExchangeWindows windows =
      ExchangeWindows::create(first.view().transposed(), second.view().transposed(), three.prepare().value()).value();
  Vector scratch(2);
  EXPECT_EQ(energy_exchange::exchange_components(windows, Vector{q(1, 2), q(1, 3)}, scratch).value(),
            (ExchangeComponents{q(3, 2), q(2, 3), q(13, 6), q(5, 6)}));
}

TEST(ExchangeComponents, ShapesAreCheckedBeforeAnyWrite) {
  OwnedMetric one(integers(1, 1, {1}));
  PreparedMetric g = one.prepare().value();
  Owned single = integers(1, 1, {1}), tall = integers(2, 1, {1, 1}), wide = integers(1, 2, {1, 1});
  // The rows hold references, so the matrices above must outlive the table.
  struct Case {
    const char* what;
    const Owned& first;
    const Owned& second;
  };
  const Case cases[] = {
      {"two rows against an order-1 metric", tall, tall},
      {"second window with more columns", single, wide},
      {"second window with more rows", single, tall},
  };
  for (const Case& c : cases) {
    auto error = ExchangeWindows::create(c.first.view(), c.second.view(), g).error();
    EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
    EXPECT_EQ(debug_text(error), "Arithmetic(DimensionMismatch)") << c.what;
  }

  // These windows are valid, with m = n = 1, so the failures below come from the call's own
  // arguments.
  ExchangeWindows windows = ExchangeWindows::create(single.view(), single.view(), g).value();
  struct Call {
    const char* what;
    Vector x;
    std::size_t scratch;
  };
  const Call calls[] = {
      {"x one entry too long", {q(1), q(1)}, 2},
      {"empty x", {}, 2},
      {"scratch shorter than 2m", {q(1)}, 1},
  };
  for (const Call& c : calls) {
    Vector scratch(c.scratch, untouched);
    auto error = energy_exchange::exchange_components(windows, c.x, scratch).error();
    EXPECT_EQ(error.message(), "dimension mismatch") << c.what;
    EXPECT_EQ(debug_text(error), "Arithmetic(DimensionMismatch)") << c.what;
    // A refused call must not have written anything, even when the scratch itself is long enough.
    EXPECT_EQ(scratch, Vector(c.scratch, untouched)) << c.what;
  }
}

TEST(ExchangeComponents, NegativeChannelsAndOverflow) {
  // The metric's matrix changed to -1 after it was prepared: both channels
  // come out negative.
  OwnedMetric metric(integers(1, 1, {1}));
  Owned first = integers(1, 1, {1}), second = integers(1, 1, {2});
  ExchangeWindows windows = ExchangeWindows::create(first.view(), second.view(), metric.prepare().value()).value();
  // With G = -1, y1 = 1 and y2 = 2 the channels are -9/2 and -1/2. They still add up to the
  // concentration -5, so it takes more than the sum to notice the fault.
  metric.matrix.data[0] = q(-1);
  Vector scratch(2);
  auto error = energy_exchange::exchange_components(windows, Vector{q(1)}, scratch).error();
  EXPECT_EQ(error.message(), "the exchange equation or bound failed exact verification");
  EXPECT_EQ(debug_text(error), "VerificationFailed");

  OwnedMetric unit(integers(1, 1, {1}));
  // The second window doubles x, and twice the largest i128 does not fit.
  Vector huge{Rational128::from_integer(std::numeric_limits<i128>::max())};
  auto overflow = exchange(first, second, unit, huge, scratch).error();
  EXPECT_EQ(overflow.message(), "wide arithmetic capacity exceeded");
  EXPECT_EQ(debug_text(overflow), "Arithmetic(Overflow)");
}

// The channels straight from their definitions in GMP: ½ uᵀ G u for
// u = y1 ± y2, and 2 y1ᵀ G y2.
TEST(ExchangeComponents, AgreesWithGmpDefinitions) {
  using testing::GmpRational;
  std::mt19937_64 engine(0x65786368);
  for (int trial = 0; trial < 40; ++trial) {
    // The row count changes every trial and the column count every fourth, so the first 16 trials
    // go through all pairs from 1 to 4.
    std::size_t m = 1 + trial % 4, n = 1 + (trial / 4) % 4;
    OwnedMetric metric(fixtures::random_metric(engine, m));
    Owned first{m, n, fixtures::random_vector(engine, m * n)};
    Owned second{m, n, fixtures::random_vector(engine, m * n)};
    Vector x = fixtures::random_vector(engine, n);
    // Odd trials get one spare entry: a scratch longer than 2m is accepted, and the images still
    // sit at its start.
    Vector scratch(2 * m + trial % 2);
    auto answer = exchange(first, second, metric, x, scratch);
    ASSERT_TRUE(answer.ok()) << "trial " << trial << ": " << debug_text(answer.error());

    // Multiplies a window by x directly, reading the entries row by row.
    auto image = [&](const Owned& w) {
      std::vector<GmpRational> y(m);
      for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < n; ++k) y[i] = y[i] + oracle::Q(w.data[i * n + k]) * oracle::Q(x[k]);
      }
      return y;
    };
    // Evaluates uᵀ G v from the plain matrix entries, without using the prepared metric.
    auto form = [&](const std::vector<GmpRational>& u, const std::vector<GmpRational>& v) {
      GmpRational sum;
      for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) sum = sum + u[i] * oracle::Q(metric.matrix.data[i * m + j]) * v[j];
      }
      return sum;
    };
    std::vector<GmpRational> y1 = image(first), y2 = image(second), sum(m), difference(m);
    for (std::size_t i = 0; i < m; ++i) {
      sum[i] = y1[i] + y2[i];
      difference[i] = y1[i] - y2[i];
      // Values are compared as text, so both sides must print a fraction in the same form.
      EXPECT_EQ(to_string(scratch[i]), y1[i].text()) << "trial " << trial;
      EXPECT_EQ(to_string(scratch[m + i]), y2[i].text()) << "trial " << trial;
    }
    const GmpRational half(1, 2), two(2);
    EXPECT_EQ(to_string(answer->plus), (half * form(sum, sum)).text()) << "trial " << trial;
    EXPECT_EQ(to_string(answer->minus), (half * form(difference, difference)).text()) << "trial " << trial;
    EXPECT_EQ(to_string(answer->concentration), (form(y1, y1) + form(y2, y2)).text()) << "trial " << trial;
    EXPECT_EQ(to_string(answer->signed_exchange), (two * form(y1, y2)).text()) << "trial " << trial;
  }
}

}  // namespace
}  // namespace quorvatrine
