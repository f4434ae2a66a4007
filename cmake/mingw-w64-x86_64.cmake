# Cross-building for Windows x86-64 with Debian's mingw-w64 compilers (the
# POSIX thread model, so std::thread and std::mutex are there):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Programs built this way run here under Wine (wine64), which CMake uses to
# run the tests and the build's own Windows steps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRISOMEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRISOMEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRISOMEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BRISOMEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRISOMEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine's 64-bit loader is not on PATH in Debian's package.
find_program(BRISOMEL_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(BRISOMEL_WINE wine64 wine)
if(BRISOMEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISOMEL_WINE})
endif()
