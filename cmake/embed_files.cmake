# quorvatrine_embed_files(<target> SYMBOL <name> NAMESPACE <namespace>
#                         HEADER <header> ENTRY <type> DESCRIPTION <text>
#                         ROOT <directory> FILES <path>...)
#
# Builds the exact bytes of FILES (paths under ROOT, kept in the given order)
# into <target> as
#
#   const std::array<ENTRY, N> NAMESPACE::SYMBOL{{ENTRY{"path", bytes}, ...}};
#
# in generated/<symbol in lower case>.cpp of the current binary directory,
# regenerated whenever a file changes. HEADER, included by the generated
# source, declares the array extern and ENTRY as an aggregate of two
# std::string_view: the path and the bytes. DESCRIPTION names the files in the
# generated source's first line. Call it in the directory that declares
# <target>.
function(quorvatrine_embed_files target)
  set(one_value SYMBOL NAMESPACE HEADER ENTRY DESCRIPTION ROOT)
  cmake_parse_arguments(PARSE_ARGV 1 EMBED "" "${one_value}" "FILES")
  foreach(keyword IN LISTS one_value ITEMS FILES)
    if(NOT EMBED_${keyword})
      message(FATAL_ERROR "quorvatrine_embed_files(${target}): ${keyword} is missing")
    endif()
  endforeach()

  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/write_embedded_files.cmake)
  string(TOLOWER "${EMBED_SYMBOL}" stem)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}.cpp)
  set(inputs)
  foreach(path IN LISTS EMBED_FILES)
    list(APPEND inputs ${EMBED_ROOT}/${path})
  endforeach()
  # A list would split into several arguments of the command.
  string(REPLACE ";" "|" files_argument "${EMBED_FILES}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DROOT=${EMBED_ROOT} -DFILES=${files_argument} -DOUTPUT=${output}
            -DSYMBOL=${EMBED_SYMBOL} -DNAMESPACE=${EMBED_NAMESPACE} -DHEADER=${EMBED_HEADER}
            -DENTRY=${EMBED_ENTRY} -DDESCRIPTION=${EMBED_DESCRIPTION} -P ${script}
    DEPENDS ${inputs} ${script}
    COMMENT "Embedding ${EMBED_DESCRIPTION}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
