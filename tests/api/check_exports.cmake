# cmake -DNM=... -DLIBRARY=... -DHEADER=... -P check_exports.cmake
# The library must export the fifteen functions of its header, and nothing else.

file(READ ${HEADER} header)
string(REGEX MATCHALL "\nQUIL_API [^(]+" declared "${header}")
list(TRANSFORM declared REPLACE "^\n.* " "")
list(SORT declared)
list(LENGTH declared count)

execute_process(COMMAND ${NM} --dynamic --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" exported "${symbols}")
list(SORT exported)

if(NOT count EQUAL 15 OR NOT exported STREQUAL declared)
  message(FATAL_ERROR "Declared: ${declared}\nExported: ${exported}")
endif()
