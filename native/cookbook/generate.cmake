# Writes the cookbook source unit (see cmake/cookbook.cmake):
#
#   cmake -DPROGRAMS=<recipe program|...> -DOUTPUT=<file> -DLIST_CASES=<file>
#         -P generate.cmake
#
# For each program NN-<id>.cpp, in the given (table) order: its record of id,
# the section, task and guide of its marker lines, its program text and the
# text of NN-<id>.expected, both byte for byte, and its handler
# cookbook::<id with "_">, which runs the program's steps from
# QUORVATRINE_RECIPE(<id with "_">, ...) and keeps what they print.
# LIST_CASES receives an end-to-end case table with the list answer that the
# program must give for these records, written here from the marker lines.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" programs "${PROGRAMS}")

# A marker line "// <key>: <value>", exactly once; the value becomes a C++
# string literal, so it may hold neither quotation marks nor backslashes.
function(read_marker text key program result)
  string(REGEX MATCHALL "\n// ${key}: [^\n]*" found "\n${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "cookbook: ${program} needs exactly one line \"// ${key}: ...\"")
  endif()
  string(REGEX REPLACE "^\n// ${key}: " "" value "${found}")
  if(value STREQUAL "" OR value MATCHES "[\"\\\\\t\r]")
    message(FATAL_ERROR "cookbook: the ${key} of ${program} is empty or holds a quotation mark, backslash or control character")
  endif()
  set(${result} "${value}" PARENT_SCOPE)
endfunction()

# The bytes of a file as the items of an unsigned char array, and their count.
function(read_bytes path items_var length_var)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," items "${hex}")
  set(${items_var} "${items}" PARENT_SCOPE)
  set(${length_var} ${length} PARENT_SCOPE)
endfunction()

set(arrays "")
set(declarations "")
set(handlers "")
set(records "")
set(ids "")
set(list_entries "")
set(index 0)
foreach(program IN LISTS programs)
  get_filename_component(stem "${program}" NAME_WE)
  if(NOT stem MATCHES "^[0-9][0-9]-[a-z0-9]+(-[a-z0-9]+)*$")
    message(FATAL_ERROR "cookbook: ${program} is not named NN-<id>.cpp with a lower-case id")
  endif()
  string(REGEX REPLACE "^[0-9][0-9]-" "" id "${stem}")
  string(REPLACE "-" "_" name "${id}")
  if(id IN_LIST ids)
    message(FATAL_ERROR "cookbook: two recipes with the id ${id}")
  endif()
  list(APPEND ids "${id}")

  file(READ "${program}" text)
  read_marker("${text}" section "${program}" section)
  read_marker("${text}" task "${program}" task)
  read_marker("${text}" guide "${program}" guide)
  if(NOT text MATCHES "QUORVATRINE_RECIPE\\(${name},")
    message(FATAL_ERROR "cookbook: ${program} does not hold QUORVATRINE_RECIPE(${name}, ...)")
  endif()

  string(REGEX REPLACE "\\.cpp$" ".expected" expected "${program}")
  file(READ "${expected}" expected_text)
  if(NOT expected_text MATCHES "\n$")
    message(FATAL_ERROR "cookbook: ${expected} must end with a line feed")
  endif()
  read_bytes("${program}" source_items source_length)
  read_bytes("${expected}" expected_items expected_length)

  # Each array ends in a zero byte that the view leaves out.
  string(APPEND arrays "const unsigned char source_${index}[] = {${source_items}0x00};\n")
  string(APPEND arrays "const unsigned char expected_${index}[] = {${expected_items}0x00};\n")
  string(APPEND declarations "QUORVATRINE_RECIPE_HANDLER(${name});\n")
  string(APPEND handlers
"HandlerResult ${name}() {
  Output out;
  if (std::optional<std::string> failure = programs::${name}(out)) return fail(MessageError(std::move(*failure)));
  return std::move(out).take();
}

")
  string(APPEND records
"    Recipe{\"${id}\", \"${section}\", \"${task}\", \"${guide}\", bytes(source_${index}, ${source_length}),
           bytes(expected_${index}, ${expected_length}), &${name}},
")
  if(index GREATER 0)
    string(APPEND list_entries ",")
  endif()
  string(APPEND list_entries
         "{\\\"path\\\":\\\"${guide}\\\",\\\"recipe\\\":\\\"${id}\\\",\\\"section\\\":\\\"${section}\\\",\\\"task\\\":\\\"${task}\\\"}")
  math(EXPR index "${index} + 1")
endforeach()

# Written aside and renamed, so that an interrupted run leaves no partial file.
file(WRITE "${OUTPUT}.tmp"
"// Generated from native/cookbook/recipes at build time; do not edit.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include \"core_ops/cookbook_ops.hpp\"
#include \"recipe.hpp\"

namespace quorvatrine::cookbook {

namespace programs {
${declarations}}  // namespace programs

${handlers}namespace {

${arrays}
std::string_view bytes(const unsigned char* data, std::size_t length) {
  return std::string_view(reinterpret_cast<const char*>(data), length);
}

const std::array<Recipe, ${index}> TABLE{{
${records}}};

}  // namespace

std::span<const Recipe> recipes() { return TABLE; }

}  // namespace quorvatrine::cookbook
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

set(list_stdout "{\\\"ok\\\":{\\\"recipes\\\":[${list_entries}]}}\\n")
file(WRITE "${LIST_CASES}.tmp"
"# Generated from native/cookbook/recipes at build time: the list answer of the built records.
{\"name\": \"cookbook without a recipe lists every record in table order\", \"program\": \"quorvatrine-mcp-native\", \"stdin\": \"[\\\"core_ops\\\",\\\"cookbook\\\",{}]\", \"stdout\": \"${list_stdout}\"}
{\"name\": \"cookbook with a null recipe lists every record\", \"program\": \"quorvatrine-mcp-native\", \"stdin\": \"[\\\"core_ops\\\",\\\"cookbook\\\",{\\\"recipe\\\":null}]\", \"stdout\": \"${list_stdout}\"}
")
file(RENAME "${LIST_CASES}.tmp" "${LIST_CASES}")
