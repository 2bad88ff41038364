add_library(autorun_warnings INTERFACE)
target_compile_options(autorun_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(AUTORUN_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(AUTORUN_TSAN AND NOT WIN32)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(AUTORUN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Pictures up to 1 MB of pixel rows in the fuzz targets (render/DibFormat.h): the size checks stay tried at
  # the lower limit, and an input whose header asks for a huge picture costs no more than a small one.
  add_compile_definitions(AUTORUN_FUZZ_PICTURE_BYTES=0x100000)
endif()

if(WIN32)
  # One self-contained exe: static C/C++ runtime and winpthread; only Windows' own DLLs are imported.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_options(-fno-keep-inline-dllexport)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # The C runtime's start-up resets the x87 unit; this object makes it set 53-bit precision (the system's
    # default) instead of 64-bit, so that doubles round as in the 64-bit build (base/FloatPrecision.h).
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=CRT_fp8.o OUTPUT_VARIABLE AUTORUN_CRT_FP8
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${AUTORUN_CRT_FP8}")
      message(FATAL_ERROR "mingw-w64's CRT_fp8.o not found")
    endif()
    add_link_options(${AUTORUN_CRT_FP8})
    # The player runs on a 486: our code for it, and the toolchain's runtime rebuilt for it (Debian's libgcc,
    # libstdc++ and CRT are Pentium Pro code: cmov, fcomi), found before the compiler's own (-B: start-up
    # objects and libraries), with the libstdc++ headers of that build.
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-march=i486;-mtune=generic>")
    # The disc's program carries only what it calls: each function and datum in a section of its own, and the
    # link drops the sections nothing reaches (the image libraries are built the same way: scripts/setup.sh).
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections;-fdata-sections>")
    add_link_options(-Wl,--gc-sections)
    if(AUTORUN_I486_RUNTIME)
      set(_rt "${AUTORUN_I486_RUNTIME}")
      add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-nostdinc++;-isystem${_rt}/include/c++/i686-w64-mingw32;-isystem${_rt}/include/c++;-isystem${_rt}/include/c++/backward>")
      add_link_options("-B${_rt}/lib/")
    endif()
  endif()
endif()
