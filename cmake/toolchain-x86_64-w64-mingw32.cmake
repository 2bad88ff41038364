set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The win32 thread model: no winpthread, which imports GetTickCount64 (Vista) and so would refuse XP x64.
# No std::thread in this tree (docs/old-windows.md).
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(AUTORUN_DEPS_ROOT "$ENV{HOME}/.cache/autorun-deps" CACHE PATH "Static Windows builds of the image libraries")
if(DEFINED ENV{AUTORUN_DEPS})
  set(AUTORUN_DEPS_ROOT "$ENV{AUTORUN_DEPS}" CACHE PATH "" FORCE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${AUTORUN_DEPS_ROOT}/x86_64")
set(CMAKE_PREFIX_PATH "${AUTORUN_DEPS_ROOT}/x86_64")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test executables run under Wine, in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run.sh")
