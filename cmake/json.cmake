# nlohmann/json is header-only; a cross build takes the host's headers alone.
include(${CMAKE_CURRENT_LIST_DIR}/host_headers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/missing_package.cmake)
if(CMAKE_CROSSCOMPILING)
  add_library(nlohmann_json INTERFACE)
  nx_host_headers(nlohmann_json nlohmann)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json 3.9 QUIET)
  nx_require_package(nlohmann_json_FOUND nlohmann-json3-dev "nlohmann/json reads and writes the JSON of the library, the kit and the emulator")
endif()

# The library reads and writes JSON on its own; nlohmann/json is for the
# tests, the test kit and the tools, which link it themselves.
file(GLOB_RECURSE nx_library_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.cpp)
foreach(source ${nx_library_sources})
  file(STRINGS ${source} nx_json_includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]nlohmann/")
  if(nx_json_includes)
    message(FATAL_ERROR "${source} includes nlohmann/json, which the library does not link")
  endif()
endforeach()
