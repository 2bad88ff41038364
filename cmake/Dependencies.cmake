# Image libraries. Native: Debian's -dev packages. Windows: static builds made by scripts/setup.sh
# (found through CMAKE_PREFIX_PATH, which the toolchain file sets).
add_library(autorun_imagelibs INTERFACE)
if(WIN32)
  foreach(lib png jpeg tiff gif z)
    find_library(AUTORUN_LIB_${lib} NAMES lib${lib}.a lib${lib}16.a REQUIRED)
  endforeach()
  find_path(AUTORUN_DEPS_INCLUDE png.h REQUIRED)
  target_include_directories(autorun_imagelibs SYSTEM INTERFACE ${AUTORUN_DEPS_INCLUDE})
  # Order matters for static linking: tiff needs jpeg and zlib, png needs zlib.
  target_link_libraries(autorun_imagelibs INTERFACE ${AUTORUN_LIB_tiff} ${AUTORUN_LIB_png} ${AUTORUN_LIB_jpeg}
                        ${AUTORUN_LIB_gif} ${AUTORUN_LIB_z})
else()
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(TIFF REQUIRED)
  find_package(GIF REQUIRED)
  find_package(ZLIB REQUIRED)
  target_link_libraries(autorun_imagelibs INTERFACE TIFF::TIFF PNG::PNG JPEG::JPEG GIF::GIF ZLIB::ZLIB)
endif()

if(WIN32)
  # setup.sh copies Debian's header-only package into the Windows prefix.
  find_path(AUTORUN_JSON_INCLUDE nlohmann/json.hpp HINTS "${AUTORUN_DEPS_ROOT}/${CMAKE_SYSTEM_PROCESSOR}/json"
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${AUTORUN_JSON_INCLUDE})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
