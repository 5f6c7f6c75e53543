// The one way to build error and record types: named enumerations and
// variants that hold only the live alternative's fields.
//
// QUORVATRINE_ENUM(Name, A, B, C) declares `enum class Name : std::uint8_t`
// with those enumerators and, beside it, `variant_names(Name)`: the
// enumerator names as texts, taken from the declaration itself so that they
// cannot drift. QUORVATRINE_NESTED_ENUM does the same inside a class.
// `variant_name(value)` answers one name, checked against the table, and
// every named enumeration gets the debug text of its name.
//
// `errors::Variant<Kind, Payload...>` holds one alternative per enumerator of
// Kind, in order; only the live one is stored. A payload is
//   errors::None                 written  Name
//   errors::Wraps<T>             written  Name(value)
//   a struct with `fields()`     written  Name { a: x, b: y }
// where `fields()` answers a std::tuple of debug::field(...). `kind()` names
// the live alternative and `get<Kind::K>()` is the one checked access: asking
// for another alternative is an InternalFault. The Kind enumerations of the
// error types live in namespace `kinds`, under the name of their type, and
// each type names its own `Kind`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/debug.hpp"
#include "support/fault.hpp"

namespace quorvatrine::errors {

// The number of comma-separated names in a stringified enumerator list.
constexpr std::size_t name_count(std::string_view list) {
  std::size_t count = 1;
  for (char c : list) count += c == ',';
  return count;
}

// The names of a stringified enumerator list ("A, B, C"), spaces trimmed.
template <std::size_t N>
constexpr std::array<std::string_view, N> split_names(std::string_view list) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) {
    std::size_t end = list.find(',');
    std::string_view name = list.substr(0, end);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names[i] = name;
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
  }
  return names;
}

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E value) { variant_names(value); };

}  // namespace quorvatrine::errors

#define QUORVATRINE_ENUM_NAMES_(Name, ...)                                                                  \
  constexpr auto variant_names(Name) {                                                                      \
    constexpr std::string_view list = #__VA_ARGS__;                                                         \
    return ::quorvatrine::errors::split_names<::quorvatrine::errors::name_count(list)>(list);               \
  }

// A named enumeration at namespace scope.
#define QUORVATRINE_ENUM(Name, ...)                \
  enum class Name : std::uint8_t { __VA_ARGS__ }; \
  QUORVATRINE_ENUM_NAMES_(Name, __VA_ARGS__)

// A named enumeration inside a class.
#define QUORVATRINE_NESTED_ENUM(Name, ...)         \
  enum class Name : std::uint8_t { __VA_ARGS__ }; \
  friend QUORVATRINE_ENUM_NAMES_(Name, __VA_ARGS__)

namespace quorvatrine {

// The declared name of an enumerator; InternalFault for a value outside the
// declaration.
template <errors::NamedEnum E>
constexpr std::string_view variant_name(E value) {
  constexpr auto names = variant_names(E{});
  auto index = static_cast<std::size_t>(value);
  ensure(index < names.size(), "enumeration value without a name");
  return names[index];
}

namespace debug {

template <errors::NamedEnum E>
void debug_write(Writer& out, E value) {
  out.unit(variant_name(value));
}

}  // namespace debug

namespace errors {

// An alternative without fields.
struct None {
  friend constexpr bool operator==(None, None) = default;
};

// An alternative with one unnamed field.
template <class T>
struct Wraps {
  T value;
  friend constexpr bool operator==(const Wraps&, const Wraps&) = default;
};

template <class Kind, class... Payloads>
class Variant {
  static_assert(variant_names(Kind{}).size() == sizeof...(Payloads), "one payload per enumerator");

 public:
  // The alternative `index` built from its fields.
  template <std::size_t Index, class... Fields>
  constexpr explicit Variant(std::in_place_index_t<Index> index, Fields&&... fields)
      : held_(index, std::forward<Fields>(fields)...) {}

  constexpr Kind kind() const { return static_cast<Kind>(held_.index()); }

  // The live alternative's payload when it is K; InternalFault otherwise.
  template <Kind K>
  constexpr const auto& get() const {
    constexpr auto index = static_cast<std::size_t>(K);
    ensure(held_.index() == index, "error or record accessed as an alternative it does not hold");
    return std::get<index>(held_);
  }

  // The value of a Wraps alternative K.
  template <Kind K>
  constexpr const auto& inner() const {
    return get<K>().value;
  }

  friend constexpr bool operator==(const Variant&, const Variant&) = default;

  // Name, Name(value) or Name { field: value, ... } of the live alternative.
  friend void debug_write(debug::Writer& out, const Variant& variant) {
    std::visit([&](const auto& payload) { write_payload(out, variant_name(variant.kind()), payload); }, variant.held_);
  }

 protected:
  // The alternative K built from its fields, as the derived type D.
  template <class D, Kind K, class... Fields>
  static constexpr D make(Fields&&... fields) {
    return D(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<Fields>(fields)...);
  }

 private:
  static void write_payload(debug::Writer& out, std::string_view name, None) { out.unit(name); }
  template <class T>
  static void write_payload(debug::Writer& out, std::string_view name, const Wraps<T>& payload) {
    out.tuple(name, payload.value);
  }
  template <class P>
    requires requires(const P& payload) { payload.fields(); }
  static void write_payload(debug::Writer& out, std::string_view name, const P& payload) {
    std::apply([&](const auto&... fields) { out.record(name, fields...); }, payload.fields());
  }

  std::variant<Payloads...> held_;
};

namespace detail {
template <class Kind, class Indices>
struct FieldlessOf;
template <class Kind, std::size_t... I>
struct FieldlessOf<Kind, std::index_sequence<I...>> {
  using type = Variant<Kind, std::conditional_t<I == I, None, void>...>;
};
}  // namespace detail

// A variant none of whose alternatives has fields.
template <class Kind>
using Fieldless =
    typename detail::FieldlessOf<Kind, std::make_index_sequence<std::tuple_size_v<decltype(variant_names(Kind{}))>>>::type;

}  // namespace errors
}  // namespace quorvatrine
