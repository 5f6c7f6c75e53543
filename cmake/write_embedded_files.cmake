# Writes the C++ source of quorvatrine_embed_files (embed_files.cmake): for
# each file, in the given order, its path under ROOT and its bytes.
#
#   cmake -DROOT=<directory> -DFILES=<path|path|...> -DOUTPUT=<file>
#         -DSYMBOL=<name> -DNAMESPACE=<namespace> -DHEADER=<header>
#         -DENTRY=<type> -DDESCRIPTION=<text> -P write_embedded_files.cmake
#
# Each byte array ends in a zero byte that the view leaves out, so that an
# empty file still has an array.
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
  string(APPEND entries "    ${ENTRY}{\"${path}\", std::string_view(reinterpret_cast<const char*>(source_${index}), ${length})},\n")
  math(EXPR index "${index} + 1")
endforeach()
# Written aside and renamed, so that an interrupted run leaves no partial file.
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${DESCRIPTION} at build time; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {
namespace {
${arrays}}  // namespace

const std::array<${ENTRY}, ${index}> ${SYMBOL}{{
${entries}}};

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
