# Cross build for 32-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-i686).
#
# The posix thread model compilers are used: GoogleTest needs std::mutex, which the win32 model
# of this compiler version lacks. Every program and DLL is linked with -static, which takes in
# libgcc, libstdc++ and libwinpthread alike, so that the outputs import only Windows' own DLLs
# and vrix_string.dll, and no compiler DLL has to stand beside them.
#
# Programs built here run under wine through tools/wine-run.sh (the CMake cross-compiling
# emulator), with a wine prefix of the build's own in <build>/wineprefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VRIX_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${VRIX_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VRIX_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VRIX_MINGW_TRIPLET}-windres)
find_program(VRIX_MINGW_OBJDUMP NAMES ${VRIX_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${VRIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(vrix_wine_run ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${vrix_wine_run} --prefix ${CMAKE_BINARY_DIR}/wineprefix)
endif()

# Test programs are listed at test time, under wine, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
