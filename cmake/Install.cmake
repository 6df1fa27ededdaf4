# What `cmake --install` gives: the headers, the libraries, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tolvane)

set_target_properties(tolvane_object_tracking PROPERTIES
  EXPORT_NAME object_tracking
  INSTALL_RPATH $ORIGIN) # where libkorbase.so lies
install(TARGETS tolvane_object_tracking korbase EXPORT Tolvane
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS face_engine)
install(DIRECTORY include/ face_engine/include/ TYPE INCLUDE)

install(EXPORT Tolvane NAMESPACE Tolvane:: FILE TolvaneConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(TolvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TolvaneConfigVersion.cmake DESTINATION ${package_dir})

# The file finds its prefix from where it lies, so that an installation can be moved.
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/tolvane_object_tracking.pc.in tolvane_object_tracking.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tolvane_object_tracking.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
