// The operations of one request module: a table of names and handlers fixed
// at compile time.
//
// A handler takes the request's arguments object and answers the module's
// answer type (OperationResult for "core_ops", ModuleAnswer for "profiles"
// and "laws"). Names are looked up exactly, byte for byte and case-sensitive;
// no two entries may share a name, which the table checks when it is built.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "json.hpp"

namespace quorvatrine {

template <class Answer>
using OperationHandler = Answer (*)(const json::Object& arguments);

template <class Answer>
struct Operation {
  std::string_view name;
  OperationHandler<Answer> handler;
};

template <class Answer, std::size_t N>
class OperationTable {
 public:
  using Entry = Operation<Answer>;

  consteval explicit OperationTable(const std::array<Entry, N>& entries) : entries_(entries) {
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = i + 1; j < N; ++j) {
        if (entries_[i].name == entries_[j].name) throw "two operations of one name";
      }
    }
  }

  // The handler of exactly `name`, or nullptr.
  constexpr OperationHandler<Answer> find(std::string_view name) const {
    for (const Entry& entry : entries_) {
      if (entry.name == name) return entry.handler;
    }
    return nullptr;
  }

  // The names in table order.
  constexpr std::array<std::string_view, N> names() const {
    std::array<std::string_view, N> names{};
    for (std::size_t i = 0; i < N; ++i) names[i] = entries_[i].name;
    return names;
  }

 private:
  std::array<Entry, N> entries_;
};

// operation_table<Answer>({{"name", handler}, ...}), or with no entries at all.
template <class Answer, std::size_t N>
consteval OperationTable<Answer, N> operation_table(Operation<Answer> (&&entries)[N]) {
  return OperationTable<Answer, N>(std::to_array(std::move(entries)));
}
template <class Answer>
consteval OperationTable<Answer, 0> operation_table() {
  return OperationTable<Answer, 0>(std::array<Operation<Answer>, 0>{});
}

}  // namespace quorvatrine
