# The Debian package of the kit, vrix-script-helper-dev, made with CPack from what
# `cmake --install` puts under /usr (cmake/VrixKitInstall.cmake). tools/package-deb.sh makes it
# from the native and the m32 build together, so that it carries the 64-bit kit in /usr/lib
# and the 32-bit one in /usr/lib/i386-linux-gnu; after `apt install ./the.deb`,
# find_package(vrix_script_helper CONFIG REQUIRED) finds the one that fits the build.
if(WIN32)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vrix-script-helper-dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vrix panel scripts")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "kit for vrix panel scripts: script helper, host string library and emulated host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vrix panel scripts <panels@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The script helper that every panel script of the vrix host derives from, as a static
library with its headers; the host string library vrix_string and the debugger output
stand-in, as shared libraries; the emulated host vrix_host, which runs a panel library
on scenario files; and the CMake package vrix_script_helper with vrix_add_panel, which
builds a panel library that exports only load_vrix_client_script.
.
The 32-bit kit for -m32 builds, with its own vrix_host, is in /usr/lib/i386-linux-gnu.")
# The C and C++ runtimes of the 64-bit files are worked out from them; those of the 32-bit
# host are Debian's multilib packages, which g++-multilib brings too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6-i386, lib32gcc-s1, lib32stdc++6")
# The programs and shared libraries without their debugging sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake, g++, g++-multilib")
include(CPack)
