# One static library per Win32 floor. A floor links only the floor right below it (and through it, all lower
# ones): a call that reaches up fails to link, and tests/floors/check_floors.py fails on an include that does.
#   autorun_floor(NAME BELOW source...)
# A floor without Win32 sources yet is an interface library in the chain.
set(AUTORUN_FLOORS "" CACHE INTERNAL "")
function(autorun_floor name below)
  if(NOT AUTORUN_WINDOWS)
    return()
  endif()
  if(ARGN)
    add_library(autorun_${name} STATIC ${ARGN})
    target_link_libraries(autorun_${name} PUBLIC autorun_${below})
  else()
    add_library(autorun_${name} INTERFACE)
    target_link_libraries(autorun_${name} INTERFACE autorun_${below})
  endif()
endfunction()
