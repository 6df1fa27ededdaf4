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
  foreach(name libopencv_video.a libopencv_imgproc.a libopencv_core.a
               lapack/liblapack.a blas/libblas.a libgfortran.so.5 tbb z GLX)
    string(MAKE_C_IDENTIFIER TOLVANE_LIBRARY_${name} path)
    find_library(${path} ${name} REQUIRED)
    target_link_libraries(tolvane_opencv INTERFACE ${${path}})
  endforeach()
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
