// Checked addition and multiplication of the two rational types against
// FLINT's fmpq_add and fmpq_mul on the same operand pairs: small fractions
// (both parts below 2^20), parts of 62 bits, and, for Rational128 alone,
// parts of 126 bits. Each iteration runs the operation over every pair of the
// set. Large parts often overflow the library's types (the "answered" counter
// is the share that did not); FLINT computes every result in full.
#include <benchmark/benchmark.h>
#include <flint/fmpq.h>
#include <flint/fmpz.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "rational.hpp"
#include "wide.hpp"

namespace quorvatrine::bench {
namespace {

constexpr std::size_t PAIRS = 256;

// One operand set, as raw parts, reduced; both types are built from them.
struct Operands {
  std::vector<Rational128> left;
  std::vector<Rational128> right;
};

// A magnitude of exactly `bits` bits (top bit set), from two draws.
u128 magnitude_of(std::mt19937_64& engine, int bits) {
  u128 x = (static_cast<u128>(engine()) << 64) | engine();
  x >>= 128 - bits;
  return x | (static_cast<u128>(1) << (bits - 1));
}

Rational128 draw(std::mt19937_64& engine, int bits) {
  auto numerator = static_cast<i128>(magnitude_of(engine, bits));
  if (engine() & 1) numerator = -numerator;
  return Rational128::create(numerator, static_cast<i128>(magnitude_of(engine, bits))).value();
}

Operands make_operands(int bits) {
  std::mt19937_64 engine(static_cast<std::uint64_t>(bits));
  Operands set;
  for (std::size_t k = 0; k < PAIRS; ++k) {
    set.left.push_back(draw(engine, bits));
    set.right.push_back(draw(engine, bits));
  }
  return set;
}

const Operands& small_fractions() {
  static const Operands set = make_operands(20);
  return set;
}
const Operands& parts_of_62_bits() {
  static const Operands set = make_operands(62);
  return set;
}
const Operands& parts_of_126_bits() {
  static const Operands set = make_operands(126);
  return set;
}

std::vector<Rational> narrow(const std::vector<Rational128>& values) {
  std::vector<Rational> out;
  for (const Rational128& x : values) {
    out.push_back(Rational::create(static_cast<std::int64_t>(x.numerator()),
                                   static_cast<std::int64_t>(x.denominator()))
                      .value());
  }
  return out;
}

// Calls the operation directly, as the library's own kernels do, so that
// whatever the compiler may inline there is inlined here too.
template <class Value, class Operation>
void run_pairs(benchmark::State& state, const std::vector<Value>& left, const std::vector<Value>& right,
               Operation operation) {
  std::size_t answered = 0;
  for (std::size_t k = 0; k < PAIRS; ++k) answered += operation(left[k], right[k]).ok();
  for (auto _ : state) {
    for (std::size_t k = 0; k < PAIRS; ++k) {
      auto result = operation(left[k], right[k]);
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["answered"] = static_cast<double>(answered) / PAIRS;
}

constexpr auto add = [](const auto& x, const auto& y) { return x.checked_add(y); };
constexpr auto mul = [](const auto& x, const auto& y) { return x.checked_mul(y); };

void rational128_add(benchmark::State& state, const Operands& (*fixture)()) {
  run_pairs(state, fixture().left, fixture().right, add);
}
void rational128_mul(benchmark::State& state, const Operands& (*fixture)()) {
  run_pairs(state, fixture().left, fixture().right, mul);
}
void rational64_add(benchmark::State& state, const Operands& (*fixture)()) {
  run_pairs(state, narrow(fixture().left), narrow(fixture().right), add);
}
void rational64_mul(benchmark::State& state, const Operands& (*fixture)()) {
  run_pairs(state, narrow(fixture().left), narrow(fixture().right), mul);
}

void set_fmpz(fmpz_t out, i128 value) {
  u128 magnitude = int128::magnitude(value);
  fmpz_set_uiui(out, static_cast<mp_limb_t>(magnitude >> 64), static_cast<mp_limb_t>(magnitude));
  if (value < 0) fmpz_neg(out, out);
}

// An owned array of fmpq holding one side of an operand set.
class FlintValues {
 public:
  explicit FlintValues(const std::vector<Rational128>& values) : values_(values.size()) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      fmpq_init(&values_[k]);
      set_fmpz(fmpq_numref(&values_[k]), values[k].numerator());
      set_fmpz(fmpq_denref(&values_[k]), values[k].denominator());
    }
  }
  FlintValues(const FlintValues&) = delete;
  FlintValues& operator=(const FlintValues&) = delete;
  ~FlintValues() {
    for (fmpq& x : values_) fmpq_clear(&x);
  }

  const fmpq* at(std::size_t k) const { return &values_[k]; }

 private:
  std::vector<fmpq> values_;
};

void flint_operation(benchmark::State& state, const Operands& (*fixture)(),
                     void (*operation)(fmpq_t, const fmpq_t, const fmpq_t)) {
  FlintValues left(fixture().left), right(fixture().right);
  fmpq_t result;
  fmpq_init(result);
  for (auto _ : state) {
    for (std::size_t k = 0; k < PAIRS; ++k) {
      operation(result, left.at(k), right.at(k));
      benchmark::DoNotOptimize(result);
    }
  }
  fmpq_clear(result);
}

void flint_fmpq_add(benchmark::State& state, const Operands& (*fixture)()) {
  flint_operation(state, fixture, &fmpq_add);
}
void flint_fmpq_mul(benchmark::State& state, const Operands& (*fixture)()) {
  flint_operation(state, fixture, &fmpq_mul);
}

BENCHMARK_CAPTURE(rational128_add, small, &small_fractions);
BENCHMARK_CAPTURE(rational128_mul, small, &small_fractions);
BENCHMARK_CAPTURE(rational64_add, small, &small_fractions);
BENCHMARK_CAPTURE(rational64_mul, small, &small_fractions);
BENCHMARK_CAPTURE(flint_fmpq_add, small, &small_fractions);
BENCHMARK_CAPTURE(flint_fmpq_mul, small, &small_fractions);

BENCHMARK_CAPTURE(rational128_add, bits_62, &parts_of_62_bits);
BENCHMARK_CAPTURE(rational128_mul, bits_62, &parts_of_62_bits);
BENCHMARK_CAPTURE(rational64_add, bits_62, &parts_of_62_bits);
BENCHMARK_CAPTURE(rational64_mul, bits_62, &parts_of_62_bits);
BENCHMARK_CAPTURE(flint_fmpq_add, bits_62, &parts_of_62_bits);
BENCHMARK_CAPTURE(flint_fmpq_mul, bits_62, &parts_of_62_bits);

BENCHMARK_CAPTURE(rational128_add, bits_126, &parts_of_126_bits);
BENCHMARK_CAPTURE(rational128_mul, bits_126, &parts_of_126_bits);
BENCHMARK_CAPTURE(flint_fmpq_add, bits_126, &parts_of_126_bits);
BENCHMARK_CAPTURE(flint_fmpq_mul, bits_126, &parts_of_126_bits);

}  // namespace
}  // namespace quorvatrine::bench
