# Writes a C++ source that holds the verifier's source table: for each file,
# in table order, its path under the package root and its bytes.
#
#   cmake -DROOT=<package root> -DFILES=<path|path|...> -DOUTPUT=<file> -P embed_sources.cmake
string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS files)
  file(READ "${ROOT}/${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char source_${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    SourceFile{\"${path}\", std::string_view(reinterpret_cast<const char*>(source_${index}), ${length})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from the verifier's source files at build time; do not edit.
#include \"lib.hpp\"

namespace quorvatrine::verifier {
namespace {
${arrays}}  // namespace

const std::array<SourceFile, ${index}> VERIFIER_SOURCES{{
${entries}}};

}  // namespace quorvatrine::verifier
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
