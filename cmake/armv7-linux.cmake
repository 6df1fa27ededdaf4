# Cross-builds for ARMv7-A with NEON against the tree that scripts/make-arm-root.sh unpacks, and
# runs what it builds under qemu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")

get_filename_component(arm_root ${CMAKE_CURRENT_LIST_DIR}/../build/arm-root ABSOLUTE)
set(arm_libraries ${arm_root}/usr/lib/arm-linux-gnueabihf)
set(arm_library_path
    ${arm_libraries}:${arm_libraries}/blas:${arm_libraries}/lapack:${arm_root}/lib/arm-linux-gnueabihf)

set(CMAKE_FIND_ROOT_PATH ${arm_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${arm_library_path}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${arm_root} -E LD_LIBRARY_PATH=${arm_library_path})
