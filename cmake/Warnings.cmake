add_library(autorun_warnings INTERFACE)
target_compile_options(autorun_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(AUTORUN_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(AUTORUN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained exe: static C/C++ runtime and winpthread; only Windows' own DLLs are imported.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_options(-fno-keep-inline-dllexport)
endif()
