# Options that every target of the project is compiled with.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release)
endif()

add_compile_options(
  -Wall -Wextra -Wshadow -Wno-format-zero-length -Wno-psabi
  -ffp-contract=off # every product is rounded before it is added, on every processor
  -fno-math-errno
  -ffunction-sections -fdata-sections
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=) # reports name files relative to the repository

if(TOLVANE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(TOLVANE_SANITIZERS)
  add_compile_options(-fsanitize=${TOLVANE_SANITIZERS} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${TOLVANE_SANITIZERS})
endif()

# A target's tree has C library headers of its own, which must not hide the cross compiler's: the
# two can be of different releases.
if(CMAKE_CROSSCOMPILING)
  foreach(root ${CMAKE_FIND_ROOT_PATH})
    list(APPEND CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES ${root}/usr/include)
    list(APPEND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES ${root}/usr/include)
    add_compile_options(-idirafter${root}/usr/include)
  endforeach()
endif()
