# What `cmake --install` gives a caller: the header, the library, a CMake package and a pkg-config
# file. The stand-in libkorbase.so lies in lib/tolvane, where it meets no host's own.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvane)

# An installation through sudo leaves a manifest in the build folder that its owner cannot
# overwrite, and every installation ends by writing one. So each begins by removing the last.
install(CODE "file(REMOVE \"${CMAKE_BINARY_DIR}/install_manifest.txt\")" ALL_COMPONENTS)

set_target_properties(tolvane_object_tracking PROPERTIES
  EXPORT_NAME object_tracking
  INSTALL_RPATH "$ORIGIN:$ORIGIN/tolvane") # a libkorbase.so beside it first, then the stand-in
install(TARGETS tolvane_object_tracking EXPORT Tolvane
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS korbase EXPORT Tolvane LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tolvane)
install(FILES include/tolvane_object_tracking.h TYPE INCLUDE)

install(EXPORT Tolvane NAMESPACE Tolvane:: FILE TolvaneConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(TolvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolvaneConfigVersion.cmake DESTINATION ${package_dir})

# The file finds its prefix from where it lies, so that an installation can be moved.
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/tolvane_object_tracking.pc.in tolvane_object_tracking.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tolvane_object_tracking.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
