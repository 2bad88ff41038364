set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The win32 thread model: no winpthread, whose imports (GetTickCount64, vectored exception handlers,
# TryEnterCriticalSection) do not exist on 95/98/Me or NT 4. No std::thread in this tree (docs/old-windows.md).
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(AUTORUN_DEPS_ROOT "$ENV{HOME}/.cache/autorun-deps" CACHE PATH "Static Windows builds of the image libraries")
if(DEFINED ENV{AUTORUN_DEPS})
  set(AUTORUN_DEPS_ROOT "$ENV{AUTORUN_DEPS}" CACHE PATH "" FORCE)
endif()
# The toolchain's runtime rebuilt for the 486 (scripts/build-i486-runtime.sh; cmake/Warnings.cmake uses it).
# Without it the tree links Debian's, which a 486 or a Pentium cannot run (the 486 check then says so).
set(AUTORUN_I486_RUNTIME "${AUTORUN_DEPS_ROOT}/i486-runtime")
if(NOT EXISTS "${AUTORUN_I486_RUNTIME}/.recipe")
  message(WARNING "${AUTORUN_I486_RUNTIME} is missing (scripts/build-i486-runtime.sh): linking the toolchain's own runtime")
  set(AUTORUN_I486_RUNTIME "")
endif()
# scripts/test.sh names the runtime's recipe, so that a tree made with another one is made afresh.
set(AUTORUN_I486_RUNTIME_RECIPE "" CACHE STRING "The recipe stamp of the 486 runtime this tree was made with")
# The deps cache first: its zlib is built for the 486, the mingw package's is not.
set(CMAKE_FIND_ROOT_PATH "${AUTORUN_DEPS_ROOT}/i686" /usr/i686-w64-mingw32)
set(CMAKE_PREFIX_PATH "${AUTORUN_DEPS_ROOT}/i686")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test executables run under Wine, in a prefix of the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run.sh")
