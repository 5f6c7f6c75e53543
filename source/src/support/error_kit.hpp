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
//
// An error type whose variants carry nothing is one declaration:
//   QUORVATRINE_FIELDLESS_ERROR(Type, (Name, "message"), ...);
// declares kinds::Type, the enumeration of the names in the order written,
// with `variant_messages(kinds::Type)` beside it for the texts, and class
// Type over it: one constant Type::Name per variant (a constant expression,
// so it serves in `fail(Type::Name)` and in `static_assert` alike), equality,
// the variant name as debug text, and `message()`, the text written with the
// name. `variant_message(kind)` answers that text for an enumerator.
//   QUORVATRINE_FIELDLESS_NAMES(Type, Name, ...);
// declares the same type without texts and without `message()`; it is shown
// by its debug text alone. Both go at namespace scope, in the namespace of
// the type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

namespace errors {

// The text of `value` in a table of one text per enumerator; InternalFault
// with `missing` for a value past the end of the table.
template <class E, std::size_t N>
constexpr std::string_view entry_of(const std::array<std::string_view, N>& table, E value, const char* missing) {
  auto index = static_cast<std::size_t>(value);
  ensure(index < N, missing);
  return table[index];
}

template <class E>
concept MessageEnum = NamedEnum<E> && requires(E value) { variant_messages(value); };

}  // namespace errors

// The declared name of an enumerator; InternalFault for a value outside the
// declaration.
template <errors::NamedEnum E>
constexpr std::string_view variant_name(E value) {
  constexpr auto names = variant_names(E{});
  return errors::entry_of(names, value, "enumeration value without a name");
}

// The message text paired with an enumerator by QUORVATRINE_FIELDLESS_ERROR.
template <errors::MessageEnum E>
constexpr std::string_view variant_message(E value) {
  constexpr auto messages = variant_messages(E{});
  return errors::entry_of(messages, value, "enumeration value without a message");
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

// QUORVATRINE_EACH_(macro, context, a, b, ...) is macro(context, a),
// macro(context, b), ...: one call per item, separated by commas. Every
// rescan takes one item further, and QUORVATRINE_RESCAN_ rescans often enough
// for the 256 names an enumeration over std::uint8_t can hold.
#define QUORVATRINE_RESCAN_(...) \
  QUORVATRINE_RESCAN64_(QUORVATRINE_RESCAN64_(QUORVATRINE_RESCAN64_(QUORVATRINE_RESCAN64_(__VA_ARGS__))))
#define QUORVATRINE_RESCAN64_(...) \
  QUORVATRINE_RESCAN16_(QUORVATRINE_RESCAN16_(QUORVATRINE_RESCAN16_(QUORVATRINE_RESCAN16_(__VA_ARGS__))))
#define QUORVATRINE_RESCAN16_(...) \
  QUORVATRINE_RESCAN4_(QUORVATRINE_RESCAN4_(QUORVATRINE_RESCAN4_(QUORVATRINE_RESCAN4_(__VA_ARGS__))))
#define QUORVATRINE_RESCAN4_(...) \
  QUORVATRINE_RESCAN1_(QUORVATRINE_RESCAN1_(QUORVATRINE_RESCAN1_(QUORVATRINE_RESCAN1_(__VA_ARGS__))))
#define QUORVATRINE_RESCAN1_(...) __VA_ARGS__

#define QUORVATRINE_EACH_(macro, context, ...) \
  __VA_OPT__(QUORVATRINE_RESCAN_(QUORVATRINE_EACH_STEP_(macro, context, __VA_ARGS__)))
// A macro is not expanded again inside its own expansion, so a step leaves
// the next one as QUORVATRINE_EACH_AGAIN_ () (...) for the following rescan.
#define QUORVATRINE_EACH_STEP_(macro, context, item, ...) \
  macro(context, item) __VA_OPT__(, QUORVATRINE_EACH_AGAIN_ QUORVATRINE_EACH_PARENS_(macro, context, __VA_ARGS__))
#define QUORVATRINE_EACH_PARENS_ ()
#define QUORVATRINE_EACH_AGAIN_() QUORVATRINE_EACH_STEP_

#define QUORVATRINE_PAIR_NAME_(context, pair) QUORVATRINE_PAIR_FIRST_ pair
#define QUORVATRINE_PAIR_FIRST_(name, text) name
#define QUORVATRINE_PAIR_TEXT_(context, pair) QUORVATRINE_PAIR_SECOND_ pair
#define QUORVATRINE_PAIR_SECOND_(name, text) text
#define QUORVATRINE_FIELDLESS_CONSTANT_(Type, name) Type::name = make<Type, Kind::name>()

// The class over kinds::Type with one constant per name, defined after the
// class because a class cannot hold a constant of its own, still incomplete,
// type; `members` go into its public part.
#define QUORVATRINE_FIELDLESS_CLASS_(Type, members, ...)                              \
  class Type : public ::quorvatrine::errors::Fieldless<kinds::Type> {                 \
   public:                                                                            \
    using Kind = kinds::Type;                                                         \
    using Variant::Variant;                                                           \
    static const Type __VA_ARGS__;                                                    \
    members                                                                           \
    friend constexpr bool operator==(const Type&, const Type&) = default;             \
  };                                                                                  \
  inline constexpr Type QUORVATRINE_EACH_(QUORVATRINE_FIELDLESS_CONSTANT_, Type, __VA_ARGS__)

#define QUORVATRINE_FIELDLESS_MESSAGE_ \
  [[nodiscard]] std::string message() const { return std::string(::quorvatrine::variant_message(kind())); }

// A fieldless error type with one message text per variant.
#define QUORVATRINE_FIELDLESS_ERROR(Type, ...)                                                                \
  namespace kinds {                                                                                           \
  QUORVATRINE_ENUM(Type, QUORVATRINE_EACH_(QUORVATRINE_PAIR_NAME_, Type, __VA_ARGS__));                       \
  constexpr auto variant_messages(Type) {                                                                     \
    return std::to_array<std::string_view>({QUORVATRINE_EACH_(QUORVATRINE_PAIR_TEXT_, Type, __VA_ARGS__)});   \
  }                                                                                                           \
  }                                                                                                           \
  QUORVATRINE_FIELDLESS_CLASS_(Type, QUORVATRINE_FIELDLESS_MESSAGE_,                                          \
                               QUORVATRINE_EACH_(QUORVATRINE_PAIR_NAME_, Type, __VA_ARGS__))

// A fieldless error type shown by its variant names only.
#define QUORVATRINE_FIELDLESS_NAMES(Type, ...) \
  namespace kinds {                            \
  QUORVATRINE_ENUM(Type, __VA_ARGS__);         \
  }                                            \
  QUORVATRINE_FIELDLESS_CLASS_(Type, , __VA_ARGS__)
