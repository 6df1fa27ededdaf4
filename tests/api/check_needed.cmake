# cmake -DREADELF=... -DLIBRARY=... -P check_needed.cmake
# With its private OpenCV, the library needs at run time the C and C++ runtimes, TBB and libkorbase,
# and nothing else: no zlib, OpenGL, BLAS, LAPACK or Fortran runtime.

set(expected libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 libtbb.so.12 libkorbase.so)

execute_process(COMMAND ${READELF} --dynamic ${LIBRARY} OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
list(TRANSFORM needed REPLACE "^.*\\[(.*)\\]$" "\\1")

set(unexpected ${needed})
list(REMOVE_ITEM unexpected ${expected})
list(FILTER unexpected EXCLUDE REGEX "^ld-linux") # the dynamic loader, which ARM's C library names
list(FIND needed libc.so.6 libc) # none at all would mean that the output was not understood
if(unexpected OR libc EQUAL -1)
  message(FATAL_ERROR "Needed: ${needed}\nExpected no more than: ${expected}")
endif()
