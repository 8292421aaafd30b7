# What `cmake --install` puts under the prefix: the kit for writing panel scripts outside this
# repository, found with find_package(vrix_script_helper CONFIG REQUIRED).
#
#   include/vrix/                      the headers of the script helper, the string library and
#                                      the debugger output
#   LIBDIR/libvrix_script_helper.a     the script helper, linked into every panel
#   LIBDIR/libvrix_string.so           the host string library (Windows: bin/vrix_string.dll,
#                                      import library lib/libvrix_string.dll.a)
#   LIBDIR/libvrix_debug_output.so     the debugger output stand-in (none on Windows)
#   HOSTDIR/vrix_host                  the emulated host (bin, or where VRIX_INSTALL_HOSTDIR says)
#   share/vrix_script_helper/serve/    the page of `vrix_host serve`, where a build has it
#                                      (vrix_host serve --assets DIR)
#   LIBDIR/cmake/vrix_script_helper/   the package: imported targets vrix::script_helper,
#                                      vrix::string, vrix::debug_output and vrix::host, the
#                                      function vrix_add_panel, and the version file
#
# The m32 preset installs its 32-bit kit in Debian's multiarch folder lib/i386-linux-gnu, with
# its host in lib/i386-linux-gnu/vrix_script_helper, so that it sits beside the native one in
# one prefix: find_package looks there first in a -m32 build, and the version file turns a kit
# of the other pointer size down.
include(CMakePackageConfigHelpers)

set_target_properties(vrix_string PROPERTIES EXPORT_NAME string)
set_target_properties(vrix_debug_output PROPERTIES EXPORT_NAME debug_output)
set_target_properties(vrix_script_helper PROPERTIES EXPORT_NAME script_helper)
install(TARGETS vrix_string vrix_debug_output vrix_script_helper
  EXPORT vrix_script_helper_targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${VRIX_INSTALL_INCLUDEDIR})
if(TARGET vrix_host)
  set_target_properties(vrix_host PROPERTIES EXPORT_NAME host)
  # The installed host finds the string library and the debugger output in LIBDIR.
  if(NOT WIN32)
    file(RELATIVE_PATH host_to_libs ${CMAKE_INSTALL_PREFIX}/${VRIX_INSTALL_HOSTDIR}
         ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(vrix_host PROPERTIES INSTALL_RPATH "$ORIGIN/${host_to_libs}")
  endif()
  install(TARGETS vrix_host EXPORT vrix_script_helper_targets RUNTIME DESTINATION ${VRIX_INSTALL_HOSTDIR})
endif()
if(TARGET vrix_host_serve)
  install(FILES
      ${PROJECT_SOURCE_DIR}/host/serve/assets/index.html
      ${PROJECT_SOURCE_DIR}/host/serve/assets/panel.css
      ${PROJECT_SOURCE_DIR}/host/serve/assets/panel.js
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vrix_script_helper/serve)
endif()
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/script_helper/include/
    ${PROJECT_SOURCE_DIR}/platform/vrix_string/include/
    ${PROJECT_SOURCE_DIR}/platform/debug_output/include/
  DESTINATION ${VRIX_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

set(vrix_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vrix_script_helper)
install(EXPORT vrix_script_helper_targets
  NAMESPACE vrix::
  FILE vrix_script_helperTargets.cmake
  DESTINATION ${vrix_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vrix_script_helperConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vrix_script_helperConfig.cmake
  INSTALL_DESTINATION ${vrix_package_dir})
# 0.x: a minor version may change what panels rely on.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vrix_script_helperConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/vrix_script_helperConfig.cmake
    ${PROJECT_BINARY_DIR}/vrix_script_helperConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/VrixAddPanel.cmake
    ${CMAKE_CURRENT_LIST_DIR}/vrix_panel.map
  DESTINATION ${vrix_package_dir})
