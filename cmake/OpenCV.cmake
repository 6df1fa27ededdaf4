# Defines tolvane_opencv: the core, imgproc and video modules of OpenCV 4.
#
# By default these are Debian's static archives, which become a private copy inside the library.
# Set OpenCV_DIR to build against any other OpenCV 4 instead.

add_library(tolvane_opencv INTERFACE)
find_package(Threads REQUIRED)

if(OpenCV_DIR)
  find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc video)
  set(TOLVANE_OPENCV_INCLUDE_DIR ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(tolvane_opencv INTERFACE opencv_video opencv_imgproc opencv_core)
  get_target_property(opencv_type opencv_core TYPE)
  if(opencv_type STREQUAL SHARED_LIBRARY)
    target_compile_definitions(tolvane_opencv INTERFACE TCV_SHARED_OPENCV)
  endif()
else()
  find_path(TOLVANE_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  # BLAS and LAPACK are private too: the shared ones may be a kind that starts threads when loaded.
  # So are zlib and LAPACK's Fortran runtime, which nothing else in a camera application would load.
  # OpenGL is not linked: tcv stands in for the three functions of it that OpenCV names and the
  # library never reaches. TBB stays shared: it has no static archive, and OpenCV asks it how many
  # threads there may be even when it is to start none.
  foreach(name libopencv_video.a libopencv_imgproc.a libopencv_core.a
               lapack/liblapack.a blas/libblas.a libz.a tbb)
    string(MAKE_C_IDENTIFIER TOLVANE_LIBRARY_${name} path)
    find_library(${path} ${name} REQUIRED)
    target_link_libraries(tolvane_opencv INTERFACE ${${path}})
  endforeach()
  # The Fortran runtime comes with the compiler, outside the tree of a cross build, and so does the
  # library of quadruple precision that it needs where there is one.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgfortran.a
                  OUTPUT_VARIABLE fortran_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(fortran_runtime_dir "${fortran_runtime}" DIRECTORY)
  find_library(TOLVANE_LIBRARY_libgfortran_a libgfortran.a HINTS ${fortran_runtime_dir}
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_library(TOLVANE_LIBRARY_libquadmath_a libquadmath.a HINTS ${fortran_runtime_dir}
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  target_link_libraries(tolvane_opencv INTERFACE ${TOLVANE_LIBRARY_libgfortran_a})
  if(TOLVANE_LIBRARY_libquadmath_a)
    target_link_libraries(tolvane_opencv INTERFACE ${TOLVANE_LIBRARY_libquadmath_a})
  endif()
  # The archives refer to modules that we do not link, from functions that we do not call.
  target_link_options(tolvane_opencv INTERFACE LINKER:--gc-sections LINKER:--as-needed)
endif()

target_include_directories(tolvane_opencv SYSTEM INTERFACE ${TOLVANE_OPENCV_INCLUDE_DIR})
target_link_libraries(tolvane_opencv INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

# tolvane_link_host_opencv(<target> <module>...)
# Links a program with the machine's shared OpenCV, as an application that has its own would be.
function(tolvane_link_host_opencv target)
  target_include_directories(${target} SYSTEM PRIVATE ${TOLVANE_OPENCV_INCLUDE_DIR})
  foreach(module ${ARGN})
    if(OpenCV_DIR)
      target_link_libraries(${target} PRIVATE opencv_${module})
    else()
      find_library(TOLVANE_HOST_OPENCV_${module} opencv_${module} REQUIRED)
      target_link_libraries(${target} PRIVATE ${TOLVANE_HOST_OPENCV_${module}})
    endif()
  endforeach()
endfunction()
