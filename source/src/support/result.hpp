// Result<T, E>: the value of an operation that can fail with an error value.
//
// Library operations report failures as values, never as exceptions. A Result
// holds exactly one of a success value T or an error E. Accessing the side
// that is not held is a broken invariant and throws InternalFault, so that a
// misuse is contained like every other internal fault.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "support/fault.hpp"

namespace quorvatrine {

// Wraps an error so that it converts into any Result with that error type.
template <class E>
struct Failure {
  E error;
};

template <class E>
[[nodiscard]] constexpr Failure<std::decay_t<E>> fail(E&& error) {
  return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  constexpr Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
    requires std::is_constructible_v<E, F&&>
  constexpr Result(Failure<F> failure)
      : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  [[nodiscard]] constexpr bool ok() const { return state_.index() == 0; }
  constexpr explicit operator bool() const { return ok(); }

  constexpr T& value() & { return std::get<0>(checked(true)); }
  constexpr const T& value() const& { return std::get<0>(checked(true)); }
  constexpr T&& value() && { return std::get<0>(std::move(checked(true))); }
  constexpr const E& error() const& { return std::get<1>(checked(false)); }
  constexpr E&& error() && { return std::get<1>(std::move(checked(false))); }

  constexpr T& operator*() & { return value(); }
  constexpr const T& operator*() const& { return value(); }
  constexpr T* operator->() { return &value(); }
  constexpr const T* operator->() const { return &value(); }

 private:
  constexpr std::variant<T, E>& checked(bool want_value) {
    if (ok() != want_value) throw InternalFault("Result accessed on the side it does not hold");
    return state_;
  }
  constexpr const std::variant<T, E>& checked(bool want_value) const {
    if (ok() != want_value) throw InternalFault("Result accessed on the side it does not hold");
    return state_;
  }

  std::variant<T, E> state_;
};

// A Result without a success value.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) = default;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr Result() = default;
  template <class F>
    requires std::is_constructible_v<E, F&&>
  constexpr Result(Failure<F> failure) : inner_(std::move(failure)) {}

  [[nodiscard]] constexpr bool ok() const { return inner_.ok(); }
  constexpr explicit operator bool() const { return ok(); }
  constexpr void value() const { (void)inner_.value(); }
  constexpr const E& error() const& { return inner_.error(); }
  constexpr E&& error() && { return std::move(inner_).error(); }

 private:
  Result<Unit, E> inner_{Unit{}};
};

}  // namespace quorvatrine

// QUORVATRINE_TRY(expr): the value of the Result `expr`, or, when it holds
// an error, a return of that error from the enclosing function (whose error
// type must be constructible from it). QUORVATRINE_TRY_AS(wrap, expr) returns
// wrap(error) instead, for errors that a higher module wraps in its own.
// Both evaluate `expr` once; a GNU statement expression, as in the verifier.
#define QUORVATRINE_TRY(...) QUORVATRINE_TRY_AS(, __VA_ARGS__)
#define QUORVATRINE_TRY_AS(wrap, ...)                                                        \
  ({                                                                                         \
    auto quorvatrine_try_result_ = (__VA_ARGS__);                                            \
    if (!quorvatrine_try_result_.ok()) {                                                     \
      return ::quorvatrine::fail(wrap(std::move(quorvatrine_try_result_).error()));          \
    }                                                                                        \
    std::move(quorvatrine_try_result_).value();                                              \
  })
