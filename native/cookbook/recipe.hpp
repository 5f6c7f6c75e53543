// What a cookbook recipe program uses besides the calculation library: the
// lines it prints, the checks it states and the entry that runs its steps.
//
// A recipe program is written once, as
//
//   QUORVATRINE_RECIPE(first_calculation, Error) {
//     ... steps that print with out.line(...) ...
//     return {};
//   }
//
// and compiled once, into the handler programs::first_calculation. The native
// program's cookbook keeps the text that handler prints; the standalone
// program links the same object with the shared main of standalone_main.cpp,
// which writes the text to standard output.
//
// The steps answer Result<void, ErrorType>: a failure they propagate ends the
// run with the failure's message and drops what was printed. A check that
// does not hold throws InternalFault: the native worker answers "Native
// calculation failed" and the standalone program exits with a failure status.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rational.hpp"
#include "support/error_kit.hpp"
#include "support/fault.hpp"
#include "support/int128.hpp"
#include "support/result.hpp"
#include "wide.hpp"

namespace quorvatrine::cookbook {

template <class E>
concept HasMessage = requires(const E& error) {
  { error.message() } -> std::convertible_to<std::string>;
};

// The printed text forms of values: integers in decimal, Rational always
// with its denominator ("2/1"), Rational128 bare when whole ("-6"), truth
// values as "true"/"false", an error by its message, a fieldless variant by
// its name and a list of integers as "[0, 2]".
inline std::string show(std::string_view text) { return std::string(text); }
inline std::string show(const char* text) { return std::string(text); }
inline std::string show(bool value) { return value ? "true" : "false"; }
inline std::string show(Rational value) { return to_string(value); }
inline std::string show(const Rational128& value) { return to_string(value); }

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>)
std::string show(I value) {
  if constexpr (std::is_signed_v<I>) {
    return int128::to_decimal(static_cast<i128>(value));
  } else {
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
      value /= 10;
    } while (value != 0);
    return digits;
  }
}

template <class E>
  requires(errors::NamedEnum<E>)
std::string show(E value) {
  return std::string(variant_name(value));
}

template <HasMessage E>
std::string show(const E& error) {
  return error.message();
}

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool>)
std::string show(std::span<const I> items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += show(items[i]);
  }
  return text + "]";
}

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool>)
std::string show(const std::vector<I>& items) {
  return show(std::span<const I>(items));
}

// The text a recipe prints; every line ends in "\n".
class Output {
 public:
  // Appends the text forms of `parts`, one after the other, and "\n".
  template <class... Parts>
  void line(const Parts&... parts) {
    ((text_ += show(parts)), ...);
    text_ += '\n';
  }

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

// A fact the recipe states; one that does not hold is an internal fault.
inline void check(bool fact, const char* what) {
  if (!fact) throw InternalFault(std::string("recipe check failed: ") + what);
}

// The value of a call the recipe demands to succeed.
template <class T, class E>
T must(Result<T, E> result, const char* what) {
  check(result.ok(), what);
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

// A call that must fail with exactly `error`.
template <class T, class E>
void must_fail(const Result<T, E>& result, const E& error, const char* what) {
  check(!result.ok() && result.error() == error, what);
}

// A failure of any type, shown by the message of the failure it holds; for
// a recipe whose steps meet failures of more than one type.
class DynamicError {
 public:
  template <HasMessage E>
    requires(!std::same_as<std::remove_cvref_t<E>, DynamicError>)
  DynamicError(const E& error) : text_(error.message()) {}
  // A failure of the platform, such as a memory reservation, by its text.
  static DynamicError from_exception(const std::exception& failure) { return DynamicError(failure.what()); }

  [[nodiscard]] const std::string& message() const { return text_; }

 private:
  explicit DynamicError(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Runs a recipe's steps into `out`: nothing when they succeed, else the
// message of the failure they propagated.
template <class E>
std::optional<std::string> run_steps(Output& out, Result<void, E> (*steps)(Output&)) {
  Result<void, E> done = steps(out);
  if (done.ok()) return std::nullopt;
  return std::string(done.error().message());
}

}  // namespace quorvatrine::cookbook

// Declares the handler of recipe `name`: it runs the steps into `out` and
// answers nothing, or the message of the failure they propagated. Its symbol
// is the plain quorvatrine_recipe_<name>, so that the link of a standalone
// program can bind the shared main to it by name.
#define QUORVATRINE_RECIPE_HANDLER(name) \
  std::optional<std::string> name(::quorvatrine::cookbook::Output& out) asm("quorvatrine_recipe_" #name)

// QUORVATRINE_RECIPE(name, ErrorType) { steps }: the recipe's steps, with
// `out` the Output they print to; see the top of this file.
#define QUORVATRINE_RECIPE(name, ErrorType)                                                        \
  static ::quorvatrine::Result<void, ErrorType> name##_steps(::quorvatrine::cookbook::Output& out); \
  namespace quorvatrine::cookbook::programs {                                                      \
  QUORVATRINE_RECIPE_HANDLER(name);                                                                \
  std::optional<std::string> name(Output& out) { return run_steps(out, &name##_steps); }           \
  }                                                                                                \
  static ::quorvatrine::Result<void, ErrorType> name##_steps(::quorvatrine::cookbook::Output& out)
